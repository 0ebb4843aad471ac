// Tests of the memory services: usable blocks around every size class's bounds, realloc in every
// direction keeping contents, blocks freed by other threads, and failures (real and injected) that
// leave the caller's block as it was.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "platform/xcs/xcs_test.h"
#include "platform/xcs/xcs_internal.h"

// Let an impossible allocation fail with null instead of stopping the sanitized test.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
#elif defined(__SANITIZE_THREAD__)
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_options() {
  return "allocator_may_return_null=1";
}
#endif

namespace {

TEST(MemoryTest, GetMemGivesUsableBlocks) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{100}, size_t{1} << 20}) {
    void* block = nullptr;
    ASSERT_EQ(xcsGetMemFn(0, 1, 2, size, 0, &block), 0) << size;
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xA5, size);
    EXPECT_EQ(xcsFreeMemFn(0, 1, 0, block), 0);
  }
  EXPECT_EQ(xcsFreeMemFn(0, 1, 0, nullptr), 0);
}

TEST(MemoryTest, ReallocKeepsContents) {
  void* block = nullptr;
  ASSERT_EQ(xcsReallocMemFn(0, 1, 2, 16, 0, &block), 0);  // from null: a new block
  ASSERT_NE(block, nullptr);
  std::memcpy(block, "0123456789abcdef", 16);
  ASSERT_EQ(xcsReallocMemFn(0, 1, 2, 1 << 20, 0, &block), 0);
  EXPECT_EQ(std::memcmp(block, "0123456789abcdef", 16), 0);
  ASSERT_EQ(xcsReallocMemFn(0, 1, 2, 0, 0, &block), 0);  // never frees behind the caller's back
  ASSERT_NE(block, nullptr);
  xcsFreeMemFn(0, 1, 0, block);
}

TEST(MemoryTest, FailuresLeaveTheBlockAsItWas) {
  void* block = nullptr;
  ASSERT_EQ(xcsGetMemFn(0, 1, 2, 8, 0, &block), 0);
  std::memcpy(block, "keepme!", 8);
  void* before = block;

  EXPECT_EQ(xcsReallocMemFn(0, 1, 2, SIZE_MAX - 4096, 0, &block), kXcsNoMemory);
  EXPECT_EQ(block, before);
  xcsTestFailAfter(XcsFault::kMemory, 1);
  EXPECT_EQ(xcsReallocMemFn(0, 1, 2, 64, 0, &block), kXcsNoMemory);
  EXPECT_EQ(block, before);
  EXPECT_STREQ(static_cast<char*>(block), "keepme!");

  void* none = &block;
  EXPECT_EQ(xcsGetMemFn(0, 1, 2, SIZE_MAX - 4096, 0, &none), kXcsNoMemory);
  EXPECT_EQ(none, nullptr);
  xcsFreeMemFn(0, 1, 0, block);
}

const char* const kHeapOnly = "the sanitized build takes every block from the C heap";

void* get(size_t size) {
  void* block = nullptr;
  EXPECT_EQ(xcsGetMemFn(0, 1, 2, size, 0, &block), 0) << size;
  return block;
}

void fill(void* block, size_t size, unsigned char seed) {
  auto* p = static_cast<unsigned char*>(block);
  for (size_t i = 0; i < size; ++i) p[i] = static_cast<unsigned char>(seed + i * 13);
}

// The first size bytes of block are as fill left them.
bool filled(const void* block, size_t size, unsigned char seed) {
  const auto* p = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < size; ++i) {
    if (p[i] != static_cast<unsigned char>(seed + i * 13)) return false;
  }
  return true;
}

bool aligned(const void* block) { return reinterpret_cast<uintptr_t>(block) % 16 == 0; }

std::vector<size_t> sizesAroundTheClasses() {
  std::vector<size_t> sizes = {0, 1, 2000, 1 << 16};
  for (int c = 0; c < xcs::kSizeClassCount; ++c) {
    size_t bytes = xcs::sizeClassBytes(c);
    sizes.insert(sizes.end(), {bytes - 1, bytes, bytes + 1});
  }
  return sizes;
}

