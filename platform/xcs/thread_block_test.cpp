// Tests of thread blocks: made once per thread, each thread its own, freed when the thread ends.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <latch>
#include <set>
#include <thread>
#include <vector>

#include "platform/xcs/xcs.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Prepares the calling thread and checks its block; returns it.
xihTHREADBLOCK* prepareAndCheck() {
  EXPECT_EQ(xcsInitialize(0, 0, 0, 0, 0), 0);
  xihTHREADBLOCK* tb = xihThreadBlock();
  EXPECT_NE(tb, nullptr);
  if (tb == nullptr) return nullptr;
  EXPECT_EQ(std::memcmp(tb->eyeCatcher, "XIHT", 4), 0);
  EXPECT_EQ(tb->pInit, &tb->init);
  EXPECT_EQ(tb->init.initialised, 1);
  EXPECT_EQ(pthread_getspecific(xihTLSIndex), tb);
  // The frame, not a local: AddressSanitizer may keep locals on a stack of its own.
  auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  EXPECT_LE(tb->stackLow, here);
  EXPECT_LT(here, tb->stackHigh);
  return tb;
}

TEST(ThreadBlockTest, PreparedOnceThenLeftAlone) {
  std::thread([] {
    EXPECT_EQ(xihThreadBlock(), nullptr);
    xihTHREADBLOCK* tb = prepareAndCheck();
    ASSERT_NE(tb, nullptr);
    EXPECT_EQ(tb->stackDepth, 0);
    EXPECT_EQ(tb->functionHistory[kXihHistoryCapacity - 1], 0u);
    tb->stackDepth = 5;
    tb->traceActive = 1;
    EXPECT_EQ(xcsInitialize(0, 0, 0, 0, 0), 0);
    EXPECT_EQ(xihThreadBlock(), tb);
    EXPECT_EQ(tb->stackDepth, 5);
    EXPECT_EQ(tb->traceActive, 1);
  }).join();
}

TEST(ThreadBlockTest, EachThreadHasItsOwn) {
  constexpr int kThreads = 8;
  std::vector<xihTHREADBLOCK*> blocks(kThreads);
  std::latch allPrepared(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      xihTHREADBLOCK* tb = prepareAndCheck();
      blocks[t] = tb;
      if (tb != nullptr) tb->parmFunction = static_cast<uint16_t>(t);
      // Every block is alive at once, and none is touched by another thread.
      allPrepared.arrive_and_wait();
      EXPECT_EQ(xihThreadBlock(), tb);
      if (tb != nullptr) {
        EXPECT_EQ(tb->parmFunction, t);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(std::set<xihTHREADBLOCK*>(blocks.begin(), blocks.end()).size(), size_t{kThreads});
}

// Blocks of ended threads are freed: under AddressSanitizer the leak checker says so here.
TEST(ThreadBlockTest, FreedWhenTheThreadEnds) {
  for (int round = 0; round < 4; ++round) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 32; ++t) threads.emplace_back([] { prepareAndCheck(); });
    for (auto& t : threads) t.join();
  }
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

// Thread data destroyed around the block finds the slot and the thread's copy of it agreeing:
// once the block is freed both are empty, so nothing that runs then can reach it.
TEST(ThreadBlockTest, TheSlotsCopyGoesWithTheBlock) {
  static std::atomic<int> agreed{-1};
  pthread_key_t later;
  ASSERT_EQ(pthread_key_create(&later,
                               [](void*) {
                                 agreed = xihThreadBlock() ==
                                          pthread_getspecific(xihTLSIndex);
                               }),
            0);
  std::thread([&] {
    prepareAndCheck();
    pthread_setspecific(later, &agreed);
  }).join();
  EXPECT_EQ(agreed.load(), 1);
  pthread_key_delete(later);
}

}  // namespace
