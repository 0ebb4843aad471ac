// Entry and exit records and internal parameter lines.
//
// Every function marks its entry and exit in the calling thread's block (function stack and
// history) whenever the thread has one, and sends them to the trace when the thread traces.
// Parameter lines go to the trace only when parameter tracing is on. All of it writes to the
// calling thread's own block: nothing here locks.
#ifndef ZAI_FRAME_RECORDS_H
#define ZAI_FRAME_RECORDS_H

#include <cstdint>

#include "frame/function_ids.h"
#include "platform/xcs/xcs.h"

namespace zai {

inline constexpr uint32_t kEntryMarkerBase = 0xF0000000u;

void writeEntryRecord(FnId fn);
// The exit marker is reason * 65536 + identifier, kept to 32 bits.
void writeExitRecord(FnId fn, int32_t reason);

// The same records in a thread block the caller has already taken (null: the thread has none),
// for passes that write many records on one thread.
inline void writeEntryRecord(xihTHREADBLOCK* tb, FnId fn) {
  if (tb == nullptr) return;
  uint32_t marker = kEntryMarkerBase + fn.id();
  if (tb->stackDepth >= 0 && tb->stackDepth < kXihStackCapacity) {
    tb->functionStack[tb->stackDepth] = marker;
  }
  tb->stackDepth++;
  tb->functionHistory[tb->historyNext % kXihHistoryCapacity] = marker;
  tb->historyNext++;
  if (tb->traceActive != 0) xtr_FNC_entry(tb, fn.component, fn.function);
}
inline void writeExitRecord(xihTHREADBLOCK* tb, FnId fn, int32_t reason) {
  if (tb == nullptr) return;
  tb->stackDepth--;
  uint32_t marker = static_cast<uint32_t>(reason) * 65536u + fn.id();
  tb->functionHistory[tb->historyNext % kXihHistoryCapacity] = marker;
  tb->historyNext++;
  if (tb->traceActive != 0) xtr_FNC_retcode(tb, fn.component, fn.function, reason);
}

// Writes the entry record now and the exit record when it goes out of scope, with the value
// that *reason then holds (0 when reason is null).
class FunctionScope {
 public:
  FunctionScope(FnId fn, const int32_t* reason)
      : FunctionScope(fn, reason, xihThreadBlock()) {}
  // With the thread block already taken (null: the thread has none).
  FunctionScope(FnId fn, const int32_t* reason, xihTHREADBLOCK* tb)
      : fn_(fn), reason_(reason), tb_(tb) {
    writeEntryRecord(tb, fn);
  }
  ~FunctionScope() { writeExitRecord(tb_, fn_, reason_ != nullptr ? *reason_ : 0); }
  FunctionScope(const FunctionScope&) = delete;
  FunctionScope& operator=(const FunctionScope&) = delete;

 private:
  FnId fn_;
  const int32_t* reason_;
  xihTHREADBLOCK* tb_;
};

// Kinds of parameter line.
inline constexpr int32_t kParmKindExit = 0;
inline constexpr int32_t kParmKindEntry = 2;

// The thread block when parameter lines are to be written, else null.
inline xihTHREADBLOCK* parmsThread() {
  if (xtrSharedSegment == nullptr || xtrSharedSegment->load(std::memory_order_relaxed) == 0) {
    return nullptr;
  }
  xihTHREADBLOCK* tb = xihThreadBlock();
  if (tb == nullptr) return nullptr;
  bool on = (tb->traceActive != 0 && (tb->traceOptions & kXihOptParms) != 0) ||
            xihProcess.traceAll.load(std::memory_order_relaxed) != 0;
  return on ? tb : nullptr;
}

template <typename... Args>
void traceParms(FnId fn, int32_t kind, const char* format, Args... args) {
  xihTHREADBLOCK* tb = parmsThread();
  if (tb == nullptr) return;
  tb->parmComponent = fn.component;
  tb->parmFunction = fn.function;
  tb->parmKind = kind;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  xtr_parms(format, args...);
#pragma GCC diagnostic pop
}

}  // namespace zai

#endif  // ZAI_FRAME_RECORDS_H
