// The frame of every exported call, written once.
//
// runExported prepares the thread, decides the call's trace state, writes the entry record, runs
// the call's body inside the exception guard and writes the exit record. The body is a short
// list of checks on an ApiCall, in the call's own order: each check runs only while no earlier
// one has failed, so the first failure decides the codes; then the internal call. Checks made
// before beginTrace() that fail skip the exported-call trace on entry and on exit, unless they
// ran inside traced().
//
// The call's trace parameters are described (describe) only when its trace is on; the checks
// then mark on them what the trace may show. With trace off no description is built and the
// checks mark nothing.
#ifndef ZAI_FRAME_API_CALL_H
#define ZAI_FRAME_API_CALL_H

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "frame/api_trace.h"
#include "frame/byte_view.h"
#include "frame/caller_memory.h"
#include "frame/codes.h"
#include "frame/exported_calls.h"
#include "frame/records.h"
#include "platform/xcs/xcs.h"

namespace zai {

// The trace parameters of a call, in the order of its trace texts; each in() or out() appends.
class TraceList {
 public:
  template <typename... Params>
  void in(Params&... params) {
    ((add(in_, nIn_, kMaxIn, params)), ...);
  }
  template <typename... Params>
  void out(Params&... params) {
    ((add(out_, nOut_, kMaxOut, params)), ...);
  }
  void clear() { nIn_ = nOut_ = 0; }
  ApiTrace trace(const ExportedCall& call) const {
    return {call, {in_, nIn_}, {out_, nOut_}};
  }

 private:
  static constexpr size_t kMaxIn = 7;
  static constexpr size_t kMaxOut = 4;
  static void add(TraceParam** list, size_t& n, [[maybe_unused]] size_t max, TraceParam& p) {
    assert(n < max);
    list[n++] = &p;
  }
  // Left unset until clear(): only a call whose trace is on lists its parameters.
  TraceParam* in_[kMaxIn];
  TraceParam* out_[kMaxOut];
  size_t nIn_;
  size_t nOut_;
};

class ApiCall {
 public:
  ApiCall(const ExportedCall& call, uint32_t trace)
      : call_(call), traceOn_((trace & kTraceApi) != 0) {}

  bool ok() const { return codes_.ok(); }
  Codes& codes() { return codes_; }
  FnId fn() const { return call_.fn; }
  // Whether the call writes the exported-call trace, as decided at its start.
  bool traceOn() const { return traceOn_; }

  // A condition the caller has evaluated; it counts only while no check has failed.
  ApiCall& failIf(bool bad, int32_t reason) {
    if (ok() && bad) codes_.fail(reason);
    return *this;
  }
  // The output at addr, traced as `param`, is writable for `size` bytes (a null address never
  // is).
  ApiCall& writable(TraceParam& param, const void* addr, size_t size, int32_t reason) {
    if (!ok()) return *this;
    if (xcsCheckPointer(addr, size, kXcsCheckWrite) != 0) {
      codes_.fail(reason);
    } else {
      show(param);
    }
    return *this;
  }
  // Like writable, but a null address is accepted (the caller does not want that output).
  ApiCall& writableOrNull(TraceParam& param, const void* addr, size_t size, int32_t reason) {
    if (!ok() || addr == nullptr) return *this;
    return writable(param, addr, size, reason);
  }
  // An output area writable for `length` bytes; with `length` 0 the address is not looked at.
  // On success the trace may show those bytes.
  ApiCall& writableBuffer(TraceParam& param, const void* addr, int64_t length, int32_t reason) {
    if (!ok() || length <= 0) return *this;
    if (addr == nullptr ||
        xcsCheckPointer(addr, static_cast<size_t>(length), kXcsCheckWrite) != 0) {
      codes_.fail(reason);
    } else {
      showBytes(param, length);
    }
    return *this;
  }
  // An input area readable for `length` bytes, as a view; with `length` 0 or less the address
  // is not looked at and the view is empty. On success the trace may show those bytes.
  ByteView readableBytes(TraceParam& param, const void* addr, int32_t length, int32_t reason) {
    if (!ok() || length <= 0) return {};
    if (xcsCheckPointer(addr, static_cast<size_t>(length), kXcsCheckRead) != 0) {
      codes_.fail(reason);
      return {};
    }
    showBytes(param, length);
    return ByteView::checked(addr, length);
  }
  // A null-terminated input: readable for its first byte, then counted up to the null byte.
  // The view holds the bytes before the null byte.
  ByteView readableString(TraceParam& param, const char* addr, int32_t reason);

  // Marks whether the trace may read param's value (only when the trace is on).
  void show(TraceParam& param, bool shown = true) {
    if (traceOn_) [[unlikely]] param.shown = shown;
  }
  // Marks the bytes of param the trace may read.
  void showBytes(TraceParam& param, int64_t length) {
    if (traceOn_) [[unlikely]] {
      param.shown = true;
      param.setLength(length);
    }
  }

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
  void beginTrace() {
    if (!ok() && !failureTraced_) return;
    beginTraceAlways();
  }
  // Writes both traces whatever the checks before it found.
  void beginTraceAlways() {
    if (traceOn_) [[unlikely]] {
      writing_ = true;
      writeApiEntry(list_.trace(call_));
    }
  }
  void endTrace() {
    if (writing_) [[unlikely]] {
      writeApiExit(list_.trace(call_), codes_);
    }
  }

  // The call lists its trace parameters: only when the trace is on.
  template <typename Describe>
  void describe(Describe&& describe) {
    if (traceOn_) [[unlikely]] {
      list_.clear();
      describe(list_);
    }
  }

 private:
  const ExportedCall& call_;
  Codes codes_;
  bool traceOn_;
  bool writing_ = false;  // the entry trace was written, so the exit trace follows
  bool failureTraced_ = false;
  TraceList list_;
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

// `describe` (called with a TraceList, only when the call's trace is on) describes the call's
// trace parameters and lists them in the order of its trace texts; `body` (called with the
// ApiCall) makes the checks and the internal call.
template <typename Describe, typename Body>
void runExported(const ExportedCall& desc, int32_t* compcode, int32_t* reason,
                 Describe&& describe, Body&& body) {
  int32_t exitReason = 0;
  xihTHREADBLOCK* tb = nullptr;
  try {
    tb = prepareThread();
    const uint32_t trace = traceStateOf(tb);
    CallThread current(tb, trace);
    writeEntryRecord(tb, desc.fn);
    // Written without a check: callers must pass usable addresses.
    storeTo(compcode, int32_t{ZAI_CC_OK});
    storeTo(reason, int32_t{ZAI_RC_NONE});
    ApiCall call(desc, trace);
    call.describe(describe);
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

}  // namespace zai

#endif  // ZAI_FRAME_API_CALL_H
