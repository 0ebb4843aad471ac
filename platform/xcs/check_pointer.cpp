// The pointer check: whether [addr, addr + length) is mapped and allows the access asked for.
//
// Ranges are answered, in this order, without a system call when they lie wholly within
//  1. the calling thread's live stack, from the current frame to the top of the thread's stack:
//     those pages are mapped read-write while the thread runs on them;
//  2. the services' own blocks: one chunk of the small blocks, read-write while the process lives
//     (block_chunks.cpp), or a live large block, from its start (large_blocks.cpp);
//  3. the brk heap, where the main thread's blocks from malloc live (known_regions.cpp);
//  4. the main program's loaded segments, for its literals and globals (known_regions.cpp);
// and otherwise by the kernel (mapping_probe.cpp). No fast path ever refuses: a range none of
// them covers whole is always put to the kernel. Nor does any answer for a range that touches
// pages whose protection or mapping the program changed (changed_ranges.cpp): so their answers
// are exact.
#include <cstdint>
#include <stdexcept>

#include "platform/xcs/xcs_internal.h"

namespace {

struct CachedStack {
  bool known = false;
  xcs::StackBounds bounds;
};

// The calling thread's stack, found at its first check. Zero-initialised and trivially
// destructible, so reaching it needs no guard.
thread_local CachedStack cachedStack;

xcs::StackBounds callingThreadStack() {
  CachedStack* cached = &cachedStack;  // one look-up of the thread's data
  if (!cached->known) [[unlikely]] {
    cached->bounds = xcs::findStackBounds();
    cached->known = true;
  }
  return cached->bounds;
}

// The current frame is live, so everything from it up to the top of the stack is too. The frame
// must lie on the thread's own stack: on a signal stack or a coroutine's stack the range from the
// frame to the thread stack's top may hold anything.
bool onOwnStack(uintptr_t begin, uintptr_t end) {
  auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  xcs::StackBounds stack = callingThreadStack();
  return frame >= stack.low && frame < stack.high && begin >= frame && end <= stack.high;
}

// Unknown modes ask for the most: reading and writing.
xcs::Access accessFor(int32_t mode) {
  switch (mode) {
    case kXcsCheckRead:
      return xcs::Access{true, false};
    case kXcsCheckWrite:
      return xcs::Access{false, true};
    default:
      return xcs::Access{true, true};
  }
}

}  // namespace

namespace xcs {

bool rangeAccessible(uintptr_t begin, size_t length, Access access) {
  if (begin == 0) return false;
  if (length == 0) return true;
  if (length > UINTPTR_MAX - begin) return false;
  uintptr_t end = begin + length;
  if (!rangeChanged(begin, end) &&
      (onOwnStack(begin, end) || inBlockChunk(begin, end) || isLargeBlock(begin, end) ||
       inBrkHeap(begin, end) || inMainProgram(begin, end, access))) {
    return true;
  }
  return kernelAllows(begin, end, access);
}

}  // namespace xcs

int32_t xcsCheckPointer(const void* addr, size_t length, int32_t mode) {
  if (xcs::faultDue(XcsFault::kThrow)) throw std::runtime_error("injected");
  return xcs::rangeAccessible(reinterpret_cast<uintptr_t>(addr), length, accessFor(mode))
             ? 0
             : kXcsBadPointer;
}
