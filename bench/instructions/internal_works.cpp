// The internal call under the exported inquire, on the same bag, for the frame's share.
#include <cstring>

#include "bag/bag_handles.h"
#include "bag/integers.h"
#include "works.h"
#include "zai.h"

namespace {

// Runs the internal inquire n times on one user integer, in a function kept out of line so that
// its instructions can be told apart from the setup in main.
__attribute__((noinline)) void work_inquire_internal(const zai::zaiBAG* bag, int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    int32_t value;
    zai::Codes codes;
    zai::zaiInquireInteger(bag, works::kUserSelector, 0, &value, codes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "inquire_internal") != 0) {
    return works::unknownWork(argc < 2 ? "(none)" : argv[1]);
  }
  int32_t handle = ZAI_NO_BAG, cc, rc;
  zaiVXCreateBag(ZAI_OPT_NONE, &handle, &cc, &rc);
  zaiVXAddInteger(handle, works::kUserSelector, 42, &cc, &rc);
  // The handle is resolved once, before the loop, so the n inquires do not include that lookup.
  work_inquire_internal(zai::resolveBag(handle), works::timesFrom(argc, argv));
  zaiVXDeleteBag(&handle, &cc, &rc);
  return 0;
}
