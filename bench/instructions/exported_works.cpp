// The exported works, through libzai.so as a program uses it. Trace is off (no ZAI_TRACE).
#include <cstring>

#include "works.h"
#include "zai.h"

namespace {

using namespace works;

int32_t newBag() {
  int32_t bag = ZAI_NO_BAG, cc, rc;
  zaiVXCreateBag(ZAI_OPT_NONE, &bag, &cc, &rc);
  return bag;
}

void deleteBag(int32_t bag) {
  int32_t cc, rc;
  zaiVXDeleteBag(&bag, &cc, &rc);
}

// A bag of options 0 (its nine system items) and one user integer.
int32_t inquireBag() {
  int32_t bag = newBag(), cc, rc;
  zaiVXAddInteger(bag, kUserSelector, 42, &cc, &rc);
  return bag;
}

__attribute__((noinline)) void work_inquire(int32_t bag, int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    int32_t value, cc, rc;
    zaiVXInquireInteger(bag, kUserSelector, 0, &value, &cc, &rc);
  }
}

__attribute__((noinline)) void work_add_delete(int32_t bag, int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    int32_t cc, rc;
    zaiVXAddInteger(bag, kUserSelector, i, &cc, &rc);
    zaiVXDeleteItem(bag, kUserSelector, 0, &cc, &rc);
  }
}

__attribute__((noinline)) void work_create_delete(int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    int32_t bag = ZAI_NO_BAG, cc, rc;
    zaiVXCreateBag(ZAI_OPT_NONE, &bag, &cc, &rc);
    zaiVXDeleteBag(&bag, &cc, &rc);
  }
}

// Adds of one selector: the bag grows by n items (its vector doubling as it goes).
__attribute__((noinline)) void work_add_string(int32_t bag, int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    int32_t cc, rc;
    zaiVXAddString(bag, kStringSelector, 16, const_cast<char*>(kString16), &cc, &rc);
  }
}

__attribute__((noinline)) void work_inquire_string(int32_t bag, int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    char buffer[16];
    int32_t length, ccsid, cc, rc;
    zaiVXInquireString(bag, kStringSelector, 0, 16, buffer, &length, &ccsid, &cc, &rc);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return unknownWork("(none)");
  const char* work = argv[1];
  int32_t n = timesFrom(argc, argv);
  // Warms the thread block, the handle table and its locks before anything is counted.
  work_create_delete(2);
  if (std::strcmp(work, "inquire") == 0) {
    int32_t bag = inquireBag();
    work_inquire(bag, n);
    deleteBag(bag);
  } else if (std::strcmp(work, "add_delete") == 0) {
    int32_t bag = newBag();
    work_add_delete(bag, n);
    deleteBag(bag);
  } else if (std::strcmp(work, "create_delete") == 0) {
    work_create_delete(n);
  } else if (std::strcmp(work, "add_string") == 0) {
    int32_t bag = newBag();
    work_add_string(bag, n);
    deleteBag(bag);
  } else if (std::strcmp(work, "inquire_string") == 0) {
    int32_t bag = newBag(), cc, rc;
    zaiVXAddString(bag, kStringSelector, 16, const_cast<char*>(kString16), &cc, &rc);
    work_inquire_string(bag, n);
    deleteBag(bag);
  } else {
    return unknownWork(work);
  }
  return 0;
}
