// Threads: gets that wait and what ends the wait (a matching put, the interval, a close or
// disconnection, a get inhibit), and many threads putting and getting on one queue at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "vxic_fixture.h"

namespace vxic::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Opens W.Q once for output and once for input, both on the fixture's own connection. Many tests
// use these two handles from several threads at once. in_ also inquires, so the depth and
// open-count checks need no further handle, and those checks expect in_ itself to count as 1.
class WaitsTest : public QueueManagerTest {
 protected:
  void SetUp() override {
    QueueManagerTest::SetUp();
    // A skip raised in the base SetUp returns from that function alone, so this one has to stop by
    // itself before it uses a queue manager that is not there.
    if (IsSkipped()) return;
    // Putters may run far ahead of getters here, and a put refused for a full queue would count as
    // a failure.
    define("W.Q", VX_MAX_DEPTH_LIMIT);
    out_ = open("W.Q", VX_OO_OUTPUT);
    in_ = open("W.Q", VX_OO_INPUT_SHARED | VX_OO_INQUIRE);
  }
  // The interval is in milliseconds; the remaining options keep their defaults.
  static VXGMO waiting(int32_t interval) {
    VXGMO gmo = VXGMO_DEFAULT;
    gmo.Options |= VX_GMO_WAIT;
    gmo.WaitInterval = interval;
    return gmo;
  }
  int32_t out_ = 0;
  int32_t in_ = 0;
};

// GetParam() is the name of the store under test; the sixteen-thread test picks its message count
// by it.
VXIC_STORE_CASES(WaitsTest);

TEST_P(WaitsTest, AWaitingGetIsWokenByAPutFromAnotherThread) {
  std::thread putter([&] {
    // Gives the main thread time to be asleep in its get. If the put came first the test would
    // still pass, but without a wake.
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(put(out_, "wake"), kOk);
  });
  VXGMO gmo = waiting(20000);
  std::string data;
  auto start = steady_clock::now();
  EXPECT_EQ(get(in_, &data, nullptr, &gmo), kOk);
  // The bound is half the wait interval, so a get that missed its wake and found the message only
  // when its 20 s ran out fails here although it returned kOk.
  EXPECT_LT(steady_clock::now() - start, milliseconds(10000));
  EXPECT_EQ(data, "wake");
  putter.join();
}

TEST_P(WaitsTest, AWaitWithNothingArrivingEndsWith2033AfterAboutItsInterval) {
  VXGMO gmo = waiting(200);
  auto start = steady_clock::now();
  EXPECT_EQ(get(in_, nullptr, nullptr, &gmo), failed(VX_RC_NO_MESSAGE));
  auto elapsed = steady_clock::now() - start;
  // The lower bound is strict, as a wait must not end early; the upper one is loose to allow for
  // slow machines and stores.
  EXPECT_GE(elapsed, milliseconds(200));
  EXPECT_LT(elapsed, milliseconds(5000));
  gmo.WaitInterval = 0;
  EXPECT_EQ(get(in_, nullptr, nullptr, &gmo), failed(VX_RC_NO_MESSAGE)) << "a zero wait";
}

TEST_P(WaitsTest, ASelectingGetWaitsThroughMessagesItDoesNotWant) {
  std::thread putter([&] {
    // The unwanted message arrives while the get waits, so the get must wake, pass it over and
    // wait again for the second one.
    std::this_thread::sleep_for(milliseconds(30));
    VXMD other = VXMD_DEFAULT;
    memset(other.CorrelId, 'o', 24);
    EXPECT_EQ(put(out_, "other", &other), kOk);
    std::this_thread::sleep_for(milliseconds(30));
    VXMD mine = VXMD_DEFAULT;
    memset(mine.CorrelId, 'm', 24);
    EXPECT_EQ(put(out_, "mine", &mine), kOk);
  });
  VXMD md = VXMD_DEFAULT;
  memset(md.CorrelId, 'm', 24);
  VXGMO gmo = waiting(20000);
  std::string data;
  EXPECT_EQ(get(in_, &data, &md, &gmo), kOk);
  EXPECT_EQ(data, "mine");
  putter.join();
  EXPECT_EQ(inquire(in_, VX_SEL_CURRENT_DEPTH), 1) << "the other message stays";
}

