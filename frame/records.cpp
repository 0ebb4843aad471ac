// Entry and exit records in the thread block. The stack and history have fixed capacities: the
// depth always counts, a marker is stored only inside the stack, and the history is a ring.
#include "frame/records.h"

namespace zai {

void writeEntryRecord(FnId fn) {
  xihTHREADBLOCK* tb = xihThreadBlock();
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

void writeExitRecord(FnId fn, int32_t reason) {
  xihTHREADBLOCK* tb = xihThreadBlock();
  if (tb == nullptr) return;
  tb->stackDepth--;
  uint32_t marker = static_cast<uint32_t>(reason) * 65536u + fn.id();
  tb->functionHistory[tb->historyNext % kXihHistoryCapacity] = marker;
  tb->historyNext++;
  if (tb->traceActive != 0) xtr_FNC_retcode(tb, fn.component, fn.function, reason);
}

}  // namespace zai
