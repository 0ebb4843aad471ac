// The scripts of the test seams of vxic_test.h: the calls ask whether a script ends them, the
// test-control entry sets them.
#ifndef VXIC_TEST_SCRIPTS_H
#define VXIC_TEST_SCRIPTS_H

#include <cstdint>

#include "platform/vxic/result.h"

namespace vxic {

// True when a script ends this call of `call` (VXIC_TEST_...): *result receives its codes and
// *dataLength the data length to report (-1: none). Costs one atomic load while no script is set.
bool scripted(int32_t call, Result* result, int32_t* dataLength);

// Sets or replaces the script of `call` (see vxicTestScript); false for arguments out of range.
bool setScript(int32_t call, int32_t skip, int32_t count, Result result, int32_t dataLength);
void clearScripts();

}  // namespace vxic

#endif  // VXIC_TEST_SCRIPTS_H
