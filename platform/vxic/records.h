// Checks of the caller's records, and the guard that every call of the layer runs in.
#ifndef VXIC_RECORDS_H
#define VXIC_RECORDS_H

#include <cstring>
#include <new>

#include "platform/vxic/result.h"
#include "vxic.h"

namespace vxic {

// A record of version 1 whose eye-catcher is `id` (four characters).
template <typename R>
bool validRecord(const R* record, const char* id) {
  return record != nullptr && memcmp(record->StrucId, id, 4) == 0 && record->Version == 1;
}

// Runs `body`, which returns the call's Result, and delivers it. Without usable code outputs the
// call does nothing: it has nowhere to report. No exception leaves the call.
template <typename F>
void runCall(int32_t* compcode, int32_t* reason, F&& body) {
  if (compcode == nullptr || reason == nullptr) return;
  Result r;
  try {
    r = body();
  } catch (const std::bad_alloc&) {
    r = Result::failed(VX_RC_STORAGE);
  } catch (...) {
    r = Result::failed(VX_RC_UNEXPECTED);
  }
  deliver(r, compcode, reason);
}

}  // namespace vxic

#endif  // VXIC_RECORDS_H
