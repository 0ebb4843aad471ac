// The frame of every exported call, written once.
//
// runExported prepares the thread, writes the entry record, runs the call's body inside the
// exception guard and writes the exit record. The body is a short list of checks on an ApiCall,
// in the call's own order: each check runs only while no earlier one has failed, so the first
// failure decides the codes; then the internal call. Checks made before beginTrace() that fail
// skip the exported-call trace on entry and on exit.
#ifndef ZAI_FRAME_API_CALL_H
#define ZAI_FRAME_API_CALL_H

#include <cstddef>
#include <cstdint>

#include "frame/api_trace.h"
#include "frame/codes.h"
#include "frame/function_ids.h"
#include "frame/records.h"

namespace zai {

class ApiCall {
 public:
  ApiCall(FnId fn, ApiTrace& trace) : fn_(fn), trace_(trace) {}

  bool ok() const { return codes_.ok(); }
  Codes& codes() { return codes_; }
  FnId fn() const { return fn_; }

  // A condition the caller has evaluated; it counts only while no check has failed.
  ApiCall& failIf(bool bad, int32_t reason) {
    if (ok() && bad) codes_.fail(reason);
    return *this;
  }
  // The output of `param` is writable for `size` bytes (a null address never is).
  ApiCall& writable(TraceParam& param, size_t size, int32_t reason);
  // Like writable, but a null address is accepted (the caller does not want that output).
  ApiCall& writableOrNull(TraceParam& param, size_t size, int32_t reason);
  // An input area readable (mode 1) or an output area writable (mode 2) for `length` bytes;
  // with `length` 0 the address is not looked at. On success the trace may show those bytes.
  ApiCall& readableBuffer(TraceParam& param, int64_t length, int32_t reason);
  ApiCall& writableBuffer(TraceParam& param, int64_t length, int32_t reason);
  // A null-terminated input: readable for its first byte, then counted up to the null byte.
  // `length` receives the count.
  ApiCall& readableString(TraceParam& param, int32_t* length, int32_t reason);

  // Writes the entry trace unless an early check failed; from here on the exit trace follows.
  void beginTrace();
  // Writes both traces whatever the checks before it found.
  void beginTraceAlways();
  void endTrace();

 private:
  FnId fn_;
  ApiTrace& trace_;
  Codes codes_;
  bool traced_ = false;
};

// Thread preparation: the thread block, made by the common services if there is none yet.
void prepareThread();
// The exception guard's handler: the filter decides; when it takes the exception the process
// ends with exit code -1, otherwise the exception goes on to the caller.
[[noreturn]] void handleException(FnId fn);

template <typename Body>
void runExported(FnId fn, ApiTrace& trace, int32_t* compcode, int32_t* reason, Body&& body) {
  int32_t exitReason = 0;
  try {
    prepareThread();
    writeEntryRecord(fn);
    *compcode = ZAI_CC_OK;  // written without a check: callers must pass usable addresses
    *reason = ZAI_RC_NONE;
    ApiCall call(fn, trace);
    body(call);
    call.endTrace();
    *compcode = call.codes().cc;
    *reason = call.codes().rc;
    exitReason = trace.exitRecordsZero ? 0 : call.codes().rc;
  } catch (...) {
    handleException(fn);
  }
  writeExitRecord(fn, exitReason);
}

}  // namespace zai

#endif  // ZAI_FRAME_API_CALL_H
