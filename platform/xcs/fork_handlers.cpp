// What the common services do around a fork, registered once when the library loads.
//
// Before the fork, the mutexes held across forks are taken first, then the lock of the changed
// ranges, and the small-block locks last: a thread that holds one of those mutexes may need a
// small block before it lets go. The trace file's lock comes after all of them, as any of their
// holders may trace. The locks are released in the opposite order, in the parent and in the child
// alike. The child also empties the slots of large blocks that a thread it lacks was writing.
#include <pthread.h>

#include "platform/xcs/xcs_internal.h"

namespace xcs {
namespace {

void prepare() {
  forkPrepare();
  lockChangedRanges();
  lockAllBlocks();
  lockTraceFile();
}

void parent() {
  unlockTraceFile();
  unlockAllBlocks();
  unlockChangedRanges();
  forkParent();
}

void child() {
  clearHeldLargeBlockSlots();
  unlockTraceFile();
  unlockAllBlocks();
  unlockChangedRanges();
  forkChild();
}

__attribute__((constructor)) void registerForkHandlers() { pthread_atfork(prepare, parent, child); }

}  // namespace
}  // namespace xcs