TEST(MemoryTest, BlocksAroundEveryClassBoundHoldTheirSize) {
  for (size_t size : sizesAroundTheClasses()) {
    std::vector<void*> blocks;
    for (int i = 0; i < 6; ++i) {
      blocks.push_back(get(size));
      ASSERT_NE(blocks.back(), nullptr);
      EXPECT_TRUE(aligned(blocks.back())) << size;
      fill(blocks.back(), size, static_cast<unsigned char>(i));
    }
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(filled(blocks[i], size, static_cast<unsigned char>(i)));
    std::sort(blocks.begin(), blocks.end());
    for (size_t i = 1; i < blocks.size(); ++i) {
      EXPECT_GE(static_cast<char*>(blocks[i]) - static_cast<char*>(blocks[i - 1]),
                static_cast<ptrdiff_t>(size))
          << size;
    }
    for (void* block : blocks) xcsFreeMemFn(0, 1, 0, block);
  }
}

struct Resize {
  size_t from;
  size_t to;
};

void PrintTo(const Resize& r, std::ostream* out) { *out << r.from << " to " << r.to; }

class ReallocTest : public testing::TestWithParam<Resize> {};

bool pooled(size_t size) { return xcs::kPooledBlocks && size <= xcs::kSmallBlockMax; }

TEST_P(ReallocTest, KeepsContentsAndFreesWhatItLeaves) {
  const auto [from, to] = GetParam();
  void* block = get(from);
  ASSERT_NE(block, nullptr);
  fill(block, from, 7);
  void* old = block;
  ASSERT_EQ(xcsReallocMemFn(0, 1, 2, to, 0, &block), 0);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(aligned(block));
  EXPECT_TRUE(filled(block, std::min(from, to), 7));
  fill(block, to, 9);

  const bool sameClass =
      pooled(from) && pooled(to) &&
      xcs::sizeClassOf(std::max<size_t>(from, 1)) == xcs::sizeClassOf(std::max<size_t>(to, 1));
  if (sameClass) {
    EXPECT_EQ(block, old);
  }
  if (pooled(from) && !sameClass) {
    // The block left went back to its class: the next block of that size is that one.
    void* again = get(from);
    EXPECT_EQ(again, old);
    xcsFreeMemFn(0, 1, 0, again);
  }
  EXPECT_TRUE(filled(block, to, 9));
  xcsFreeMemFn(0, 1, 0, block);
}

const Resize kResizes[] = {
    {17, 32},        {32, 17},        {56, 200},    {200, 56},    {256, 257},  {257, 256},
    {1000, 20},      {20, 1000},      {1024, 1025}, {1025, 1024}, {100, 5000}, {5000, 100},
    {5000, 1 << 20}, {1 << 20, 2000}, {64, 0},      {3000, 0},    {0, 48},     {1, 1},
    // Blocks of 256 KiB and more are mapped on their own: into, out of and within that size.
    {100000, 300000}, {300000, 100000}, {262144, 262143}, {262143, 262144},
    {300000, 5000000}, {5000000, 300000}, {300000, 100}, {100, 300000},
};

INSTANTIATE_TEST_SUITE_P(Directions, ReallocTest, testing::ValuesIn(kResizes));

// Blocks made on one thread and freed on another are served again, once the freeing thread has
// ended, to a thread with nothing cached.
TEST(MemoryTest, BlocksFreedByAnotherThread) {
  const std::vector<size_t> sizes = {16, 56, 56, 300, 1024, 4000};
  std::vector<void*> made;
  std::thread([&] {
    for (size_t i = 0; i < sizes.size(); ++i) {
      made.push_back(get(sizes[i]));
      fill(made.back(), sizes[i], static_cast<unsigned char>(i));
    }
  }).join();
  std::thread([&] {
    for (size_t i = 0; i < sizes.size(); ++i) {
      EXPECT_TRUE(filled(made[i], sizes[i], static_cast<unsigned char>(i)));
      EXPECT_EQ(xcsFreeMemFn(0, 1, 0, made[i]), 0);
    }
  }).join();
  std::vector<void*> again;
  std::thread([&] {
    for (size_t size : sizes) again.push_back(get(size));
  }).join();
  std::vector<void*> pooledMade;
  std::vector<void*> pooledAgain;
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (pooled(sizes[i])) {
      pooledMade.push_back(made[i]);
      pooledAgain.push_back(again[i]);
    }
  }
  std::sort(pooledMade.begin(), pooledMade.end());
  std::sort(pooledAgain.begin(), pooledAgain.end());
  EXPECT_EQ(pooledAgain, pooledMade);
  for (void* block : again) xcsFreeMemFn(0, 1, 0, block);
}

