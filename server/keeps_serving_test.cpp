// The command server through failures that pass, replies that cannot be delivered, and clients
// that do not read their replies: it keeps answering, and every command it takes gets an answer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/xcs/xcs_test.h"
#include "server_test_fixture.h"
#include "vxic.h"
#include "platform/vxic/vxic_test.h"
#include "zai.h"
#include "zai_server.h"

namespace {

using namespace zai_server_test;
using std::chrono::milliseconds;

class KeepsServingTest : public RawCommandTest {
 protected:
  KeepsServingTest() : RawCommandTest("KEEPS.SERVING.") {}
  void TearDown() override {
    xcsTestClearFaults();
    vxicTestClearScripts();
    RawCommandTest::TearDown();
  }

  // Runs a command, waiting at most `wait` milliseconds for each reply.
  Codes executeWithin(int32_t command, const Bag& request, int32_t wait, int32_t replyq = 0) {
    Bag options;
    options.add(ZAI_SEL_WAIT_INTERVAL, wait);
    Codes c;
    zaiVXExecute(hconn_, command, options, request, response_, 0, replyq, &c.cc, &c.rc);
    return c;
  }
  // Messages of no command and with no reply-to queue, enough for each worker to take one and
  // go back to its get.
  void wakeEveryWorker() {
    for (int i = 0; i < 4 * ZAIS_SERVER_WORKERS; i++) putRaw("x", 1, "TEXT    ", false);
  }
  int32_t depth(const std::string& queue) {
    VXQA qa = VXQA_DEFAULT;
    Codes c;
    vxicInquireQueue(hconn_, queue.c_str(), &qa, &c.cc, &c.rc);
    EXPECT_EQ(c, kOk);
    return qa.CurrentDepth;
  }
  // Waits, in short steps up to a few seconds, for `done`.
  static bool waitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
  }
  void define(const std::string& name, int32_t fields, const std::function<void(VXQA*)>& set) {
    VXQA qa = VXQA_DEFAULT;
    std::memcpy(qa.QueueName, name.data(), name.size());
    set(&qa);
    Codes c;
    vxicDefineQueue(hconn_, &qa, fields, &c.cc, &c.rc);
    ASSERT_EQ(c, kOk) << name;
  }
  void inhibit(const std::string& queue, int32_t field, bool on) {
    VXQA qa = VXQA_DEFAULT;
    std::memcpy(qa.QueueName, queue.data(), queue.size());
    qa.InhibitGet = qa.InhibitPut = on ? 1 : 0;
    Codes c;
    vxicAlterQueue(hconn_, &qa, field, &c.cc, &c.rc);
    ASSERT_EQ(c, kOk);
  }
};

// A spell of failures while the workers wait: every worker meets it, and once it has passed the
// server answers again. Before, a worker ended at its first failed get and left its handle open.
TEST_F(KeepsServingTest, ASpellOfFailedGetsPasses) {
  struct Case {
    const char* what;
    void (*arm)();
    void (*disarm)();
    int32_t scriptedReason;  // what an execute's own get may meet while the spell lasts (0: none)
  } cases[] = {
      {"failed allocations", [] { xcsTestFailAfter(XcsFault::kMemory, 1, true, 0); },
       xcsTestClearFaults, 0},
      {"failed layer calls",
       [] {
         vxicTestScript(VXIC_TEST_GET, 0, 4 * ZAIS_SERVER_WORKERS, VX_CC_FAILED, VX_RC_UNEXPECTED,
                        -1);
       },
       [] {}, VX_RC_UNEXPECTED},
      {"layer out of memory",
       [] {
         vxicTestScript(VXIC_TEST_GET, 0, 4 * ZAIS_SERVER_WORKERS, VX_CC_FAILED, VX_RC_STORAGE, -1);
       },
       [] {}, VX_RC_STORAGE},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Bag request;
    k.arm();
    wakeEveryWorker();
    // Each worker has taken a message and gone back to a get that fails.
    ASSERT_TRUE(waitFor([&] { return depth(VX_COMMAND_QUEUE_NAME) <= 3 * ZAIS_SERVER_WORKERS; }));
    std::this_thread::sleep_for(milliseconds(50));
    k.disarm();
    Codes c;
    for (int tries = 0; tries < 50; tries++) {
      c = executeWithin(ZAIS_CMD_INQUIRE_QMGR, request, 5000);
      if (k.scriptedReason == 0 || c != failed(k.scriptedReason)) break;
    }
    EXPECT_EQ(c, kOk);
    EXPECT_EQ(inputCount(VX_COMMAND_QUEUE_NAME), ZAIS_SERVER_WORKERS);
  }
}

