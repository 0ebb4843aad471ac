// Threads: many threads making and deleting bags at once, from the first bag of the process on,
// and exported calls from several threads on bags of their own.
//
// The first test must be the first to make a bag in its process, so that the creation lock and
// the handle table come into being while the threads race: it stands first in this file, and
// CTest runs every test in a process of its own. Run in a process that has made bags already,
// it still races, without the check that the handles are exactly the first ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bag/bag_handles.h"
#include "frame/handle_table.h"
#include "platform/xcs/xcs.h"
#include "test_support.h"

namespace zai {
namespace {

using test::Codes;
using test::kOk;
using test::liveHandles;

constexpr int kThreads = 16;
constexpr int kBagsEach = 40;  // 640 bags live at once: the table grows while they race
constexpr int kChurn = 200;

const int32_t kOptions[] = {ZAI_OPT_NONE, ZAI_OPT_ADMIN_BAG, ZAI_OPT_GROUP_BAG,
                            ZAI_OPT_COMMAND_BAG | ZAI_OPT_CHECK_SELECTORS};

TEST(ThreadsTest, ManyThreadsCreateAndDeleteFromTheFirstBagOn) {
  const bool fresh = processHandleTable() == nullptr;
  const int32_t live = liveHandles();
  std::barrier sync(kThreads + 1);
  std::vector<std::vector<int32_t>> handles(kThreads);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&, t] {
      std::vector<int32_t>& mine = handles[t];
      sync.arrive_and_wait();  // all start together, before any bag exists
      for (int i = 0; i < kBagsEach; i++) {
        int32_t handle = ZAI_NO_BAG;
        Codes c;
        zaiVXCreateBag(kOptions[(t + i) % 4], &handle, &c.cc, &c.rc);
        if (c != kOk) failures++;
        mine.push_back(handle);
      }
      sync.arrive_and_wait();  // the main thread looks at every handle
      sync.arrive_and_wait();
      for (int32_t& handle : mine) {
        Codes c;
        zaiVXDeleteBag(&handle, &c.cc, &c.rc);
        if (c != kOk || handle != ZAI_DELETED_BAG) failures++;
      }
      // Creates and deletes interleaved with the other threads'.
      for (int i = 0; i < kChurn; i++) {
        int32_t handle = ZAI_NO_BAG;
        Codes c;
        zaiVXCreateBag(kOptions[i % 4], &handle, &c.cc, &c.rc);
        if (c != kOk) failures++;
        int32_t count = -1;
        zaiVXCountItems(handle, ZAI_SEL_ALL, &count, &c.cc, &c.rc);
        if (c != kOk || count != (kOptions[i % 4] == ZAI_OPT_GROUP_BAG ? 2 : 9)) failures++;
        zaiVXDeleteBag(&handle, &c.cc, &c.rc);
        if (c != kOk) failures++;
      }
    });
  }
  sync.arrive_and_wait();
  sync.arrive_and_wait();
  std::set<int32_t> seen;
  for (const std::vector<int32_t>& mine : handles) {
    for (int32_t handle : mine) {
      EXPECT_TRUE(seen.insert(handle).second) << "handle " << handle << " given twice";
      EXPECT_NE(resolveBag(handle), nullptr) << handle;
    }
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kBagsEach));
  if (fresh) {
    // In a new process the live bags hold exactly the first slots.
    EXPECT_EQ(*seen.begin(), 2);
    EXPECT_EQ(*seen.rbegin(), 2 * kThreads * kBagsEach);
  }
  sync.arrive_and_wait();
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(liveHandles(), live);
}

