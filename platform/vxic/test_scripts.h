// The scripts of the test seams of vxic_test.h: the calls ask whether a script ends them, the
// test-control entry sets them.
#ifndef VXIC_TEST_SCRIPTS_H
#define VXIC_TEST_SCRIPTS_H

#include <atomic>
#include <cstdint>

#include "platform/vxic/result.h"

namespace vxic {

// The scripts with calls left to end; every call reads it, so it is read in place.
extern std::atomic<int32_t> activeScripts;

// Looks at the script of `call` once some script is active.
bool scriptedAfterAll(int32_t call, Result* result, int32_t* dataLength);

// True when a script ends this call of `call` (VXIC_TEST_...): *result receives its codes and
// *dataLength the data length to report (-1: none). Costs one atomic load while no script is set.
inline bool scripted(int32_t call, Result* result, int32_t* dataLength) {
  if (activeScripts.load(std::memory_order_acquire) == 0) return false;
  return scriptedAfterAll(call, result, dataLength);
}

// Sets or replaces the script of `call` (see vxicTestScript); false for arguments out of range.
bool setScript(int32_t call, int32_t skip, int32_t count, Result result, int32_t dataLength);
void clearScripts();

}  // namespace vxic

#endif  // VXIC_TEST_SCRIPTS_H