// A message that still cannot be read after the retries (here: no memory for a buffer of its
// length) is taken off and answered as a malformed one, rather than blocking the queue.
TEST_F(KeepsServingTest, AMessageThatCannotBeReadIsTakenOffAndAnswered) {
  std::vector<char> big(10000, 'x');
  xcsTestFailAfter(XcsFault::kMemory, 1, true, 0);
  VXMD command = putRaw(big.data(), static_cast<int32_t>(big.size()));
  ASSERT_TRUE(waitFor([&] { return depth(VX_COMMAND_QUEUE_NAME) == 0; }));
  xcsTestClearFaults();
  expectNotValid(command);
  EXPECT_EQ(executeWithin(ZAIS_CMD_INQUIRE_QMGR, Bag(), 5000), kOk);
}

// A get inhibit ends every waiting get at once; lifted, the workers read again.
TEST_F(KeepsServingTest, AGetInhibitSetAndLiftedOnTheCommandQueue) {
  inhibit(VX_COMMAND_QUEUE_NAME, VX_QA_INHIBIT_GET, true);
  std::this_thread::sleep_for(milliseconds(20));
  inhibit(VX_COMMAND_QUEUE_NAME, VX_QA_INHIBIT_GET, false);
  EXPECT_EQ(executeWithin(ZAIS_CMD_INQUIRE_QMGR, Bag(), 5000), kOk);
  EXPECT_EQ(inputCount(VX_COMMAND_QUEUE_NAME), ZAIS_SERVER_WORKERS);
}

// A worker whose handle or connection is gone ends and closes its input handle, so that an
// execute finds no server reading at once instead of waiting out its interval.
TEST_F(KeepsServingTest, WorkersWhoseQueueIsGoneCloseTheirHandles) {
  vxicTestScript(VXIC_TEST_GET, 0, 4 * ZAIS_SERVER_WORKERS, VX_CC_FAILED, VX_RC_CONNECTION, -1);
  wakeEveryWorker();
  ASSERT_TRUE(waitFor([&] { return inputCount(VX_COMMAND_QUEUE_NAME) == 0; }));
  vxicTestClearScripts();
  EXPECT_EQ(executeWithin(ZAIS_CMD_INQUIRE_QMGR, Bag(), 60000), failed(ZAI_RC_NO_COMMAND_SERVER));
  Codes c;
  zaiServerStop(&server_, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
}

// A reply that cannot be put is answered with a failed reply in its place, naming the layer's
// reason: the caller gets it within its wait rather than nothing.
TEST_F(KeepsServingTest, AReplyThatCannotBePutIsAnsweredWithAFailedReply) {
  struct Case {
    const char* queue;
    int32_t fields;
    void (*set)(VXQA*);
    int32_t layerReason;
  } cases[] = {
      {"SHORT.REPLIES", VX_QA_MAX_MSG_LENGTH, [](VXQA* q) { q->MaxMsgLength = 200; },
       VX_RC_MSG_TOO_BIG_FOR_Q},
      {"INHIBITED.REPLIES", VX_QA_INHIBIT_PUT, [](VXQA* q) { q->InhibitPut = 1; },
       VX_RC_PUT_INHIBITED},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.queue);
    define(k.queue, k.fields, k.set);
    int32_t replyq = openQueue(k.queue, VX_OO_INPUT_EXCLUSIVE | VX_OO_INQUIRE);
    // The inhibit is lifted while the server waits to put the failed reply.
    std::thread lift;
    if (k.fields == VX_QA_INHIBIT_PUT) {
      lift = std::thread([&] {
        std::this_thread::sleep_for(milliseconds(200));
        inhibit(k.queue, VX_QA_INHIBIT_PUT, false);
      });
    }
    Bag inquiry;
    inquiry.add(ZAIS_SEL_QUEUE_NAME, VX_COMMAND_QUEUE_NAME);  // all attributes: past 200 bytes
    EXPECT_EQ(executeWithin(ZAIS_CMD_INQUIRE_QUEUE, inquiry, 5000, replyq),
              failed(ZAI_RC_COMMAND_FAILED));
    if (lift.joinable()) lift.join();
    std::vector<int32_t> r = replies();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(integer(r[0], ZAI_SEL_COMP_CODE), ZAI_CC_FAILED);
    EXPECT_EQ(integer(r[0], ZAI_SEL_REASON), ZAIS_RC_REPLY_NOT_DELIVERED);
    EXPECT_EQ(integer(r[0], ZAIS_SEL_ERROR_REASON), k.layerReason);
    EXPECT_EQ(integer(r[0], ZAI_SEL_CONTROL), 1);
    EXPECT_EQ(integer(r[0], ZAI_SEL_MSG_SEQ_NUMBER), 1);
    Codes c;
    VXCLOSE(hconn_, &replyq, VX_CO_NONE, &c.cc, &c.rc);
  }
}