// A put that only the plain get wants reaches it although a selecting get waits longer: the
// selecting get's wake must not be the only one.
TEST_P(WaitsTest, APutReachesAPlainGetWhileASelectingGetAlsoWaits) {
  std::string selected;
  std::thread selecting([&] {
    VXMD md = VXMD_DEFAULT;
    memset(md.CorrelId, 'm', 24);
    VXGMO gmo = waiting(20000);
    EXPECT_EQ(get(in_, &selected, &md, &gmo), kOk);
  });
  // The selecting get goes to sleep first and the plain one 50 ms later, so a wake given to the
  // oldest sleeper alone would reach the wrong get.
  std::this_thread::sleep_for(milliseconds(50));
  std::string plain;
  steady_clock::duration plainWait{};
  std::thread plainGet([&] {
    VXGMO gmo = waiting(10000);
    auto start = steady_clock::now();
    EXPECT_EQ(get(in_, &plain, nullptr, &gmo), kOk);
    // Written on the getter's thread and read after its join, so it needs no atomic.
    plainWait = steady_clock::now() - start;
  });
  std::this_thread::sleep_for(milliseconds(50));
  VXMD other = VXMD_DEFAULT;
  memset(other.CorrelId, 'o', 24);
  EXPECT_EQ(put(out_, "other", &other), kOk);
  plainGet.join();
  EXPECT_EQ(plain, "other");
  EXPECT_LT(plainWait, milliseconds(5000)) << "the plain get slept through the put";
  VXMD mine = VXMD_DEFAULT;
  memset(mine.CorrelId, 'm', 24);
  EXPECT_EQ(put(out_, "mine", &mine), kOk);
  selecting.join();
  EXPECT_EQ(selected, "mine");
}

// What another thread does to end an unlimited wait, and the reason the get then ends with.
struct Ender {
  const char* what;
  // adminConn is the fixture's connection, while hconn and hobj belong to the waiting get. Passing
  // them by value lets an ender hand their addresses to a call without changing the variables the
  // getter thread reads.
  void (*end)(int32_t adminConn, int32_t hconn, int32_t hobj);
  int32_t reason;
};

TEST_P(WaitsTest, CloseDisconnectAndGetInhibitEndAnUnlimitedWaitPromptly) {
  const Ender enders[] = {
      {"close",
       [](int32_t, int32_t hconn, int32_t hobj) {
         Codes c;
         VXCLOSE(hconn, &hobj, VX_CO_NONE, &c.cc, &c.rc);
         EXPECT_EQ(c, kOk);
       },
       VX_RC_OBJECT_CLOSED},
      {"disconnect",
       [](int32_t, int32_t hconn, int32_t) {
         Codes c;
         VXDISC(&hconn, &c.cc, &c.rc);
         EXPECT_EQ(c, kOk);
       },
       VX_RC_OBJECT_CLOSED},
      {"get inhibit",
       [](int32_t adminConn, int32_t, int32_t) {
         VXQA qa = VXQA_DEFAULT;
         setField(qa.QueueName, "W.Q");
         // Nothing lifts the inhibit again, so this case stays last in the list: a later one would
         // find W.Q already inhibited.
         qa.InhibitGet = 1;
         Codes c;
         vxicAlterQueue(adminConn, &qa, VX_QA_INHIBIT_GET, &c.cc, &c.rc);
         EXPECT_EQ(c, kOk);
       },
       VX_RC_GET_INHIBITED},
  };
  for (const Ender& e : enders) {
    SCOPED_TRACE(e.what);
    // The get has a connection of its own, because the disconnect case would otherwise end the
    // fixture's connection, with in_ and out_.
    int32_t hconn = connect();
    VXOD od = VXOD_DEFAULT;
    int32_t hobj = open("W.Q", VX_OO_INPUT_SHARED, nullptr, &od, hconn);
    std::atomic<bool> waiting{false};
    Codes got;
    std::thread getter([&] {
      VXMD md = VXMD_DEFAULT;
      // Qualified because the local flag waiting hides the fixture's function of the same name.
      VXGMO gmo = WaitsTest::waiting(VX_WAIT_UNLIMITED);
      char buffer[8];
      int32_t length;
      waiting = true;
      VXGET(hconn, hobj, &md, &gmo, sizeof buffer, buffer, &length, &got.cc, &got.rc);
    });
    while (!waiting) std::this_thread::yield();
    // The flag is set just before VXGET, not inside it, so this pause lets the get reach its
    // sleep.
    std::this_thread::sleep_for(milliseconds(50));
    auto start = steady_clock::now();
    e.end(hconn_, hconn, hobj);
    getter.join();
    EXPECT_LT(steady_clock::now() - start, milliseconds(5000));
    EXPECT_EQ(got, failed(e.reason));
    Codes c;
    // The codes go unchecked, since in the disconnect case the connection has already ended.
    VXDISC(&hconn, &c.cc, &c.rc);
  }
}

