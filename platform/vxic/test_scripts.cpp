/*
 * Holds one script for each call number and decides whether a call ends with scripted codes.
 * Setting a script stores its skip and end counts, and each call that asks uses up first the one,
 * then the other. The active counter changes only under the mutex but is read without it, so calls
 * skip the lock while no script is set.
 */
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
  std::atomic<int32_t> active{0};  // scripts with calls left to end
  std::mutex mu;
  Script byCall[kCalls];
};

Scripts& scripts() {
  static auto* s = new Scripts;
  return *s;
}

}  // namespace

bool scripted(int32_t call, Result* result, int32_t* dataLength) {
  Scripts& s = scripts();
  if (s.active.load(std::memory_order_acquire) == 0) return false;
  std::lock_guard lock(s.mu);
  Script& sc = s.byCall[call];
  if (sc.count == 0) return false;
  // With Skip 2 and Count 1, two calls run normally and the third ends here.
  if (sc.skip > 0) {
    --sc.skip;
    return false;
  }
  *result = sc.result;
  *dataLength = sc.dataLength;
  if (--sc.count == 0) s.active.fetch_sub(1);
  return true;
}

}  // namespace vxic

extern "C" {

void vxicTestScript(int32_t Call, int32_t Skip, int32_t Count, int32_t Compcode, int32_t Reason,
                    int32_t DataLength) {
  using vxic::scripts;
  if (Call < VXIC_TEST_CONN || Call > VXIC_TEST_INQ || Skip < 0 || Count < 0) return;
  auto& s = scripts();
  std::lock_guard lock(s.mu);
  vxic::Script& sc = s.byCall[Call];
  // An unfinished script being replaced is taken off first, or active would count this call twice.
  if (sc.count > 0) s.active.fetch_sub(1);
  sc = {Skip, Count, {Compcode, Reason}, DataLength};
  if (Count > 0) s.active.fetch_add(1);
}

void vxicTestClearScripts(void) {
  auto& s = vxic::scripts();
  std::lock_guard lock(s.mu);
  for (auto& sc : s.byCall) sc = {};
  s.active.store(0);
}

}  // extern "C"
