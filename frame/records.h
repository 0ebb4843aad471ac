// Entry and exit records and internal parameter lines.
//
// Every function marks its entry and exit in the calling thread's block (function stack and
// history) whenever the thread has one, and sends them to the trace when the thread traces.
// Parameter lines go to the trace only when parameter tracing is on. All of it writes to the
// calling thread's own block: nothing here locks.
//
// An exported call takes the thread block once, at its start, decides there what of its records
// reaches the trace, and keeps both in the thread's CallContext for the records, checks and
// trace switches of everything it runs; the frame puts back the context that was there before
// when the call ends, so nothing of it outlives the call. Outside an exported call the block is
// read from its slot and the trace state decided each time.
#ifndef ZAI_FRAME_RECORDS_H
#define ZAI_FRAME_RECORDS_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

#include "frame/function_ids.h"
#include "platform/xcs/xcs.h"

namespace zai {

inline constexpr uint32_t kEntryMarkerBase = 0xF0000000u;

// What of a call's records reaches the trace (bits of CallContext::trace).
inline constexpr uint32_t kTraceRecords = 0x1;  // entry and exit records: the trace-active flag
inline constexpr uint32_t kTraceParms = 0x2;    // internal parameter lines
inline constexpr uint32_t kTraceApi = 0x4;      // the exported-call trace
inline constexpr uint32_t kTraceUndecided = 0x80000000u;  // no exported call: ask each time

// The trace state of the thread of block tb (null: a thread without one), as it stands now.
uint32_t decideTrace(const xihTHREADBLOCK* tb);
// The same, without a call when nothing traces (the common case).
inline uint32_t traceStateOf(const xihTHREADBLOCK* tb) {
  if (tb == nullptr) return 0;
  if ((tb->traceActive | xihProcess.traceAll.load(std::memory_order_relaxed)) == 0) [[likely]] {
    return 0;
  }
  return decideTrace(tb);
}

// The exported call the calling thread is running: its thread block and trace state; outside
// one, a null block and kTraceUndecided. Set by the frame only (CallThread). Initial-exec, so
// that a read is one load: the library's thread-local data is a few words, which the C library
// keeps room for when the library is loaded with dlopen.
struct CallContext {
  xihTHREADBLOCK* tb;
  uint32_t trace;
};
extern thread_local constinit CallContext tCall __attribute__((tls_model("initial-exec")));

// Makes tb, with its trace state, the context of the calling thread's exported call for the
// scope's life; the context that was there before (an exported call around this one, or none)
// comes back at its end.
class CallThread {
 public:
  CallThread(xihTHREADBLOCK* tb, uint32_t trace) : saved_(tCall) { tCall = {tb, trace}; }
  ~CallThread() { tCall = saved_; }
  CallThread(const CallThread&) = delete;
  CallThread& operator=(const CallThread&) = delete;

