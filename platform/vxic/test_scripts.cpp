#include "platform/vxic/test_scripts.h"

#include <atomic>
#include <mutex>

#include "vxic_test.h"

namespace vxic {

namespace {

// Call numbers index the array directly; they start at 1, so slot 0 stays empty.
constexpr int32_t kCalls = VXIC_TEST_INQ + 1;

struct Script {
  int32_t skip = 0;
  int32_t count = 0;
  Result result;
  int32_t dataLength = -1;
};

struct Scripts {
  std::mutex mu;
  Script byCall[kCalls];
};

Scripts& scripts() {
  static auto* s = new Scripts;
  return *s;
}

}  // namespace

constinit std::atomic<int32_t> activeScripts{0};

bool scriptedAfterAll(int32_t call, Result* result, int32_t* dataLength) {
  Scripts& s = scripts();
  std::lock_guard lock(s.mu);
  Script& sc = s.byCall[call];
  if (sc.count == 0) return false;
  if (sc.skip > 0) {
    --sc.skip;
    return false;
  }
  *result = sc.result;
  *dataLength = sc.dataLength;
  if (--sc.count == 0) activeScripts.fetch_sub(1);
  return true;
}

bool setScript(int32_t call, int32_t skip, int32_t count, Result result, int32_t dataLength) {
  if (call < VXIC_TEST_CONN || call > VXIC_TEST_INQ || skip < 0 || count < 0) return false;
  Scripts& s = scripts();
  std::lock_guard lock(s.mu);
  Script& sc = s.byCall[call];
  if (sc.count > 0) activeScripts.fetch_sub(1);
  sc = {skip, count, result, dataLength};
  if (count > 0) activeScripts.fetch_add(1);
  return true;
}

void clearScripts() {
  Scripts& s = scripts();
  std::lock_guard lock(s.mu);
  for (auto& sc : s.byCall) sc = {};
  activeScripts.store(0);
}

}  // namespace vxic
