// Size classes of the small blocks and the lists every thread shares.
//
// Each class has a lock, a list of freed blocks and the unused tail of its newest chunk, from
// which blocks are cut in order once the list is empty.
#include <pthread.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <new>

#include "platform/xcs/xcs_internal.h"

namespace xcs {
namespace {

// The class of each size in 16-byte units, 1 to kSmallBlockMax / 16.
constexpr auto kClassOfUnits = [] {
  std::array<uint8_t, kSmallBlockMax / 16 + 1> classes{};
  int sizeClass = 0;
  for (size_t units = 1; units < classes.size(); ++units) {
    while (kClassBytes[sizeClass] < units * 16) ++sizeClass;
    classes[units] = static_cast<uint8_t>(sizeClass);
  }
  return classes;
}();

struct alignas(64) SizeClass {
  std::mutex lock;
  FreeBlock* freed = nullptr;
  uintptr_t next = 0;  // the newest chunk's unused tail: [next, end)
  uintptr_t end = 0;
};

SizeClass* sizeClasses() {
  static SizeClass* const classes = new SizeClass[kSizeClassCount];
  return classes;
}

}  // namespace

// A child of fork must not inherit a lock another thread held: fork waits until it has them all
// (fork_handlers.cpp).
void lockAllBlocks() {
  for (int c = 0; c < kSizeClassCount; ++c) sizeClasses()[c].lock.lock();
}

void unlockAllBlocks() {
  for (int c = kSizeClassCount - 1; c >= 0; --c) sizeClasses()[c].lock.unlock();
}

int sizeClassOf(size_t size) { return kClassOfUnits[(size + 15) / 16]; }

FreeBlock* takeBlocks(int sizeClass, int count, int* taken) {
  SizeClass& c = sizeClasses()[sizeClass];
  const size_t bytes = kClassBytes[sizeClass];
  FreeBlock* first = nullptr;
  FreeBlock** link = &first;
  int n = 0;
  std::lock_guard<std::mutex> hold(c.lock);
  for (; n < count && c.freed != nullptr; ++n) {
    *link = c.freed;
    link = &c.freed->next;
    c.freed = c.freed->next;
  }
  // A new chunk only when nothing else is left.
  if (n == 0 && c.next == c.end) {
    uintptr_t chunk = newChunk(sizeClass);
    if (chunk != 0) {
      c.next = chunk;
      c.end = chunk + kChunkBytes / bytes * bytes;
    }
  }
  for (; n < count && c.next != c.end; ++n, c.next += bytes) {
    *link = new (reinterpret_cast<void*>(c.next)) FreeBlock{nullptr};
    link = &(*link)->next;
  }
  *link = nullptr;
  *taken = n;
  return first;
}

void giveBlocks(int sizeClass, FreeBlock* first, FreeBlock* last) {
  SizeClass& c = sizeClasses()[sizeClass];
  std::lock_guard<std::mutex> hold(c.lock);
  last->next = c.freed;
  c.freed = first;
}

}  // namespace xcs
