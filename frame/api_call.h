// The frame of every exported call, written once.
//
// runExported prepares the thread, writes the entry record, runs the call's body inside the
// exception guard and writes the exit record. The body is a short list of checks on an ApiCall,
// in the call's own order: each check runs only while no earlier one has failed, so the first
// failure decides the codes; then the internal call. Checks made before beginTrace() that fail
// skip the exported-call trace on entry and on exit, unless they ran inside traced().
#ifndef ZAI_FRAME_API_CALL_H
#define ZAI_FRAME_API_CALL_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>

#include "frame/api_trace.h"
#include "frame/byte_view.h"
#include "frame/caller_memory.h"
#include "frame/codes.h"
#include "frame/exported_calls.h"
#include "frame/records.h"

namespace zai {

class ApiCall {
 public:
  ApiCall(const ApiTrace& trace, xihTHREADBLOCK* tb) : trace_(trace), tb_(tb) {}

  bool ok() const { return codes_.ok(); }
  Codes& codes() { return codes_; }
  FnId fn() const { return trace_.call.fn; }

  // A condition the caller has evaluated; it counts only while no check has failed.
  ApiCall& failIf(bool bad, int32_t reason) {
    if (ok() && bad) codes_.fail(reason);
    return *this;
  }
  // The output of `param` is writable for `size` bytes (a null address never is).
  ApiCall& writable(TraceParam& param, size_t size, int32_t reason);
  // Like writable, but a null address is accepted (the caller does not want that output).
  ApiCall& writableOrNull(TraceParam& param, size_t size, int32_t reason);
  // An output area writable for `length` bytes; with `length` 0 the address is not looked at.
  // On success the trace may show those bytes.
  ApiCall& writableBuffer(TraceParam& param, int64_t length, int32_t reason);
  // An input area readable for `length` bytes, as a view; with `length` 0 or less the address
  // is not looked at and the view is empty. On success the trace may show those bytes.
  ByteView readableBytes(TraceParam& param, int32_t length, int32_t reason);
  // A null-terminated input: readable for its first byte, then counted up to the null byte.
  // The view holds the bytes before the null byte.
  ByteView readableString(TraceParam& param, int32_t reason);

  // Runs checks whose failure is traced even though they come before beginTrace().
  template <typename Checks>
  auto traced(Checks&& checks) {
    struct Mark {
      ApiCall& call;
      bool wasOk;
      ~Mark() {
        if (wasOk && !call.ok()) call.failureTraced_ = true;
      }
    } mark{*this, ok()};
    return checks();
  }

  // Writes the entry trace unless an early check failed; from here on the exit trace follows.
  // Whether trace is on is asked here, once: the exit trace follows the same answer.
  void beginTrace() {
    if (!ok() && !failureTraced_) return;
    beginTraceAlways();
  }
  // Writes both traces whatever the checks before it found.
  void beginTraceAlways() {
    traced_ = apiTraceOn(tb_);
    if (traced_) [[unlikely]] {
      writeApiEntry(trace_);
    }
  }
  void endTrace() {
    if (traced_) [[unlikely]] {
      writeApiExit(trace_, codes_);
    }
  }

 private:
  const ApiTrace& trace_;
  xihTHREADBLOCK* tb_;
  Codes codes_;
  bool traced_ = false;  // the entry trace was written, so the exit trace follows
  bool failureTraced_ = false;
};

// Thread preparation: the calling thread's block, made by the common services if there is none
// yet; null if they could not make one.
inline xihTHREADBLOCK* prepareThread() {
  xihTHREADBLOCK* tb = xihThreadBlock();
  if (tb == nullptr || tb->pInit == nullptr || tb->pInit->initialised == 0) [[unlikely]] {
    xcsInitialize(48, 1031, 0, 0, 0);
    tb = xihThreadBlock();
  }
  return tb;
}
// The exception guard's handler: the filter decides; when it takes the exception the process
// ends with exit code -1, otherwise the exception goes on to the caller.
[[noreturn]] void handleException(FnId fn);

// `in` and `out` list the call's trace parameters in the order of its trace texts.
template <typename Body>
void runExported(const ExportedCall& desc, std::span<TraceParam* const> in,
                 std::span<TraceParam* const> out, int32_t* compcode, int32_t* reason,
                 Body&& body) {
  int32_t exitReason = 0;
  xihTHREADBLOCK* tb = nullptr;
  try {
    tb = prepareThread();
    CallThread current(tb);
    writeEntryRecord(tb, desc.fn);
    // Written without a check: callers must pass usable addresses.
    storeTo(compcode, int32_t{ZAI_CC_OK});
    storeTo(reason, int32_t{ZAI_RC_NONE});
    ApiTrace trace{desc, in, out};
    ApiCall call(trace, tb);
    body(call);
    call.endTrace();
    storeTo(compcode, call.codes().cc);
    storeTo(reason, call.codes().rc);
    exitReason = desc.exitRule == kExitReasonZero ? 0 : call.codes().rc;
  } catch (...) {
    handleException(desc.fn);
  }
  writeExitRecord(tb, desc.fn, exitReason);
}

template <typename Body>
void runExported(const ExportedCall& desc, std::initializer_list<TraceParam*> in,
                 std::initializer_list<TraceParam*> out, int32_t* compcode, int32_t* reason,
                 Body&& body) {
  runExported(desc, std::span<TraceParam* const>{in.begin(), in.size()},
              std::span<TraceParam* const>{out.begin(), out.size()}, compcode, reason,
              std::forward<Body>(body));
}

}  // namespace zai

#endif  // ZAI_FRAME_API_CALL_H
