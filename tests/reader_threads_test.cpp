// Messages with groups read on several threads at once, each into bags of its own: the group
// bags enter the handle table under the creation lock, and every handle goes again with its bag.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "bag_items.h"
#include "pcf_builder.h"
#include "test_support.h"

namespace zai::test {
namespace {

TEST(ReaderThreads, GroupBagsEnterAndLeaveTheTableFromManyThreads) {
  PcfBuilder m;
  m.integer(1, 1).beginGroup(2).string(1, 850, "in").beginGroup(2).integer(1, 2).endGroup();
  m.endGroup().beginGroup(3).endGroup();
  const std::vector<std::string> expected = {"1 1 1", "2 3 {1 2 850 'in'; 2 3 {1 1 2}}", "3 3 {}"};
  const int32_t before = liveHandles();
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; round++) {
        int32_t bag = ZAI_NO_BAG, cc = 0, rc = 0;
        zaiVXCreateBag(ZAI_OPT_NONE, &bag, &cc, &rc);
        zaiVXBufferToBag(ZAI_NO_BAG, m.size(), m.data(), bag, &cc, &rc);
        if (cc != ZAI_CC_OK || userItems(bag) != expected) failures[t]++;
        zaiVXDeleteBag(&bag, &cc, &rc);
        if (cc != ZAI_CC_OK) failures[t]++;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; t++) EXPECT_EQ(failures[t], 0) << "thread " << t;
  EXPECT_EQ(liveHandles(), before);
}

}  // namespace
}  // namespace zai::test