// Each thread works on its own bags through the exported calls, with records of its own.
TEST(ThreadsTest, ExportedCallsOnDifferentBags) {
  constexpr int kWorkers = 8;
  constexpr int kRounds = 50;
  std::atomic<int> failures{0};
  std::barrier sync(kWorkers);
  std::vector<std::thread> threads;
  for (int t = 0; t < kWorkers; t++) {
    threads.emplace_back([&, t] {
      sync.arrive_and_wait();
      for (int round = 0; round < kRounds; round++) {
        int32_t bag = ZAI_NO_BAG;
        Codes c;
        zaiVXCreateBag(ZAI_OPT_NONE, &bag, &c.cc, &c.rc);
        if (c != kOk) failures++;
        for (int32_t i = 0; i < 50; i++) {
          zaiVXAddInteger(bag, 100 + i % 5, t * 1000 + i, &c.cc, &c.rc);
          if (c != kOk) failures++;
        }
        int32_t count = -1;
        zaiVXCountItems(bag, 102, &count, &c.cc, &c.rc);
        if (c != kOk || count != 10) failures++;
        int32_t value = -1;
        zaiVXInquireInteger(bag, 104, 9, &value, &c.cc, &c.rc);
        if (c != kOk || value != t * 1000 + 49) failures++;
        zaiVXTruncateBag(bag, 5, &c.cc, &c.rc);
        if (c != kOk) failures++;
        zaiVXCountItems(bag, ZAI_SEL_ALL_USER, &count, &c.cc, &c.rc);
        if (c != kOk || count != 5) failures++;
        char field[8];
        char string[9];
        zaiVXPad(round % 2 ? "THREAD" : "T", 8, field, &c.cc, &c.rc);
        if (c != kOk) failures++;
        zaiVXTrim(8, field, string, &c.cc, &c.rc);
        if (c != kOk || std::strcmp(string, round % 2 ? "THREAD" : "T") != 0) failures++;
        zaiVXDeleteBag(&bag, &c.cc, &c.rc);
        if (c != kOk) failures++;
      }
      // Every record went to this thread's own block, balanced.
      const xihTHREADBLOCK* tb = xihThreadBlock();
      if (tb == nullptr || tb->stackDepth != 0) {
        failures++;
      } else {
        uint32_t last = tb->functionHistory[(tb->historyNext - 1) % kXihHistoryCapacity];
        if (last != 25u * 1024 + 94) failures++;  // the exit of the last delete
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}

// Threads nest and free chains of group bags of their own at once: the handle table is shared,
// each thread's list of bags still to delete is its own, and no bag of one thread is touched by
// another's deletion.
TEST(ThreadsTest, NestedBagsOnDifferentThreads) {
  constexpr int kWorkers = 4;
  constexpr int kRounds = 20;
  constexpr int kDepth = 30;
  const int32_t live = liveHandles();
  std::atomic<int> failures{0};
  std::barrier sync(kWorkers);
  std::vector<std::thread> threads;
  for (int t = 0; t < kWorkers; t++) {
    threads.emplace_back([&] {
      sync.arrive_and_wait();
      for (int round = 0; round < kRounds; round++) {
        Codes c;
        int32_t top = ZAI_NO_BAG;
        zaiVXCreateBag(ZAI_OPT_NONE, &top, &c.cc, &c.rc);
        int32_t current = top;
        for (int i = 0; i < kDepth && c == kOk; i++) {
          int32_t group = ZAI_NO_BAG;
          zaiVXCreateBag(ZAI_OPT_GROUP_BAG, &group, &c.cc, &c.rc);
          const unsigned char bytes[1] = {static_cast<unsigned char>(i)};
          zaiVXAddByteString(group, 6001, 1, bytes, &c.cc, &c.rc);
          zaiVXAddBag(current, 8001, group, &c.cc, &c.rc);
          current = group;
        }
        if (c != kOk) failures++;
        int32_t found = ZAI_NO_BAG;
        zaiVXInquireBag(top, 8001, 0, &found, &c.cc, &c.rc);
        if (c != kOk) failures++;
        zaiVXDeleteBag(&top, &c.cc, &c.rc);
        if (c != kOk) failures++;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(liveHandles(), live);
}

}  // namespace
}  // namespace zai