// Every get and every realloc counts towards an injected fault, on either side of the class
// bound; frees do not count.
TEST(MemoryTest, InjectedFaultsCountEveryGetAndRealloc) {
  struct Step {
    bool realloc;
    int target;
    size_t size;
  } const steps[] = {{false, 0, 56}, {true, 0, 5000}, {false, 1, 2000},
                     {true, 1, 100}, {true, 0, 300},  {false, 2, 0}};
  constexpr int kSteps = sizeof steps / sizeof steps[0];
  for (int failing = 1; failing <= kSteps; ++failing) {
    void* blocks[3] = {};
    xcsTestFailAfter(XcsFault::kMemory, failing);
    for (int i = 0; i < kSteps; ++i) {
      void*& block = blocks[steps[i].target];
      void* before = block;
      xcsFreeMemFn(0, 1, 0, nullptr);
      int32_t rc = steps[i].realloc ? xcsReallocMemFn(0, 1, 2, steps[i].size, 0, &block)
                                    : xcsGetMemFn(0, 1, 2, steps[i].size, 0, &block);
      if (i + 1 == failing) {
        EXPECT_EQ(rc, kXcsNoMemory) << "step " << i;
        EXPECT_EQ(block, steps[i].realloc ? before : nullptr) << "step " << i;
      } else {
        EXPECT_EQ(rc, 0) << "failing " << failing << ", step " << i;
        EXPECT_NE(block, nullptr);
      }
    }
    xcsTestClearFaults();
    for (void* block : blocks) xcsFreeMemFn(0, 1, 0, block);
  }

  xcsTestFailAfter(XcsFault::kMemory, 2, true, 0x1234);
  void* small = get(40);
  void* none = &small;
  EXPECT_EQ(xcsGetMemFn(0, 1, 2, 40, 0, &none), 0x1234);
  EXPECT_EQ(xcsReallocMemFn(0, 1, 2, 4000, 0, &small), 0x1234);
  EXPECT_EQ(xcsGetMemFn(0, 1, 2, 4000, 0, &none), 0x1234);
  xcsTestClearFaults();
  xcsFreeMemFn(0, 1, 0, small);
}

size_t addressSpaceInUse() {
  unsigned long pages = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
  std::fclose(statm);
  return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// With the address space limited to what is mapped now (no room for a new chunk), blocks come
// while the largest class has some, then the get fails; a freed block is served again.
TEST(MemoryTest, GetFailsWhenNoChunkCanBeMapped) {
  if (!xcs::kPooledBlocks) GTEST_SKIP() << kHeapOnly;
  struct Held {
    Held* next;
  };
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
  size_t inUse = addressSpaceInUse();
  ASSERT_NE(inUse, 0u);
  rlimit tight = before;
  tight.rlim_cur = inUse + xcs::kChunkBytes;
  ASSERT_LT(tight.rlim_cur, before.rlim_cur);

  // At least one block is waiting in the class, and no assertion runs while the limit holds: a
  // failing one would need memory.
  xcsFreeMemFn(0, 1, 0, get(xcs::kSmallBlockMax));
  Held* held = nullptr;
  long served = 0;
  int32_t failed = 0;
  void* block = nullptr;
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  while (served < (1L << 22)) {
    failed = xcsGetMemFn(0, 1, 2, xcs::kSmallBlockMax, 0, &block);
    if (failed != 0) break;
    held = new (block) Held{held};
    ++served;
  }
  void* failedBlock = block;
  Held* last = held;
  int32_t reused = -1;
  if (last != nullptr) {
    held = held->next;
    xcsFreeMemFn(0, 1, 0, last);
    reused = xcsGetMemFn(0, 1, 2, xcs::kSmallBlockMax, 0, &block);
  }
  setrlimit(RLIMIT_AS, &before);

  EXPECT_EQ(failed, kXcsNoMemory);
  EXPECT_EQ(failedBlock, nullptr);
  ASSERT_GT(served, 0);
  EXPECT_EQ(reused, 0);
  EXPECT_EQ(block, last);
  xcsFreeMemFn(0, 1, 0, block);
  void* fresh = get(xcs::kSmallBlockMax);
  EXPECT_NE(fresh, nullptr);
  xcsFreeMemFn(0, 1, 0, fresh);
  while (held != nullptr) {
    Held* next = held->next;
    xcsFreeMemFn(0, 1, 0, held);
    held = next;
  }
}

}  // namespace
