// The pointer check: whether [addr, addr + length) is mapped and allows the access asked for.
//
// Ranges are answered, in the order of how often callers pass them, without a system call when
// they lie wholly within
//  1. the calling thread's live stack, from the current frame to the top of the thread's stack:
//     those pages are mapped read-write while the thread runs on them;
//  2. the services' own blocks: one chunk of the small blocks, read-write while the process lives
//     (block_chunks.cpp), or a live large block, from its start (large_blocks.cpp);
//  3. the main program's loaded segments, for its literals and globals (known_regions.cpp);
//  4. the brk heap, where the main thread's blocks from malloc live (known_regions.cpp);
// and otherwise by the kernel (mapping_probe.cpp). No fast path ever refuses: a range none of
// them covers whole is always put to the kernel. Nor does any answer for a range that touches
// pages whose protection or mapping the program changed (changed_ranges.cpp): so their answers
// are exact.
//
// The stack test and the chunk test come first and are inlined into the exported call, the
// large-block test just after them: while the program changed no mapping they are a few compares
// against the thread's bounds and a probe of the chunk table and of the large blocks' table, with
// plain loads only, and save no registers.
#include <cstdint>
#include <stdexcept>

#include "platform/xcs/xcs_internal.h"

namespace {

struct CachedStack {
  uintptr_t low;
  uintptr_t high;  // 0 until found, and for a thread whose stack the thread library cannot tell
  bool known;      // the bounds were looked for
};

// The calling thread's stack, found at its first check off the fast path. Zero-initialised and
// trivially destructible, so reaching it needs no guard; its zero bounds fail the stack test.
thread_local CachedStack cachedStack;

// [begin, begin + length) lies within [frame, high). The frame is live, so everything from it up to
// the top of the stack is too. The frame must lie on the thread's own stack: on a signal stack or a
// coroutine's stack the range from the frame to the thread stack's top may hold anything. Written
// so that no sum can wrap: begin <= high, then the length against what is left.
inline bool withinLiveStack(const CachedStack& stack, uintptr_t frame, uintptr_t begin,
                            size_t length) {
  return frame >= stack.low && begin >= frame && begin <= stack.high &&
         length <= stack.high - begin;
}

CachedStack& foundStack() {
  CachedStack& stack = cachedStack;
  if (!stack.known) [[unlikely]] {
    xcs::StackBounds bounds = xcs::findStackBounds();
    stack.low = bounds.low;
    stack.high = bounds.high;
    stack.known = true;
  }
  return stack;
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

// The whole check; fastTried when the tests of the stack and of the own blocks have already
// refused the range, with the thread's bounds, while nothing was changed.
bool accessible(uintptr_t begin, size_t length, xcs::Access access, bool fastTried) {
  if (begin == 0) return false;
  if (length == 0) return true;
  if (length > UINTPTR_MAX - begin) return false;
  uintptr_t end = begin + length;
  if (xcs::rangeChanged(begin, end)) return xcs::kernelAllows(begin, end, access);
  if (!fastTried &&
      (withinLiveStack(foundStack(), reinterpret_cast<uintptr_t>(__builtin_frame_address(0)),
                       begin, length) ||
       xcs::inBlockChunk(begin, end) || xcs::isLargeBlock(begin, end))) {
    return true;
  }
  return xcs::inMainProgram(begin, end, access) || xcs::inBrkHeap(begin, end) ||
         xcs::kernelAllows(begin, end, access);
}

[[gnu::noinline]] int32_t checkTheRest(uintptr_t begin, size_t length, int32_t mode,
                                       bool fastTried) {
  return accessible(begin, length, accessFor(mode), fastTried) ? 0 : kXcsBadPointer;
}

// The whole check after a refusal by the stack and chunk tests, starting with the large blocks.
// Out of line, as is the check while a fault is armed, so that the tests before save no
// registers; this one saves none either. A null address fails it: no large block starts at 0.
[[gnu::noinline]] int32_t checkBeyondFastTests(uintptr_t begin, size_t length, int32_t mode,
                                               bool fastTried) {
  if (fastTried && xcs::largeBlockHolds(begin, length)) return 0;
  return checkTheRest(begin, length, mode, fastTried);
}

#ifdef XCS_TEST_CONTROL
[[gnu::noinline, gnu::cold]] int32_t checkWhileArmed(uintptr_t begin, size_t length, int32_t mode) {
  if (xcs::faultDue(XcsFault::kThrow)) throw std::runtime_error("injected");
  return checkBeyondFastTests(begin, length, mode, false);
}
#endif

// The current stack pointer: everything from it up to the top of the stack is live.
inline uintptr_t stackPointer() {
#if defined(__x86_64__)
  uintptr_t sp;
  asm("mov %%rsp, %0" : "=r"(sp));
  return sp;
#else
  return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
#endif
}

}  // namespace

namespace xcs {

bool rangeAccessible(uintptr_t begin, size_t length, Access access) {
  return accessible(begin, length, access, false);
}

}  // namespace xcs

int32_t xcsCheckPointer(const void* addr, size_t length, int32_t mode) {
  auto begin = reinterpret_cast<uintptr_t>(addr);
#ifdef XCS_TEST_CONTROL
  if (xcs::faultsArmed.load(std::memory_order_relaxed)) [[unlikely]] {
    return checkWhileArmed(begin, length, mode);
  }
#endif
  const CachedStack* stack = &cachedStack;
  asm("" : "+r"(stack));  // one look-up of the thread's data, not one per field
  bool unchanged = xcs::changeSequence.load(std::memory_order_acquire) == 0;
  if (unchanged) [[likely]] {
    // A null address fails both tests: no chunk starts at 0.
    if (withinLiveStack(*stack, stackPointer(), begin, length) ||
        xcs::chunkHolds(begin, length)) {
      return 0;
    }
  }
  return checkBeyondFastTests(begin, length, mode, unchanged && stack->known);
}
