// Threads that come and go: each makes calls and ends, some with bags still live that another
// thread deletes; the thread state of each must not outlive it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "test_support.h"

namespace zai {
namespace {

using test::Codes;
using test::kOk;

TEST(HostileThreadsTest, ShortLivedThreadsLeaveNothingBehind) {
  constexpr int kRounds = 50;
  constexpr int kThreads = 8;
  const int32_t live = test::liveHandles();
  std::vector<int32_t> leftOver(kRounds * kThreads, ZAI_NO_BAG);
  for (int round = 0; round < kRounds; round++) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
      threads.emplace_back([&, slot = round * kThreads + t] {
        Codes c;
        int32_t bag = ZAI_NO_BAG;
        zaiVXCreateBag(ZAI_OPT_ADMIN_BAG, &bag, &c.cc, &c.rc);
        zaiVXAddString(bag, 2016, -1, "QUEUE", &c.cc, &c.rc);
        unsigned char buffer[512];
        int32_t length = 0;
        zaiVXBagToBuffer(ZAI_NO_BAG, bag, sizeof buffer, buffer, &length, &c.cc, &c.rc);
        EXPECT_EQ(c, kOk);
        char padded[8];
        zaiVXPad("x", sizeof padded, padded, &c.cc, &c.rc);
        leftOver[slot] = bag;  // deleted by the main thread after this one has ended
      });
    }
    for (std::thread& t : threads) t.join();
  }
  for (int32_t& bag : leftOver) {
    Codes c;
    zaiVXDeleteBag(&bag, &c.cc, &c.rc);
    EXPECT_EQ(c, kOk);
  }
  EXPECT_EQ(test::liveHandles(), live);
}

}  // namespace
}  // namespace zai
