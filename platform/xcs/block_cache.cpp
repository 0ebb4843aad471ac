// Each thread's cache of free small blocks, in front of the shared lists: most gets and frees
// touch only the calling thread's cache and take no lock.
//
// A class's cache holds up to about 4 KiB of blocks (4 to 32 of them). An empty cache is filled
// with half that from the shared list in one go; a full one keeps its newest half and gives the
// rest back. When the thread ends its cache is given back whole, and from then on (for the
// thread's remaining exit handlers) gets and frees go straight to the shared lists.
#include <pthread.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>

#include "platform/xcs/xcs_internal.h"

namespace xcs {
namespace {

enum class CacheState : uint8_t { kUnused, kActive, kEnded };

struct ThreadCache {
  FreeBlock* blocks[kSizeClassCount];
  uint8_t counts[kSizeClassCount];
  CacheState state;
};

// Zero-initialised and trivially destructible, so reaching it needs no guard. The default TLS
// model keeps the library loadable with dlopen in any process.
thread_local ThreadCache cache;

constexpr auto kLimits = [] {
  std::array<uint8_t, kSizeClassCount> limits{};
  for (int c = 0; c < kSizeClassCount; ++c) {
    limits[c] = static_cast<uint8_t>(std::clamp(4096 / kClassBytes[c], 4, 32));
  }
  return limits;
}();

FreeBlock* lastOf(FreeBlock* block) {
  while (block->next != nullptr) block = block->next;
  return block;
}

void giveBackAll(void* cacheOfEndingThread) {
  auto& t = *static_cast<ThreadCache*>(cacheOfEndingThread);
  for (int c = 0; c < kSizeClassCount; ++c) {
    if (t.blocks[c] != nullptr) giveBlocks(c, t.blocks[c], lastOf(t.blocks[c]));
    t.blocks[c] = nullptr;
    t.counts[c] = 0;
  }
  t.state = CacheState::kEnded;
}

// The key whose destructor gives a thread's cache back; null when it could not be made.
const pthread_key_t* endKey() {
  static const pthread_key_t* const key = []() -> const pthread_key_t* {
    auto* made = new pthread_key_t;
    return pthread_key_create(made, giveBackAll) == 0 ? made : nullptr;
  }();
  return key;
}

// Whether the calling thread may use its cache; the first use arranges the give-back at its end.
bool usable(ThreadCache& t) {
  if (t.state == CacheState::kUnused) {
    const pthread_key_t* key = endKey();
    t.state = key != nullptr && pthread_setspecific(*key, &t) == 0 ? CacheState::kActive
                                                                   : CacheState::kEnded;
  }
  return t.state == CacheState::kActive;
}

}  // namespace

void* getSmallBlock(int sizeClass) {
  ThreadCache& t = cache;
  if (FreeBlock* block = t.blocks[sizeClass]; block != nullptr) {
    t.blocks[sizeClass] = block->next;
    --t.counts[sizeClass];
    return block;
  }
  int taken = 0;
  FreeBlock* block = takeBlocks(sizeClass, usable(t) ? kLimits[sizeClass] / 2 : 1, &taken);
  if (block == nullptr) return nullptr;
  t.blocks[sizeClass] = block->next;
  t.counts[sizeClass] = static_cast<uint8_t>(taken - 1);
  return block;
}

void freeSmallBlock(void* block, int sizeClass) {
  ThreadCache& t = cache;
  auto* freed = new (block) FreeBlock{nullptr};
  if (!usable(t)) {
    giveBlocks(sizeClass, freed, freed);
    return;
  }
  freed->next = t.blocks[sizeClass];
  t.blocks[sizeClass] = freed;
  const int limit = kLimits[sizeClass];
  if (++t.counts[sizeClass] <= limit) return;
  FreeBlock* kept = freed;
  for (int i = 1; i < limit / 2; ++i) kept = kept->next;
  FreeBlock* rest = kept->next;
  kept->next = nullptr;
  t.counts[sizeClass] = static_cast<uint8_t>(limit / 2);
  giveBlocks(sizeClass, rest, lastOf(rest));
}

}  // namespace xcs