TEST_P(WaitsTest, SixteenPuttersAndSixteenGettersDeliverEveryMessageExactlyOnce) {
  constexpr int kThreads = 16;
  // Stores that reach a disk or a server take fewer, for a test of seconds.
  const int kMessages = GetParam() == "memory" ? 100000 : 5000;
  std::vector<std::atomic<int>> seen(kMessages);
  std::atomic<int> got{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      VXMD md;
      VXPMO pmo = VXPMO_DEFAULT;
      // Thread t puts the ids t, t + 16, t + 32 and so on, so no id is put twice. With 5000
      // messages threads 0 to 7 put 313 each and the others 312.
      for (int i = t; i < kMessages; i += kThreads) {
        md = VXMD_DEFAULT;
        int32_t id = i;
        Codes c;
        VXPUT(hconn_, out_, &md, &pmo, sizeof id, &id, &c.cc, &c.rc);
        if (c != kOk) failures++;
      }
    });
    threads.emplace_back([&] {
      // Kept short so that getters left waiting after the last message soon return and see that
      // got has reached kMessages.
      VXGMO gmo = waiting(50);
      while (got.load() < kMessages) {
        VXMD md = VXMD_DEFAULT;
        int32_t id = -1, length = 0;
        Codes c;
        VXGET(hconn_, in_, &md, &gmo, sizeof id, &id, &length, &c.cc, &c.rc);
        // The id is checked before it indexes seen. A successful get with a wrong length or id
        // falls through to the other branch and counts as a failure.
        if (c == kOk && length == sizeof id && id >= 0 && id < kMessages) {
          seen[id]++;
          got++;
        } else if (c != failed(VX_RC_NO_MESSAGE)) {
          failures++;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(got.load(), kMessages);
  int wrong = 0;
  // The total alone could hide one message lost and another delivered twice, so the count of every
  // id must be 1.
  for (auto& s : seen) wrong += s.load() != 1;
  EXPECT_EQ(wrong, 0) << "messages not delivered exactly once";
  EXPECT_EQ(inquire(in_, VX_SEL_CURRENT_DEPTH), 0);
}

TEST_P(WaitsTest, GettersSelectingByCorrelationEachGetExactlyTheirOwn) {
  constexpr int kGetters = 8;
  constexpr int kEach = 250;
  std::atomic<int> wrong{0};
  // Plain ints are enough, as each getter writes its own element and the main thread reads them
  // after the joins.
  std::vector<int> counts(kGetters, 0);
  std::vector<std::thread> threads;
  for (int g = 0; g < kGetters; ++g) {
    threads.emplace_back([&, g] {
      VXGMO gmo = waiting(20000);
      for (int i = 0; i < kEach; ++i) {
        VXMD md = VXMD_DEFAULT;
        memset(md.CorrelId, 'A' + g, 24);
        char tag = 0;
        int32_t length = 0;
        Codes c;
        VXGET(hconn_, in_, &md, &gmo, 1, &tag, &length, &c.cc, &c.rc);
        // The one-byte body repeats the letter of the correlation id, which shows whether the
        // message was meant for this getter. A wait that times out counts as wrong too.
        if (c != kOk || tag != 'A' + g) wrong++;
        counts[g]++;
      }
    });
  }
  for (int p = 0; p < 4; ++p) {
    threads.emplace_back([&, p] {
      VXPMO pmo = VXPMO_DEFAULT;
      // Putter 1 takes i = 1, 5, 9 and so on, where i % 8 is 1 or 5, so it serves getters B and F
      // with 250 messages each.
      for (int i = p; i < kGetters * kEach; i += 4) {
        VXMD md = VXMD_DEFAULT;
        char tag = static_cast<char>('A' + i % kGetters);
        memset(md.CorrelId, tag, 24);
        Codes c;
        VXPUT(hconn_, out_, &md, &pmo, 1, &tag, &c.cc, &c.rc);
        if (c != kOk) wrong++;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  for (int g = 0; g < kGetters; ++g) EXPECT_EQ(counts[g], kEach);
  EXPECT_EQ(inquire(in_, VX_SEL_CURRENT_DEPTH), 0);
}

TEST_P(WaitsTest, ConnectionsOpenedAndEndedOnManyThreadsLeaveNoHandleOrQueueBehind) {
  constexpr int kThreads = 8;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        int32_t h = connect();
        VXOD od = VXOD_DEFAULT;
        setField(od.ObjectName, VX_MODEL_QUEUE_NAME);
        // Copies the 7 characters without the terminating zero; the rest of the field keeps its
        // default.
        memcpy(od.DynamicQName, "CHURN.*", 7);
        int32_t temp = 0, q = 0;
        Codes c;
        VXOPEN(h, &od, VX_OO_INPUT_EXCLUSIVE, &temp, &c.cc, &c.rc);
        if (c != kOk) failures++;
        VXOD wq = VXOD_DEFAULT;
        setField(wq.ObjectName, "W.Q");
        VXOPEN(h, &wq, VX_OO_INPUT_SHARED, &q, &c.cc, &c.rc);
        if (c != kOk) failures++;
        // Neither handle is closed first: the disconnect has to close both and remove the
        // temporary queue, which the checks after the joins rely on.
        VXDISC(&h, &c.cc, &c.rc);
        if (c != kOk) failures++;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  // Starts at -1 so that a listing that fails without writing a total cannot pass for an empty
  // one.
  int32_t total = -1;
  Codes c;
  vxicListQueues(hconn_, "CHURN.*", 0, nullptr, &total, &c.cc, &c.rc);
  EXPECT_EQ(total, 0);
  EXPECT_EQ(inquire(in_, VX_SEL_OPEN_INPUT_COUNT), 1) << "only this test's own handle";
}

TEST_P(WaitsTest, OpensRacingTheirConnectionsDisconnectLeaveNoHandleOpen) {
  std::atomic<int> unexpected{0};
  for (int round = 0; round < 50; ++round) {
    int32_t h = connect();
    std::thread opener([&, h] {
      for (int i = 0; i < 10; ++i) {
        VXOD od = VXOD_DEFAULT;
        setField(od.ObjectName, "W.Q");
        int32_t q = 0;
        Codes c;
        // The handle is dropped on purpose; one that the disconnect missed would raise the open
        // count checked below.
        VXOPEN(h, &od, VX_OO_INPUT_SHARED, &q, &c.cc, &c.rc);
        if (c != kOk && c != failed(VX_RC_CONNECTION)) unexpected++;
      }
    });
    int32_t mine = h;
    Codes c;
    VXDISC(&mine, &c.cc, &c.rc);
    if (c != kOk) unexpected++;
    opener.join();
    // Every open either came before the disconnect, which closed it, or failed.
    ASSERT_EQ(inquire(in_, VX_SEL_OPEN_INPUT_COUNT), 1) << "round " << round;
  }
  EXPECT_EQ(unexpected.load(), 0);
}

TEST_P(WaitsTest, HandlesClosedWhileOtherThreadsUseThemAreClosedOnceAndRefusedAfter) {
  constexpr int kRounds = 50;
  std::atomic<int> unexpected{0};
  for (int round = 0; round < kRounds; ++round) {
    int32_t h = open("W.Q", VX_OO_OUTPUT | VX_OO_INPUT_SHARED);
    std::atomic<int> closedOk{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
      threads.emplace_back([&, h] {
        // A copy for each closer, since the call takes the handle's address and the other threads
        // still use h.
        int32_t mine = h;
        Codes c;
        VXCLOSE(hconn_, &mine, VX_CO_NONE, &c.cc, &c.rc);
        if (c == kOk)
          closedOk++;
        else if (c != failed(VX_RC_OBJECT_HANDLE))
          unexpected++;
      });
      threads.emplace_back([&, h] {
        for (int i = 0; i < 20; ++i) {
          // The two users share the queue, so one may take the other's message and leave it none;
          // that reason is accepted along with the two for a closed handle.
          Codes p = put(h, "racing");
          Codes g = get(h);
          for (const Codes& c : {p, g})
            if (c != kOk && c != failed(VX_RC_OBJECT_HANDLE) && c != failed(VX_RC_OBJECT_CLOSED) &&
                c != failed(VX_RC_NO_MESSAGE))
              unexpected++;
        }
      });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(closedOk.load(), 1) << "round " << round;
  }
  EXPECT_EQ(unexpected.load(), 0);
  // What remains is in_ and out_. A handle left open would raise these counts, and one closed
  // twice could lower them.
  EXPECT_EQ(inquire(in_, VX_SEL_OPEN_INPUT_COUNT), 1);
  EXPECT_EQ(inquire(in_, VX_SEL_OPEN_OUTPUT_COUNT), 1);
}

}  // namespace
}  // namespace vxic::test