// More queue names than fit a message of the default maximum length (4 MB) still come as one
// reply on the temporary reply queue.
TEST_F(KeepsServingTest, AllOfNinetyThousandLongNamesArrive) {
  constexpr int kQueues = 90000;
  const std::string stem = "LONG.NAMES.OF.QUEUES.THAT.FILL.A.LIST.REPLY.";  // 44 of 48
  for (int i = 0; i < kQueues; i++) {
    std::string name = stem + std::to_string(1000 + i % 9000);
    name[stem.size() - 1] = static_cast<char>('A' + i / 9000);
    define(name, 0, [](VXQA*) {});
  }
  Bag names;
  names.add(ZAIS_SEL_QUEUE_NAME, "LONG.*");
  ASSERT_EQ(executeWithin(ZAIS_CMD_INQUIRE_QUEUE_NAMES, names, 30000), kOk);
  std::vector<int32_t> r = replies();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(count(r[0], ZAIS_SEL_QUEUE_NAMES), kQueues);
}

// Two clients that do not read their full reply queues hold up only their own commands' workers:
// a third client is answered at once.
TEST_F(KeepsServingTest, ClientsWithFullReplyQueuesDoNotStallOthers) {
  for (const char* full : {"FULL.ONE", "FULL.TWO"}) {
    define(full, VX_QA_MAX_DEPTH, [](VXQA* q) { q->MaxDepth = 1; });
    putMessages(full, 1);
    Bag request(ZAI_OPT_NONE);
    Codes k;
    zaiVXSetInteger(request, ZAI_SEL_TYPE, ZAI_INDEX_ONLY, 1, &k.cc, &k.rc);
    zaiVXSetInteger(request, ZAI_SEL_COMMAND, ZAI_INDEX_ONLY, ZAIS_CMD_INQUIRE_QMGR, &k.cc, &k.rc);
    std::memcpy(replyName_, padded(full).data(), sizeof replyName_);
    putBag(request);
  }
  ASSERT_TRUE(waitFor([&] { return depth(VX_COMMAND_QUEUE_NAME) == 0; }));
  EXPECT_EQ(executeWithin(ZAIS_CMD_INQUIRE_QMGR, Bag(), 1000), kOk);
  EXPECT_EQ(depth("FULL.ONE"), 1);
}

}  // namespace
