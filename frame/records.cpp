// Entry and exit records in the thread block. The stack and history have fixed capacities: the
// depth always counts, a marker is stored only inside the stack, and the history is a ring.
#include "frame/records.h"

namespace zai {

void writeEntryRecord(FnId fn) { writeEntryRecord(xihThreadBlock(), fn); }

void writeExitRecord(FnId fn, int32_t reason) { writeExitRecord(xihThreadBlock(), fn, reason); }

}  // namespace zai
