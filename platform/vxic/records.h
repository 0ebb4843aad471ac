// The guard that every call of the layer runs in.
#ifndef VXIC_RECORDS_H
#define VXIC_RECORDS_H

#include <new>

#include "platform/vxic/caller_checks.h"
#include "platform/vxic/result.h"
#include "vxic.h"

namespace vxic {

// Runs `body`, which returns the call's Result, and delivers it. Without usable code outputs the
// call does nothing: it has nowhere to report. No exception leaves the call.
template <typename F>
void runCall(int32_t* compcode, int32_t* reason, F&& body) {
  bool reportable = false;
  Result r;
  try {
    reportable = usable(compcode, sizeof *compcode, kXcsCheckWrite) &&
                 usable(reason, sizeof *reason, kXcsCheckWrite);
    if (!reportable) return;
    r = body();
  } catch (const std::bad_alloc&) {
    r = Result::failed(VX_RC_STORAGE);
  } catch (...) {
    r = Result::failed(VX_RC_UNEXPECTED);
  }
  if (reportable) deliver(r, compcode, reason);
}

}  // namespace vxic

#endif  // VXIC_RECORDS_H
