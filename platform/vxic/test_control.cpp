// The one door of the test seams (vxic_test.h), built only into test builds: a shipped library
// lets no caller script its failures.
#include <cstdarg>

#include "platform/vxic/test_scripts.h"
#include "vxic_test.h"

extern "C" int32_t vxicTestControl(int32_t Op, ...) {
  va_list args;
  va_start(args, Op);
  int32_t rc = 0;
  switch (Op) {
    case VXIC_TEST_CONTROL_SCRIPT: {
      int32_t call = va_arg(args, int32_t);
      int32_t skip = va_arg(args, int32_t);
      int32_t count = va_arg(args, int32_t);
      int32_t compcode = va_arg(args, int32_t);
      int32_t reason = va_arg(args, int32_t);
      int32_t dataLength = va_arg(args, int32_t);
      if (!vxic::setScript(call, skip, count, {compcode, reason}, dataLength)) rc = -1;
      break;
    }
    case VXIC_TEST_CONTROL_CLEAR:
      vxic::clearScripts();
      break;
    default:
      rc = -1;
      break;
  }
  va_end(args);
  return rc;
}
