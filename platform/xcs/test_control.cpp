// The one door of the test seams (xcs_test.h), built only into test builds: a shipped library
// lets no caller script its failures or take its records.
#include <cstdarg>

#include "platform/xcs/xcs_internal.h"

// Picks a request by op, reads its arguments and hands them to the xcs function that does the
// work. The compiler can't check those arguments, so callers must pass the types read here, in
// this order. Unknown ops return -1.
int32_t xcsTestControl(int32_t op, ...) {
  va_list args;
  va_start(args, op);
  int32_t rc = 0;
  switch (op) {
    case kXcsTestFailAfter: {
      // Separate statements fix the reading order; inside one call's argument list it would be
      // unspecified.
      auto fault = static_cast<XcsFault>(va_arg(args, int));
      int64_t n = va_arg(args, int64_t);
      // A bool passed through "..." arrives as int.
      bool sticky = va_arg(args, int) != 0;
      int32_t result = va_arg(args, int32_t);
      xcs::failAfter(fault, n, sticky, result);
      break;
    }
    case kXcsTestClearFaults:
      xcs::clearFaults();
      break;
    case kXcsTestSetTrace:
      xcs::setTrace(*va_arg(args, const XcsTraceSettings*));
      break;
    case kXcsTestTraceOff:
      xcs::traceOff();
      break;
    case kXcsTestCaptureTrace:
      xcs::setTraceCapture(va_arg(args, int) != 0);
      break;
    // Replaces whatever the caller's vector held.
    case kXcsTestTakeTrace:
      *va_arg(args, std::vector<XcsTraceRecord>*) = xcs::takeTrace();
      break;
    case kXcsTestTakeFailureRecords:
      *va_arg(args, std::vector<XcsFailureRecord>*) = xcs::takeFailureRecords();
      break;
    case kXcsTestFaultDue: {
      auto fault = static_cast<XcsFault>(va_arg(args, int));
      rc = xcs::faultDue(fault, va_arg(args, int32_t*)) ? 1 : 0;
      break;
    }
    case kXcsTestSetFilterResult:
      xcs::setFilterResult(va_arg(args, int32_t));
      break;
    default:
      rc = -1;
      break;
  }
  // Cases break rather than return so that this runs.
  va_end(args);
  return rc;
}
