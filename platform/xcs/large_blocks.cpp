// The live large blocks that the memory services handed out, for the pointer check: a block from
// the C heap may lie in a heap of another thread's arena, which the C library maps with its own
// internal calls that no interposer sees, so only the kernel could otherwise answer for it.
//
// The table has a bucket of two slots, one cache line, per hash of a block's address; a block
// whose bucket is full is simply not recorded, and its checks go to the kernel. Only a range that
// starts at a recorded block's address and ends within it is answered: the usual case, a caller's
// whole buffer. Each slot carries a sequence number that is odd while the slot is being written;
// a writer claims the slot by moving its number from even to odd, and a reader reads the number,
// the block and the number again, so a check takes a few loads of one cache line and no
// read-modify-write. A block is forgotten before it is freed or moved and recorded only once it
// is usable, so what a check finds is live: the C library never unmaps or re-protects the pages
// of a block in use, and the program's own changes of them are left to the kernel by the changed
// ranges.
#include <sched.h>

#include <atomic>
#include <cstdint>

#include "platform/xcs/xcs_internal.h"

namespace xcs {

LargeBlockBucket largeBlockTable[size_t{1} << kLargeBlockTableBits];

namespace {

using Slot = LargeBlockSlot;

// Claims the slot for writing; false when another writer holds it.
bool claim(Slot& slot, uint64_t* sequence) {
  uint64_t s = slot.sequence.load(std::memory_order_relaxed);
  if ((s & 1) != 0 ||
      !slot.sequence.compare_exchange_strong(s, s + 1, std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
    return false;
  }
  *sequence = s;
  return true;
}

// Each word is stored with release, so a reader that reads a new word (with acquire) also sees the
// odd number before it, and gives up.
void write(Slot& slot, uint64_t sequence, uintptr_t begin, uintptr_t end) {
  slot.begin.store(begin, std::memory_order_release);
  slot.end.store(end, std::memory_order_release);
  slot.sequence.store(sequence + 2, std::memory_order_release);
}

}  // namespace

void recordLargeBlock(uintptr_t begin, size_t size) {
  for (Slot& slot : largeBlockBucketOf(begin).slots) {
    if (slot.begin.load(std::memory_order_relaxed) != 0) continue;
    uint64_t s = 0;
    if (!claim(slot, &s)) continue;  // another block is being recorded there
    if (slot.begin.load(std::memory_order_relaxed) == 0) {
      write(slot, s, begin, begin + size);
      return;
    }
    slot.sequence.store(s + 2, std::memory_order_release);
  }
}

void forgetLargeBlock(uintptr_t begin) {
  for (Slot& slot : largeBlockBucketOf(begin).slots) {
    if (slot.begin.load(std::memory_order_relaxed) != begin) continue;
    // Only the block's owner forgets it, so the slot still holds it once claimed; a recorder of
    // another block may hold the slot for a moment, and then gives it up at once.
    uint64_t s = 0;
    while (!claim(slot, &s)) sched_yield();
    write(slot, s, 0, 0);
    return;
  }
}

// A slot being written when another thread forked is held by a thread the child does not have:
// whether it was recording a block or forgetting one, leaving the slot empty is sound.
void clearHeldLargeBlockSlots() {
  for (LargeBlockBucket& bucket : largeBlockTable) {
    for (Slot& slot : bucket.slots) {
      uint64_t s = slot.sequence.load(std::memory_order_relaxed);
      if ((s & 1) != 0) write(slot, s - 1, 0, 0);
    }
  }
}

}  // namespace xcs
