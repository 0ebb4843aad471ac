// The completion code and reason of an operation inside the queue manager, and the checks of a
// call composed as a chain: each runs only while no earlier one failed.
#ifndef VXIC_RESULT_H
#define VXIC_RESULT_H

#include <cstdint>

#include "vxic.h"

namespace vxic {

struct Result {
  int32_t cc = VX_CC_OK;
  int32_t rc = VX_RC_NONE;

  bool ok() const { return cc == VX_CC_OK; }
  static Result failed(int32_t reason) { return {VX_CC_FAILED, reason}; }
  static Result warning(int32_t reason) { return {VX_CC_WARNING, reason}; }
  // Records a failure unless an earlier one was recorded; returns *this for chaining.
  Result& failIf(bool bad, int32_t reason) {
    if (ok() && bad) *this = failed(reason);
    return *this;
  }
};

// Writes a result to the caller's outputs.
inline void deliver(const Result& r, int32_t* compcode, int32_t* reason) {
  *compcode = r.cc;
  *reason = r.rc;
}

}  // namespace vxic

#endif  // VXIC_RESULT_H
