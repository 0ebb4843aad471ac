// Put, get and execute from many threads at once: every bag arrives once, every execute gets its
// own replies, and the reply bags of all threads enter and leave the handle table intact.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "exec_test_support.h"
#include "test_support.h"
#include "zai.h"

namespace zai::test {
namespace {

// Runs put, get and execute from several threads over one connection and checks the totals after
// the joins. The threads share the connection, the queue handles or the responder, and the bag
// handle table, while each creates and deletes its own bags. The first test pairs putting and
// getting threads on one queue and looks for lost or doubled values; the second lets every thread
// run executes in a loop and checks the number and order of replies.
constexpr int kThreads = 6;

TEST(ExecThreads, BagsPutAndGotFromManyThreadsArriveOnce) {
  constexpr int kPerThread = 200;
  QueueManager qm;
  LocalQueue queue(qm, "APP.SHARED");
  std::vector<std::thread> threads;
  std::vector<std::vector<int32_t>> got(kThreads);
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&, t] {
      Codes c;
      int32_t bag = ZAI_NO_BAG;
      zaiVXCreateBag(ZAI_OPT_NONE, &bag, &c.cc, &c.rc);
      for (int i = 0; i < kPerThread; i++) {
        zaiVXClearBag(bag, &c.cc, &c.rc);
        // The value is unique over all threads: thread 2 at i = 5 puts 2 * 200 + 5 = 405, and
        // together they cover 0 to 1199.
        zaiVXAddInteger(bag, 1, t * kPerThread + i, &c.cc, &c.rc);
        VXMD md = pcfDescriptor(kPcfFormatPcf);
        VXPMO pmo = VXPMO_DEFAULT;
        zaiVXPutBag(qm.hconn(), queue.output(), &md, &pmo, bag, &c.cc, &c.rc);
        EXPECT_EQ(c, kOk);
      }
      zaiVXDeleteBag(&bag, &c.cc, &c.rc);
    });
    threads.emplace_back([&, t] {
      Codes c;
      int32_t bag = ZAI_NO_BAG;
      zaiVXCreateBag(ZAI_OPT_NONE, &bag, &c.cc, &c.rc);
      for (int i = 0; i < kPerThread; i++) {
        VXMD md = VXMD_DEFAULT;
        VXGMO gmo = VXGMO_DEFAULT;
        gmo.Options = VX_GMO_WAIT | VX_GMO_NO_SYNCPOINT;
        gmo.WaitInterval = 10000;
        zaiVXGetBag(qm.hconn(), queue.input(), &md, &gmo, bag, &c.cc, &c.rc);
        ASSERT_EQ(c, kOk);
        int32_t value = -1;
        zaiVXInquireInteger(bag, 1, 0, &value, &c.cc, &c.rc);
        // Each getter appends to its own vector, and the outer vector was sized before the threads
        // started, so no lock is needed.
        got[static_cast<size_t>(t)].push_back(value);
      }
      zaiVXDeleteBag(&bag, &c.cc, &c.rc);
    });
  }
  for (std::thread& th : threads) th.join();
  std::set<int32_t> all;
  for (const auto& values : got) all.insert(values.begin(), values.end());
  // The set drops duplicates, so a value received twice or lost leaves fewer than 1200.
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread));
  EXPECT_EQ(qm.depth("APP.SHARED"), 0);
}

TEST(ExecThreads, ExecutesFromManyThreadsEachGetTheirOwnReplies) {
  constexpr int kPerThread = 15;
  QueueManager qm;
  ScriptedReply more;
  // Control 0 makes each execute read on to the second reply, whose control 1 ends the exchange.
  more.control = 0;
  ScriptedResponder responder(qm.name(), {more, ScriptedReply{}});
  const int32_t live = liveHandles();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&] {
      ScopedBag request(ZAI_OPT_ADMIN_BAG);
      ScopedBag response(ZAI_OPT_ADMIN_BAG);
      Codes c;
      zaiVXAddString(request, 2016, -1, "*", &c.cc, &c.rc);
      for (int i = 0; i < kPerThread; i++) {
        zaiVXExecute(qm.hconn(), 13, ZAI_NO_BAG, request, response, 0, 0, &c.cc, &c.rc);
        EXPECT_EQ(c, kOk);
        int32_t replies = 0;
        zaiVXCountItems(response, ZAI_SEL_REPLY_BAG, &replies, &c.cc, &c.rc);
        EXPECT_EQ(replies, 2);
        for (int32_t r = 0; r < replies; r++) {
          int32_t reply = 0, seq = 0;
          zaiVXInquireBag(response, ZAI_SEL_REPLY_BAG, r, &reply, &c.cc, &c.rc);
          zaiVXInquireInteger(reply, ZAI_SEL_MSG_SEQ_NUMBER, ZAI_INDEX_ONLY, &seq, &c.cc, &c.rc);
          EXPECT_EQ(seq, r + 1);
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(responder.commands(), kThreads * kPerThread);
  // The scoped bags are gone after the joins, and their nested reply bags must be gone with them.
  EXPECT_EQ(liveHandles(), live);
  EXPECT_EQ(qm.countQueues("VXAI.REPLY.*"), 0);
}

}  // namespace
}  // namespace zai::test
