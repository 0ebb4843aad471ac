// The chunks small blocks are carved from, and the table that finds the chunk of an address.
//
// A chunk is kChunkBytes long and aligned to its length, so the only chunk an address can lie in
// starts at the address rounded down. The table is an open-addressing hash set of chunk starts,
// the low bits of each entry holding the chunk's size class. Entries are added with
// compare-and-swap and read without a lock (the lookups are inline, in xcs_internal.h, for the
// pointer check's fast path); none is ever removed and no chunk is ever unmapped or re-protected,
// so what a lookup finds stays true while the process lives.
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "platform/xcs/xcs_internal.h"

namespace xcs {

std::atomic<uintptr_t> chunkTable[kChunkTableSlots];
// Widened before a chunk is registered, and so before any of its blocks is handed out.
constinit std::atomic<uintptr_t> chunksLowest{UINTPTR_MAX};
constinit std::atomic<uintptr_t> chunksHighest{0};

namespace {

// At most half the slots fill, which keeps probe runs short and guarantees an empty slot.
constexpr int64_t kMaxChunks = kChunkTableSlots / 2;

std::atomic<int64_t> chunkCount{0};  // chunks registered or being mapped

// The services' own mappings go straight to the kernel: they are no change of the program's.
void unmapOwn(uintptr_t begin, uintptr_t length) { syscall(SYS_munmap, begin, length); }

// Maps twice the length and returns the aligned chunk within, unmapping the rest. The chunk is
// fresh memory, so earlier changes recorded for its addresses no longer hold.
uintptr_t mapAlignedChunk() {
  long mapped = syscall(SYS_mmap, nullptr, 2 * kChunkBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == -1) return 0;
  auto at = static_cast<uintptr_t>(mapped);
  uintptr_t start = (at + kChunkOffsetBits) & ~kChunkOffsetBits;
  if (start > at) unmapOwn(at, start - at);
  unmapOwn(start + kChunkBytes, at + kChunkBytes - start);
  forgetChanges(start, start + kChunkBytes);
  return start;
}

void widenBounds(uintptr_t start) {
  uintptr_t low = chunksLowest.load(std::memory_order_relaxed);
  while (start < low &&
         !chunksLowest.compare_exchange_weak(low, start, std::memory_order_relaxed)) {
  }
  const uintptr_t end = start + kChunkBytes;
  uintptr_t high = chunksHighest.load(std::memory_order_relaxed);
  while (end > high &&
         !chunksHighest.compare_exchange_weak(high, end, std::memory_order_relaxed)) {
  }
}

}  // namespace

uintptr_t newChunk(int sizeClass) {
  if (chunkCount.fetch_add(1, std::memory_order_relaxed) >= kMaxChunks) {
    chunkCount.fetch_sub(1, std::memory_order_relaxed);
    return 0;
  }
  uintptr_t start = mapAlignedChunk();
  if (start == 0) {
    chunkCount.fetch_sub(1, std::memory_order_relaxed);
    return 0;
  }
  widenBounds(start);
  uintptr_t entry = start | static_cast<uintptr_t>(sizeClass);
  for (size_t slot = firstChunkSlot(start);; slot = nextChunkSlot(slot)) {
    uintptr_t empty = 0;
    if (chunkTable[slot].compare_exchange_strong(empty, entry, std::memory_order_release,
                                                 std::memory_order_relaxed)) {
      return start;
    }
  }
}

}  // namespace xcs
