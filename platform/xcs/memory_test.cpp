// Tests of the memory services: usable blocks, realloc keeping contents, and failures (real and
// injected) that leave the caller's block as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/xcs/xcs.h"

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

}  // namespace