 private:
  CallContext saved_;
};

// The calling thread's block, or null when it has none.
inline xihTHREADBLOCK* callingThread() {
  xihTHREADBLOCK* tb = tCall.tb;
  return tb != nullptr ? tb : xihThreadBlock();
}

inline constexpr uint32_t entryMarker(FnId fn) { return kEntryMarkerBase + fn.id(); }
// The exit marker is reason * 65536 + identifier, kept to 32 bits.
inline constexpr uint32_t exitMarker(FnId fn, int32_t reason) {
  return static_cast<uint32_t>(reason) * 65536u + fn.id();
}

inline void writeEntryRecord(xihTHREADBLOCK* tb, FnId fn) {
  if (tb == nullptr) return;
  const uint32_t marker = entryMarker(fn);
  const int32_t depth = tb->stackDepth;
  const uint32_t next = tb->historyNext;
  // One unsigned comparison keeps both a negative depth and one past the end off the stack.
  if (static_cast<uint32_t>(depth) < kXihStackCapacity) [[likely]] {
    tb->functionStack[depth] = marker;
  }
  tb->functionHistory[next % kXihHistoryCapacity] = marker;
  tb->stackDepth = depth + 1;
  tb->historyNext = next + 1;
  if (tb->traceActive != 0) [[unlikely]] {
    xtr_FNC_entry(tb, fn.component, fn.function);
  }
}

inline void writeExitRecord(xihTHREADBLOCK* tb, FnId fn, int32_t reason) {
  if (tb == nullptr) return;
  const uint32_t next = tb->historyNext;
  tb->functionHistory[next % kXihHistoryCapacity] = exitMarker(fn, reason);
  tb->stackDepth = tb->stackDepth - 1;
  tb->historyNext = next + 1;
  if (tb->traceActive != 0) [[unlikely]] {
    xtr_FNC_retcode(tb, fn.component, fn.function, reason);
  }
}

// True when no record of the thread reaches the trace: neither entry and exit records nor
// parameter lines. Only then may a bulk path write the markers of the functions it stands for
// itself (replayRecords) and do their work directly.
inline bool recordsQuiet(const xihTHREADBLOCK* tb) {
  if (tb == nullptr) return true;
  uint32_t trace = tCall.trace;
  if ((trace & kTraceUndecided) != 0) [[unlikely]] trace = decideTrace(tb);
  return (trace & (kTraceRecords | kTraceParms)) == 0;
}

// One entry or exit record of a function a bulk path stands for.
struct RecordStep {
  uint32_t marker;
  bool entry;
};
inline constexpr RecordStep entryStep(FnId fn) { return {entryMarker(fn), true}; }
inline constexpr RecordStep exitStep(FnId fn, int32_t reason) {
  return {exitMarker(fn, reason), false};
}

// A run of steps planned once, at compile time: the markers the history takes, in order, and
// what the stack holds after the run at each offset from the depth it starts at (the last entry
// written there), so that a replay is a few plain stores.
template <size_t N>
struct RecordRun {
  uint32_t history[N];
  int32_t stackOffset[N];
  uint32_t stackMarker[N];
  size_t stackWrites;
  int32_t low;  // lowest and highest stack offset written (when stackWrites > 0)
  int32_t high;
  int32_t net;  // the depth's change over the run
};

template <size_t N>
constexpr RecordRun<N> planSteps(const RecordStep* steps) {
  RecordRun<N> run{};
  int32_t depth = 0;
  for (size_t i = 0; i < N; i++) {
    run.history[i] = steps[i].marker;
    if (!steps[i].entry) {
      depth--;
      continue;
    }
    size_t at = 0;
    while (at < run.stackWrites && run.stackOffset[at] != depth) at++;
    if (at == run.stackWrites) {
      run.stackOffset[at] = depth;
      run.stackWrites++;
    }
    run.stackMarker[at] = steps[i].marker;
    if (run.stackWrites == 1 || depth < run.low) run.low = depth;
    if (run.stackWrites == 1 || depth > run.high) run.high = depth;
    depth++;
  }
  run.net = depth;
  return run;
}
template <size_t N>
constexpr RecordRun<N> planRun(const RecordStep (&steps)[N]) {
  return planSteps<N>(steps);
}
template <size_t N>
constexpr RecordRun<N> planRun(const std::array<RecordStep, N>& steps) {
  return planSteps<N>(steps.data());
}

// The runs Runs (constexpr arrays of steps) one after the other, as one array.
template <const auto&... Runs>
struct JoinedRuns {
  static constexpr auto kSteps = [] {
    std::array<RecordStep, (std::size(Runs) + ...)> steps{};
    size_t at = 0;
    ((std::copy(std::begin(Runs), std::end(Runs), steps.begin() + at), at += std::size(Runs)), ...);
    return steps;
  }();
};

// The step-by-step replay, for a run that reaches past either end of the stack or wraps the
// history's ring.
template <typename Steps>
inline void replayStepwise(xihTHREADBLOCK* tb, const Steps& steps) {
  int32_t depth = tb->stackDepth;
  uint32_t next = tb->historyNext;
  for (const RecordStep& step : steps) {
    if (step.entry) {
      if (depth >= 0 && depth < kXihStackCapacity) tb->functionStack[depth] = step.marker;
      depth++;
    } else {
      depth--;
    }
    tb->functionHistory[next % kXihHistoryCapacity] = step.marker;
    next++;
  }
  tb->stackDepth = depth;
  tb->historyNext = next;
}

// Writes the markers of the steps (a constexpr array) to the stack and the history as the
// functions' own records would, with trace off (recordsQuiet). The stack's bounds and the ring's
// end are tested once for the run; within them the markers are stored directly.
template <const auto& Steps>
struct PlannedRun {
  static constexpr auto kRun = planRun(Steps);
};

template <const auto& Steps>
inline void replayRecords(xihTHREADBLOCK* tb) {
  constexpr const auto& kRun = PlannedRun<Steps>::kRun;
  constexpr size_t kSteps = std::size(Steps);
  if (tb == nullptr) return;
  const int32_t depth = tb->stackDepth;
  const uint32_t position = tb->historyNext % kXihHistoryCapacity;
  bool stackInside = true;
  if constexpr (kRun.stackWrites > 0) {
    stackInside = static_cast<uint32_t>(depth + kRun.low) <=
                  static_cast<uint32_t>(kXihStackCapacity - 1 - (kRun.high - kRun.low));
  }
  if (!stackInside || position > kXihHistoryCapacity - kSteps) [[unlikely]] {
    return replayStepwise(tb, Steps);
  }
  uint32_t* const stack = tb->functionStack + depth;
  uint32_t* const history = tb->functionHistory + position;
  [&]<size_t... I>(std::index_sequence<I...>) {
    ((stack[kRun.stackOffset[I]] = kRun.stackMarker[I]), ...);
  }(std::make_index_sequence<kRun.stackWrites>{});
  [&]<size_t... I>(std::index_sequence<I...>) {
    ((history[I] = kRun.history[I]), ...);
  }(std::make_index_sequence<kSteps>{});
  tb->stackDepth = depth + kRun.net;
  tb->historyNext += static_cast<uint32_t>(kSteps);
}

// replayRecords count times over, for a run that leaves the depth where it found it: the stack
// takes its markers once, the history count copies of the run, with both bounds tested once.
template <const auto& Steps>
inline void replayRepeated(xihTHREADBLOCK* tb, int32_t count) {
  constexpr const auto& kRun = PlannedRun<Steps>::kRun;
  constexpr uint32_t kSteps = static_cast<uint32_t>(std::size(Steps));
  static_assert(kRun.net == 0 && kRun.stackWrites > 0);
  if (tb == nullptr || count <= 0) return;
  const int32_t depth = tb->stackDepth;
  const uint32_t position = tb->historyNext % kXihHistoryCapacity;
  const uint32_t total = static_cast<uint32_t>(count) * kSteps;
  if (static_cast<uint32_t>(depth + kRun.low) >
          static_cast<uint32_t>(kXihStackCapacity - 1 - (kRun.high - kRun.low)) ||
      static_cast<uint32_t>(count) > kXihHistoryCapacity / kSteps ||
      position > kXihHistoryCapacity - total) [[unlikely]] {
    for (int32_t i = 0; i < count; i++) replayRecords<Steps>(tb);
    return;
  }
  uint32_t* const stack = tb->functionStack + depth;
  [&]<size_t... I>(std::index_sequence<I...>) {
    ((stack[kRun.stackOffset[I]] = kRun.stackMarker[I]), ...);
  }(std::make_index_sequence<kRun.stackWrites>{});
  uint32_t* history = tb->functionHistory + position;
  for (int32_t i = 0; i < count; i++, history += kSteps) {
    [&]<size_t... I>(std::index_sequence<I...>) {
      ((history[I] = kRun.history[I]), ...);
    }(std::make_index_sequence<kSteps>{});
  }
  tb->historyNext += total;
}

inline void writeEntryRecord(FnId fn) { writeEntryRecord(callingThread(), fn); }
inline void writeExitRecord(FnId fn, int32_t reason) {
  writeExitRecord(callingThread(), fn, reason);
}

// Writes the entry record now and the exit record when it goes out of scope, with the value
// that *reason then holds (0 when reason is null).
class FunctionScope {
 public:
  FunctionScope(FnId fn, const int32_t* reason)
      : FunctionScope(fn, reason, callingThread()) {}
  // With the thread block already taken (null: the thread has none).
  FunctionScope(FnId fn, const int32_t* reason, xihTHREADBLOCK* tb)
      : tb_(tb), fn_(fn), reason_(reason) {
    writeEntryRecord(tb_, fn);
  }
  ~FunctionScope() { writeExitRecord(tb_, fn_, reason_ != nullptr ? *reason_ : 0); }
  FunctionScope(const FunctionScope&) = delete;
  FunctionScope& operator=(const FunctionScope&) = delete;

 private:
  xihTHREADBLOCK* tb_;
  FnId fn_;
  const int32_t* reason_;
};

// Kinds of parameter line.
inline constexpr int32_t kParmKindExit = 0;
inline constexpr int32_t kParmKindEntry = 2;

// The thread block when parameter lines are to be written, else null.
xihTHREADBLOCK* decideParmsThread();
inline xihTHREADBLOCK* parmsThread() {
  const uint32_t trace = tCall.trace;
  if ((trace & (kTraceParms | kTraceUndecided)) == 0) [[likely]] return nullptr;
  if ((trace & kTraceUndecided) != 0) return decideParmsThread();
  return tCall.tb;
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
