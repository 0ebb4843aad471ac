// Tests of the small blocks on their own: the size classes, the threads' caches, the chunks and
// the table that finds them, and blocks shared between threads. They use this executable's copy of
// the small blocks, which the library's calls do not reach, so they run in every build, the
// sanitized ones too. The stress test also runs through the exported calls.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/xcs/xcs.h"
#include "platform/xcs/xcs_internal.h"

namespace {

uintptr_t addressOf(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(SizeClassTest, EverySizeGetsTheTightestClass) {
  // Starts at 1 because the services raise a request of 0 bytes to 1 before they choose a class.
  for (size_t size = 1; size <= xcs::kSmallBlockMax; ++size) {
    int c = xcs::sizeClassOf(size);
    ASSERT_GE(c, 0) << size;
    ASSERT_LT(c, xcs::kSizeClassCount) << size;
    ASSERT_GE(xcs::sizeClassBytes(c), size);
    if (c > 0) {
      // The class below must be too small, otherwise a tighter one was passed over.
      ASSERT_LT(xcs::sizeClassBytes(c - 1), size);
    }
  }
  for (int c = 0; c < xcs::kSizeClassCount; ++c) {
    // Blocks are cut one after another from a chunk's start, so a class size that is no multiple
    // of 16 would misalign the second block.
    EXPECT_EQ(xcs::sizeClassBytes(c) % 16, 0u) << c;
  }
}

// Sizes on both sides of the class bounds. For 257, (257 + 15) / 16 gives 17 units, or 272 bytes,
// and the first class that holds them is the one of 320.
TEST(SizeClassTest, Boundaries) {
  struct {
    size_t size;
    size_t classBytes;
  } const cases[] = {{1, 16},    {16, 16},    {17, 32},     {56, 64},    {255, 256}, {256, 256},
                     {257, 320}, {320, 320},  {321, 384},   {512, 512},  {513, 640}, {640, 640},
                     {641, 768}, {897, 1024}, {1023, 1024}, {1024, 1024}};
  for (const auto& c : cases) {
    EXPECT_EQ(xcs::sizeClassBytes(xcs::sizeClassOf(c.size)), c.classBytes) << c.size;
  }
  // The last class must reach kSmallBlockMax exactly: the loop that builds the size table walks up
  // the classes until one fits, and would run past the last if none did.
  EXPECT_EQ(xcs::sizeClassBytes(xcs::kSizeClassCount - 1), xcs::kSmallBlockMax);
}

TEST(SmallBlocksTest, BlocksOfEveryClassAreAlignedApartAndKnown) {
  for (int c = 0; c < xcs::kSizeClassCount; ++c) {
    const size_t bytes = xcs::sizeClassBytes(c);
    void* blocks[4];
    for (int i = 0; i < 4; ++i) {
      blocks[i] = xcs::getSmallBlock(c);
      ASSERT_NE(blocks[i], nullptr);
      uintptr_t at = addressOf(blocks[i]);
      EXPECT_EQ(at % 16, 0u) << c;
      EXPECT_EQ(xcs::chunkClassOf(at), c);
      // The table must answer for addresses inside a block too, not just for its start.
      EXPECT_EQ(xcs::chunkClassOf(at + bytes - 1), c);
      EXPECT_TRUE(xcs::inBlockChunk(at, at + bytes)) << c;
      // All four blocks are filled, each with its own value, before any is read back, so that an
      // overlap shows as a wrong byte.
      std::memset(blocks[i], 0x40 + i, bytes);
    }
    for (int i = 0; i < 4; ++i) {
      const auto* p = static_cast<const unsigned char*>(blocks[i]);
      for (size_t k = 0; k < bytes; ++k) {
        ASSERT_EQ(p[k], 0x40 + i) << "class " << c << " byte " << k;
      }
      // Freed only after its bytes are checked, since a free block's memory holds the list's link.
      xcs::freeSmallBlock(blocks[i], c);
    }
  }
}

// A block freed on another thread is back in use once that thread has ended, in the class it came
// from: a thread with nothing cached gets it first.
TEST(SmallBlocksTest, BlockFreedOnAnotherThreadIsServedAgain) {
  const int c = xcs::sizeClassOf(56);
  const int other = xcs::sizeClassOf(200);
  void* block = nullptr;
  std::thread([&] { block = xcs::getSmallBlock(c); }).join();
  ASSERT_NE(block, nullptr);
  std::thread([&] { xcs::freeSmallBlock(block, c); }).join();
  void* again = nullptr;
  void* elsewhere = nullptr;
  std::thread([&] {
    // A block of another class is asked for first: it must not be the freed one, which belongs to
    // its own class's list.
    elsewhere = xcs::getSmallBlock(other);
    again = xcs::getSmallBlock(c);
    xcs::freeSmallBlock(again, c);
    xcs::freeSmallBlock(elsewhere, other);
  }).join();
  EXPECT_EQ(again, block);
  EXPECT_NE(elsewhere, block);
}

// Within a thread the block freed last is the next one got.
TEST(SmallBlocksTest, ThreadGetsWhatItFreedLast) {
  for (int c : {0, 3, 16, xcs::kSizeClassCount - 1}) {
    std::vector<void*> blocks;
    // More blocks than a thread keeps for itself, so some are given back during the frees; the one
    // freed last must still be at hand.
    for (int i = 0; i < 100; ++i) blocks.push_back(xcs::getSmallBlock(c));
    for (void* block : blocks) xcs::freeSmallBlock(block, c);
    void* again = xcs::getSmallBlock(c);
    EXPECT_EQ(again, blocks.back()) << c;
    xcs::freeSmallBlock(again, c);
  }
}

// A thread that frees many blocks keeps only a few for itself: the rest are given back at once,
// for other threads to take while it still runs.
TEST(SmallBlocksTest, ThreadCachesOnlyAFew) {
  const int c = xcs::sizeClassOf(56);
  constexpr int kBlocks = 1000;
  std::vector<void*> blocks;
  for (int i = 0; i < kBlocks; ++i) blocks.push_back(xcs::getSmallBlock(c));
  std::mutex lock;
  std::condition_variable changed;
  bool freed = false;
  bool checked = false;
  std::thread freeing([&] {
    for (void* block : blocks) xcs::freeSmallBlock(block, c);
    std::unique_lock<std::mutex> hold(lock);
    freed = true;
    changed.notify_all();
    // Keeps this thread running until the shared list has been looked at. If it ended sooner, its
    // cached blocks would be given back as well and the count would prove nothing.
    changed.wait(hold, [&] { return checked; });
  });
  {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return freed; });
  }
  int taken = 0;
  // Takes straight from the shared lists, past this thread's own cache. The chain may also hold
  // older or newly cut blocks, so twice the number is asked for and the wanted ones are picked out
  // below.
  xcs::FreeBlock* chain = xcs::takeBlocks(c, 2 * kBlocks, &taken);
  std::set<void*> shared;
  for (xcs::FreeBlock* b = chain; b != nullptr; b = b->next) shared.insert(b);
  int given = 0;
  for (void* block : blocks) given += static_cast<int>(shared.count(block));
  // The freeing thread may hold back at most 32 of the 1000 blocks, so at least 968 must be found
  // here.
  EXPECT_GE(given, kBlocks - 32);
  if (chain != nullptr) {
    // giveBlocks links the old list behind the last block of the chain, so the end has to be found
    // first.
    xcs::FreeBlock* last = chain;
    while (last->next != nullptr) last = last->next;
    xcs::giveBlocks(c, chain, last);
  }
  {
    std::lock_guard<std::mutex> hold(lock);
    // Set under the lock, so the change cannot fall between the other thread's test of the flag
    // and its going to sleep, which would lose the wakeup.
    checked = true;
  }
  changed.notify_all();
  freeing.join();
}

