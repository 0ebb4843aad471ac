// The calls' side of the test seams of vxic_test.h: whether this call is one a script ends.
#ifndef VXIC_TEST_SCRIPTS_H
#define VXIC_TEST_SCRIPTS_H

#include <cstdint>

#include "platform/vxic/result.h"

namespace vxic {

// True when a script ends this call of `call` (VXIC_TEST_...): *result receives its codes and
// *dataLength the data length to report (-1: none). Costs one atomic load while no script is set.
bool scripted(int32_t call, Result* result, int32_t* dataLength);

}  // namespace vxic

#endif  // VXIC_TEST_SCRIPTS_H
