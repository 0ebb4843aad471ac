// The context of the exported call that the calling thread is running, and the trace state.
#include "frame/records.h"

namespace zai {

thread_local constinit CallContext tCall __attribute__((tls_model("initial-exec"))) = {
    nullptr, kTraceUndecided};

uint32_t decideTrace(const xihTHREADBLOCK* tb) {
  if (tb == nullptr) return 0;
  const bool active = tb->traceActive != 0;
  const bool all = xihProcess.traceAll.load(std::memory_order_relaxed) != 0;
  const bool shared =
      xtrSharedSegment != nullptr && xtrSharedSegment->load(std::memory_order_relaxed) != 0;
  uint32_t trace = 0;
  if (active) trace |= kTraceRecords;
  if ((active && (tb->traceOptions & kXihOptApi) != 0) || all) trace |= kTraceApi;
  if (shared && ((active && (tb->traceOptions & kXihOptParms) != 0) || all)) trace |= kTraceParms;
  return trace;
}

xihTHREADBLOCK* decideParmsThread() {
  // The shared word first: without it no thread writes parameter lines.
  if (xtrSharedSegment == nullptr || xtrSharedSegment->load(std::memory_order_relaxed) == 0) {
    return nullptr;
  }
  xihTHREADBLOCK* tb = xihThreadBlock();
  return (decideTrace(tb) & kTraceParms) != 0 ? tb : nullptr;
}

}  // namespace zai