TEST(BlockChunksTest, FreshChunkIsKnownExactly) {
  const int c = 5;
  // Called directly, the chunk does not become the class's tail in takeBlocks, so no block is cut
  // from it and the test may write to it freely.
  const uintptr_t start = xcs::newChunk(c);
  ASSERT_NE(start, 0u);
  const uintptr_t end = start + xcs::kChunkBytes;
  EXPECT_EQ(start % xcs::kChunkBytes, 0u);
  // The rest of what was mapped to align the chunk is given back.
  EXPECT_FALSE(xcs::mapsProbe(end, end + 8, xcs::Access{true, false}));
  EXPECT_TRUE(xcs::mapsProbe(start, end, xcs::Access{true, true}));
  *reinterpret_cast<volatile char*>(start) = 1;
  *reinterpret_cast<volatile char*>(end - 1) = 1;

  EXPECT_EQ(xcs::chunkClassOf(start), c);
  EXPECT_EQ(xcs::chunkClassOf(end - 1), c);
  EXPECT_EQ(xcs::chunkClassOf(end), -1);
  struct {
    const char* name;
    uintptr_t begin;
    uintptr_t end;
    // True only when the whole of [begin, end) lies in the chunk. The end is exclusive: end - 1 to
    // end is inside, end - 1 to end + 1 is not. The shifted case starts inside and is no longer
    // than a chunk, yet ends 64 bytes too far.
    bool known;
  } const cases[] = {
      {"first byte", start, start + 1, true},
      {"whole chunk", start, end, true},
      {"last block", end - 16, end, true},
      {"last byte", end - 1, end, true},
      {"across the end", end - 8, end + 8, false},
      {"one past the end", end - 1, end + 1, false},
      {"after the end", end, end + 8, false},
      {"across the start", start - 8, start + 8, false},
      {"chunk's length, shifted", start + 64, end + 64, false},
  };
  for (const auto& k : cases) EXPECT_EQ(xcs::inBlockChunk(k.begin, k.end), k.known) << k.name;

  // Another mapping right after the chunk does not join it.
  void* after = mmap(reinterpret_cast<void*>(end), 4096, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  // MAP_FIXED_NOREPLACE fails if the range is taken, and a kernel that does not know the flag
  // treats the address as a hint, so the address returned has to be compared.
  ASSERT_EQ(after, reinterpret_cast<void*>(end));
  EXPECT_FALSE(xcs::inBlockChunk(end - 8, end + 8));
  EXPECT_FALSE(xcs::inBlockChunk(end, end + 8));
  munmap(after, 4096);
}

int writableGlobal[4];

// Looks up addresses on the stack, in the C heap, in the program's data and near zero. The lookup
// has to cope with any number, mapped or not, as pointers of unknown origin are told apart by it.
TEST(BlockChunksTest, NothingElseIsAChunk) {
  int local = 0;
  void* small = std::malloc(64);
  void* large = std::malloc(4 << 20);
  for (uintptr_t at : {addressOf(&local), addressOf(small), addressOf(large),
                       addressOf(writableGlobal), uintptr_t{0x1000}}) {
    EXPECT_EQ(xcs::chunkClassOf(at), -1) << std::hex << at;
    EXPECT_FALSE(xcs::inBlockChunk(at, at + 4)) << std::hex << at;
  }
  std::free(small);
  std::free(large);
}

TEST(BlockChunksTest, ManyChunksAreAllFound) {
  std::vector<uintptr_t> starts;
  for (int i = 0; i < 100; ++i) {
    starts.push_back(xcs::newChunk(i % xcs::kSizeClassCount));
    ASSERT_NE(starts.back(), 0u);
  }
  // A set drops duplicates, so equal sizes mean that no chunk was handed out twice.
  EXPECT_EQ(std::set<uintptr_t>(starts.begin(), starts.end()).size(), starts.size());
  for (int i = 0; i < 100; ++i) {
    // Looks i pages into chunk i, up to 99 * 4096 = 405504 bytes, which must stay below
    // kChunkBytes.
    EXPECT_EQ(xcs::chunkClassOf(starts[i] + static_cast<uintptr_t>(i) * 4096),
              i % xcs::kSizeClassCount)
        << i;
    // Runs to the chunk's very end, so a remainder too short for another block of the class counts
    // as part of the chunk.
    EXPECT_TRUE(xcs::inBlockChunk(starts[i] + 8, starts[i] + xcs::kChunkBytes));
  }
}

// ---- Many threads at once --------------------------------------------------------------------
// Each thread holds a few blocks for a while and checks that nobody else wrote them, then trades
// them through shared slots, so that blocks are freed by threads other than their allocator's.

struct Allocator {
  const char* name;
  // Upper bound of the random sizes. For the classes it may not exceed kSmallBlockMax, where the
  // table behind sizeClassOf ends.
  size_t maxSize;
  void* (*get)(size_t size);
  void* (*resize)(void* block, size_t size);  // null: not offered
  void (*release)(void* block);
};

void PrintTo(const Allocator& a, std::ostream* out) { *out << a.name; }

void* getFromClasses(size_t size) { return xcs::getSmallBlock(xcs::sizeClassOf(size)); }
// A traded block arrives as a bare pointer, so its class is recovered from its address.
void releaseToClasses(void* block) {
  xcs::freeSmallBlock(block, xcs::chunkClassOf(addressOf(block)));
}

void* getExported(size_t size) {
  void* block = nullptr;
  return xcsGetMemFn(0, 1, 2, size, 0, &block) == 0 ? block : nullptr;
}
// Takes the pointer by value: on null the caller's block is unchanged and still its own, on
// success the old pointer must no longer be used.
void* resizeExported(void* block, size_t size) {
  return xcsReallocMemFn(0, 1, 2, size, 0, &block) == 0 ? block : nullptr;
}
void releaseExported(void* block) { xcsFreeMemFn(0, 1, 0, block); }

const Allocator kAllocators[] = {
    {"Classes", xcs::kSmallBlockMax, getFromClasses, nullptr, releaseToClasses},
    {"Exported", 3000, getExported, resizeExported, releaseExported},
};

// A block holds its size and a seed, then bytes that follow from the seed.
struct Stamp {
  // Counts the whole block, stamp included, so it is never below sizeof(Stamp).
  uint32_t size;
  uint32_t seed;
};

// Only the low byte is kept, so seeds 256 apart give the same bytes; the full seed in the stamp
// tells such blocks apart. Seed 1 at byte 8 gives 131 + 56 = 187.
unsigned char patternByte(uint32_t seed, size_t i) {
  return static_cast<unsigned char>(seed * 131 + i * 7);
}

void stamp(void* block, uint32_t size, uint32_t seed) {
  const Stamp head{size, seed};
  std::memcpy(block, &head, sizeof head);
  auto* p = static_cast<unsigned char*>(block);
  for (size_t i = sizeof(Stamp); i < size; ++i) p[i] = patternByte(seed, i);
}

// Reads the block's stamp; false when the bytes after it do not follow from its seed.
bool stamped(const void* block, Stamp* out) {
  std::memcpy(out, block, sizeof(Stamp));
  const auto* p = static_cast<const unsigned char*>(block);
  // The length comes from the block itself, which lets a thread check a block whose size it was
  // never told.
  for (size_t i = sizeof(Stamp); i < out->size; ++i) {
    if (p[i] != patternByte(out->seed, i)) return false;
  }
  return true;
}

// For a block just resized: its stamp still names the old size, so only the seed and the bytes up
// to length are compared.
bool prefixKept(const void* block, uint32_t seed, size_t length) {
  Stamp found;
  std::memcpy(&found, block, sizeof found);
  const auto* p = static_cast<const unsigned char*>(block);
  for (size_t i = sizeof(Stamp); i < length; ++i) {
    if (p[i] != patternByte(seed, i)) return false;
  }
  return found.seed == seed;
}

class SmallBlocksThreadsTest : public testing::TestWithParam<Allocator> {};

// Each thread goes round its held blocks; on coming back to one it checks it, swaps it into a
// random slot, frees what the slot held and allocates anew. Damage and refusals are counted in
// atomics and judged after the threads have ended.
TEST_P(SmallBlocksThreadsTest, ManyThreadsAllocateTradeAndFree) {
  const Allocator& a = GetParam();
  constexpr int kThreads = 8;
  constexpr int kIterations = 10000;
  constexpr int kHeld = 8;
  constexpr int kSlots = 32;
  std::atomic<void*> slots[kSlots] = {};
  std::atomic<int> damaged{0};
  std::atomic<int> refused{0};

  auto run = [&](int t) {
    // A fixed seed per thread repeats its sizes and choices from run to run, though not how the
    // threads interleave.
    std::mt19937 random(static_cast<uint32_t>(t) + 1);
    std::uniform_int_distribution<size_t> sizes(sizeof(Stamp), a.maxSize);
    struct Held {
      void* block = nullptr;
      Stamp expected{};
    } held[kHeld];
    for (int i = 0; i < kIterations; ++i) {
      // A block made in iteration i is looked at again in iteration i + 8, after seven other
      // blocks have been handled.
      Held& h = held[i % kHeld];
      if (h.block != nullptr) {
        Stamp found;
        if (!stamped(h.block, &found) || found.seed != h.expected.seed ||
            found.size != h.expected.size) {
          ++damaged;
        }
        // The exchange passes ownership both ways in one step, so no two threads can free the same
        // block. Release publishes the bytes written to the block given, acquire makes those of
        // the block received visible before they are read.
        void* traded = slots[random() % kSlots].exchange(h.block, std::memory_order_acq_rel);
        if (traded != nullptr) {
          // The expected stamp stayed with the thread that made the block, so this one can only be
          // checked against itself.
          if (!stamped(traded, &found)) ++damaged;
          a.release(traded);
        }
      }
      auto size = static_cast<uint32_t>(sizes(random));
      // Unique to each block of the run: thread 3 in iteration 25 gives 30025.
      auto seed = static_cast<uint32_t>(t * kIterations + i);
      h.block = a.get(size);
      if (h.block == nullptr) {
        ++refused;
        // Leaves the held entry null, so its next turn skips the check and the trade.
        continue;
      }
      stamp(h.block, size, seed);
      if (a.resize != nullptr && random() % 4 == 0) {
        auto newSize = static_cast<uint32_t>(sizes(random));
        void* moved = a.resize(h.block, newSize);
        if (moved == nullptr) {
          // The old block stays held with its stamp intact, so size and seed still describe it.
          ++refused;
        } else {
          // Only the shorter length survives a resize: from 100 to 40 bytes, 40 are compared.
          if (!prefixKept(moved, seed, std::min(size, newSize))) ++damaged;
          h.block = moved;
          size = newSize;
          // Stamped again because the stamp has the old size and bytes gained by growing follow no
          // pattern yet.
          stamp(h.block, size, seed);
        }
      }
      h.expected = Stamp{size, seed};
    }
    for (Held& h : held) {
      if (h.block != nullptr) a.release(h.block);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(run, t);
  // All threads must have ended before the slots are emptied: nobody swaps them any more, and the
  // joins make the blocks' bytes visible here.
  for (auto& thread : threads) thread.join();
  for (auto& slot : slots) {
    if (void* block = slot.load(); block != nullptr) {
      Stamp found;
      if (!stamped(block, &found)) ++damaged;
      a.release(block);
    }
  }
  EXPECT_EQ(damaged.load(), 0);
  EXPECT_EQ(refused.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Allocators, SmallBlocksThreadsTest, testing::ValuesIn(kAllocators),
                         [](const testing::TestParamInfo<Allocator>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
