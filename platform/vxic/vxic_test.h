// Test seams of the embedded queue manager: scripted failures of its calls, for the tests of the
// layers above it. Not installed; production code does not include this header.
//
// The settings are process-wide and meant for single-threaded test set-up; the counters they
// drive are atomics, so calls on other threads may run meanwhile.
#ifndef VXIC_VXIC_TEST_H
#define VXIC_VXIC_TEST_H

#include <stdint.h>

#include "vxic.h"

#ifdef __cplusplus
extern "C" {
#endif

// The calls a script applies to.
#define VXIC_TEST_CONN 1
#define VXIC_TEST_OPEN 2
#define VXIC_TEST_CLOSE 3
#define VXIC_TEST_PUT 4
#define VXIC_TEST_GET 5
#define VXIC_TEST_INQ 6

// After Skip calls of Call have run normally, the next Count calls end at once, after their own
// checks, with Compcode and Reason, doing nothing else; a scripted get also writes DataLength
// (when it is 0 or more) into its data-length output and leaves the queue as it was. Replaces an
// earlier script of the same call. Count 0 removes the script.
VXIC_EXPORT void vxicTestScript(int32_t Call, int32_t Skip, int32_t Count, int32_t Compcode,
                                int32_t Reason, int32_t DataLength);
// Removes every script.
VXIC_EXPORT void vxicTestClearScripts(void);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // VXIC_VXIC_TEST_H
