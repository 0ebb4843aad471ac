// Thread blocks (one per prepared thread, found through xihTLSIndex, freed when the thread ends),
// the process block and the shared trace word.
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/xcs/xcs_internal.h"

pthread_key_t xihTLSIndex;
thread_local constinit xihTHREADBLOCK* xihThreadBlockValue = nullptr;
xihPROCESSBLOCK xihProcess;

namespace {

std::atomic<int32_t> sharedTraceWord{0};

// Runs on the ending thread itself, so its copy of the slot goes with the block.
void freeThreadBlock(void* block) {
  if (xihThreadBlockValue == block) xihThreadBlockValue = nullptr;
  std::free(block);
}

// Runs before the library's other load-time code, so the key exists before any thread asks.
__attribute__((constructor(101))) void createThreadKey() {
  if (pthread_key_create(&xihTLSIndex, freeThreadBlock) != 0) {
    // Without the key every thread block lookup would read someone else's slot.
    xcs::writeRecord(STDERR_FILENO, "avxxcs2: cannot create the thread block key\n");
    std::abort();
  }
}

}  // namespace

std::atomic<int32_t>* xtrSharedSegment = &sharedTraceWord;

namespace xcs {

StackBounds findStackBounds() {
  StackBounds bounds;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return bounds;
  void* low = nullptr;
  size_t size = 0;
  if (pthread_attr_getstack(&attr, &low, &size) == 0 && low != nullptr && size > 0) {
    bounds.low = reinterpret_cast<uintptr_t>(low);
    bounds.high = bounds.low + size;
  }
  pthread_attr_destroy(&attr);
  return bounds;
}

}  // namespace xcs

int32_t xcsInitialize(int32_t, int32_t, int32_t, int32_t, int32_t) {
  if (xihThreadBlock() != nullptr) return 0;
  auto* tb = static_cast<xihTHREADBLOCK*>(std::calloc(1, sizeof(xihTHREADBLOCK)));
  if (tb == nullptr) return kXcsNoMemory;
  std::memcpy(tb->eyeCatcher, "XIHT", sizeof tb->eyeCatcher);
  tb->init.initialised = 1;
  tb->pInit = &tb->init;
  xcs::StackBounds stack = xcs::findStackBounds();
  tb->stackLow = stack.low;
  tb->stackHigh = stack.high;
  const xcs::Settings& s = xcs::settings();
  if (s.traceFd >= 0) {
    tb->traceActive = 1;
    tb->traceOptions = s.traceOptions;
  }
  if (pthread_setspecific(xihTLSIndex, tb) != 0) {
    std::free(tb);
    return kXcsNoMemory;
  }
  xihThreadBlockValue = tb;
  return 0;
}
