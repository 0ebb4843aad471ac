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

// The operations of vxicTestControl and their arguments after Op (each an int32_t).
#define VXIC_TEST_CONTROL_SCRIPT 1  // Call, Skip, Count, Compcode, Reason, DataLength
#define VXIC_TEST_CONTROL_CLEAR 2   // none

// The one door of the seams, built into the library only when the build turns ZAI_TEST_CONTROL
// on (test and benchmark builds). Returns 0, or -1 for an unknown Op or bad arguments.
VXIC_EXPORT int32_t vxicTestControl(int32_t Op, ...);

// After Skip calls of Call have run normally, the next Count calls end at once, after their own
// checks, with Compcode and Reason, doing nothing else; a scripted get also writes DataLength
// (when it is 0 or more) into its data-length output and leaves the queue as it was. Replaces an
// earlier script of the same call. Count 0 removes the script.
static inline void vxicTestScript(int32_t Call, int32_t Skip, int32_t Count, int32_t Compcode,
                                  int32_t Reason, int32_t DataLength) {
  (void)vxicTestControl(VXIC_TEST_CONTROL_SCRIPT, Call, Skip, Count, Compcode, Reason, DataLength);
}
// Removes every script.
static inline void vxicTestClearScripts(void) { (void)vxicTestControl(VXIC_TEST_CONTROL_CLEAR); }

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // VXIC_VXIC_TEST_H
