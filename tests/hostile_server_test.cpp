// Hostile traffic for the command server, through the public headers only: reply-to names that
// read as another queue, and executes while the server stops.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "vxic.h"
#include "zai.h"
#include "zai_server.h"
#include "server_test_fixture.h"

namespace {

using namespace zai_server_test;


int32_t newBag(int32_t options) {
  int32_t h = ZAI_NO_BAG;
  Codes c;
  zaiVXCreateBag(options, &h, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  return h;
}

void dropBag(int32_t* h) {
  Codes c;
  zaiVXDeleteBag(h, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
}

class HostileServerTest : public ServerFixture {
 protected:
  HostileServerTest() : ServerFixture("HOSTILE.SERVER.") {}
  // The number of commands the server has answered, before this inquiry.
  int32_t served() {
    int32_t request = newBag(ZAI_OPT_ADMIN_BAG), response = newBag(ZAI_OPT_ADMIN_BAG);
    Codes c;
    zaiVXExecute(hconn_, ZAIS_CMD_INQUIRE_QMGR, ZAI_NO_BAG, request, response, 0, 0, &c.cc,
                 &c.rc);
    EXPECT_EQ(c, kOk);
    int32_t reply = ZAI_NO_BAG, n = -1;
    zaiVXInquireBag(response, ZAI_SEL_REPLY_BAG, 0, &reply, &c.cc, &c.rc);
    zaiVXInquireInteger(reply, ZAIS_SEL_COMMAND_COUNT, ZAI_INDEX_ONLY, &n, &c.cc, &c.rc);
    dropBag(&request);
    dropBag(&response);
    return n - 1;
  }

};

// The queue manager reads a name up to its first null byte: a reply-to name with bytes after a
// null names the command queue as surely as the plain name does, and gets no reply either.
TEST_F(HostileServerTest, NoReplyGoesToTheCommandQueueUnderAnyName) {
  VXOD od = VXOD_DEFAULT;
  std::strncpy(od.ObjectName, VX_COMMAND_QUEUE_NAME, sizeof od.ObjectName);
  int32_t command = 0;
  Codes c;
  VXOPEN(hconn_, &od, VX_OO_OUTPUT, &command, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  const int32_t before = served();
  VXMD md = VXMD_DEFAULT;
  md.MsgType = VX_MT_REQUEST;
  std::memcpy(md.Format, "VXADMIN ", 8);
  std::memset(md.ReplyToQ, 0, sizeof md.ReplyToQ);
  std::memcpy(md.ReplyToQ, VX_COMMAND_QUEUE_NAME, std::strlen(VX_COMMAND_QUEUE_NAME));
  md.ReplyToQ[sizeof md.ReplyToQ - 1] = 'X';
  int32_t header[9] = {1, 36, 1, ZAIS_CMD_INQUIRE_QMGR, 1, 1, 0, 0, 0};
  VXPMO pmo = VXPMO_DEFAULT;
  VXPUT(hconn_, command, &md, &pmo, sizeof header, header, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  VXCLOSE(hconn_, &command, VX_CO_NONE, &c.cc, &c.rc);
  // Workers serve side by side: ask until the command has been counted (the k-th inquiry then
  // counts the first inquiry of all, the command and the k - 1 inquiries before it), then once
  // more after a pause, in which a reply of the server's to itself would have been served too.
  int32_t k = 1, now = served();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (; now < before + k + 1 && std::chrono::steady_clock::now() < deadline; k++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    now = served();
  }
  ASSERT_EQ(now, before + k + 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(served(), before + k + 2) << "the server answered itself";
}

// A change of the command queue that would stop commands reaching the server, or the server
// reading them, is refused: after it, the server still answers.
TEST_F(HostileServerTest, TheCommandQueueKeepsWhatLetsCommandsThrough) {
  const struct {
    int32_t selector;
    int32_t value;
  } changes[] = {{ZAIS_SEL_INHIBIT_GET, 1},
                 {ZAIS_SEL_INHIBIT_PUT, 1},
                 {ZAIS_SEL_MAX_DEPTH, 0},
                 {ZAIS_SEL_MAX_MSG_LENGTH, 0}};
  for (const auto& change : changes) {
    SCOPED_TRACE(change.selector);
    int32_t request = newBag(ZAI_OPT_ADMIN_BAG), response = newBag(ZAI_OPT_ADMIN_BAG);
    Codes c;
    zaiVXAddString(request, ZAIS_SEL_QUEUE_NAME, -1, VX_COMMAND_QUEUE_NAME, &c.cc, &c.rc);
    zaiVXAddInteger(request, ZAIS_SEL_QUEUE_TYPE, ZAIS_QT_LOCAL, &c.cc, &c.rc);
    zaiVXAddInteger(request, change.selector, change.value, &c.cc, &c.rc);
    zaiVXExecute(hconn_, ZAIS_CMD_CHANGE_QUEUE, ZAI_NO_BAG, request, response, 0, 0, &c.cc,
                 &c.rc);
    EXPECT_EQ(c, (Codes{ZAI_CC_FAILED, ZAI_RC_COMMAND_FAILED}));
    int32_t reply = ZAI_NO_BAG, reason = 0;
    zaiVXInquireBag(response, ZAI_SEL_REPLY_BAG, 0, &reply, &c.cc, &c.rc);
    zaiVXInquireInteger(reply, ZAI_SEL_REASON, ZAI_INDEX_ONLY, &reason, &c.cc, &c.rc);
    EXPECT_EQ(reason, ZAIS_RC_QUEUE_IN_USE);
    dropBag(&request);
    dropBag(&response);
    EXPECT_GT(served(), 0) << "the server no longer answers";
  }
  // Its description may change.
  int32_t request = newBag(ZAI_OPT_ADMIN_BAG), response = newBag(ZAI_OPT_ADMIN_BAG);
  Codes c;
  zaiVXAddString(request, ZAIS_SEL_QUEUE_NAME, -1, VX_COMMAND_QUEUE_NAME, &c.cc, &c.rc);
  zaiVXAddInteger(request, ZAIS_SEL_QUEUE_TYPE, ZAIS_QT_LOCAL, &c.cc, &c.rc);
  zaiVXAddString(request, ZAIS_SEL_QUEUE_DESC, -1, "commands", &c.cc, &c.rc);
  zaiVXExecute(hconn_, ZAIS_CMD_CHANGE_QUEUE, ZAI_NO_BAG, request, response, 0, 0, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  dropBag(&request);
  dropBag(&response);
}

// A command may hold any number of inquiry items: the server reads them in one pass, so that one
// message cannot keep it from every other command (300,000 took it minutes when each item was
// compared with all before it).
TEST_F(HostileServerTest, ManyInquiryItemsAreReadInOnePass) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "under ThreadSanitizer the bags of 300,000 items alone take most of the wait";
#endif
  constexpr int kItems = 300000;
  int32_t request = newBag(ZAI_OPT_ADMIN_BAG), response = newBag(ZAI_OPT_ADMIN_BAG);
  Codes c;
  zaiVXAddString(request, ZAIS_SEL_QUEUE_NAME, -1, VX_COMMAND_QUEUE_NAME, &c.cc, &c.rc);
  for (int i = 0; i < kItems; i++) zaiVXAddInquiry(request, ZAIS_SEL_CURRENT_DEPTH, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  zaiVXExecute(hconn_, ZAIS_CMD_INQUIRE_QUEUE, ZAI_NO_BAG, request, response, 0, 0, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  int32_t replies = 0;
  zaiVXCountItems(response, ZAI_SEL_REPLY_BAG, &replies, &c.cc, &c.rc);
  EXPECT_EQ(replies, 1);
  dropBag(&request);
  dropBag(&response);
}

// Bags of an execute that are one and the same, or a reply bag of an earlier execute as the
// response bag: each call completes, and deleting the outermost bag frees everything.
TEST_F(HostileServerTest, ExecuteWithBagsSharedBetweenItsRoles) {
  Codes c;
  int32_t bag = newBag(ZAI_OPT_ADMIN_BAG);
  zaiVXExecute(hconn_, ZAIS_CMD_INQUIRE_QMGR, ZAI_NO_BAG, bag, bag, 0, 0, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk) << "request bag as response bag";
  int32_t reply = ZAI_NO_BAG;
  zaiVXInquireBag(bag, ZAI_SEL_REPLY_BAG, 0, &reply, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  // The reply bag (a system bag) as the response bag of another execute.
  int32_t request = newBag(ZAI_OPT_ADMIN_BAG);
  zaiVXExecute(hconn_, ZAIS_CMD_INQUIRE_QMGR, ZAI_NO_BAG, request, reply, 0, 0, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk) << "a reply bag as response bag";
  int32_t inner = ZAI_NO_BAG;
  zaiVXInquireBag(reply, ZAI_SEL_REPLY_BAG, 0, &inner, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  // The options bag as response bag.
  int32_t options = newBag(ZAI_OPT_NONE);
  zaiVXAddInteger(options, ZAI_SEL_WAIT_INTERVAL, 5000, &c.cc, &c.rc);
  zaiVXExecute(hconn_, ZAIS_CMD_INQUIRE_QMGR, options, request, options, 0, 0, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk) << "options bag as response bag";
  dropBag(&bag);
  int32_t n = 0;
  zaiVXCountItems(inner, ZAI_SEL_ALL, &n, &c.cc, &c.rc);
  EXPECT_EQ(c, (Codes{ZAI_CC_FAILED, ZAI_RC_BAG_HANDLE})) << "a reply's reply outlived its bag";
  dropBag(&request);
  dropBag(&options);
}

// Queues of the caller's that cannot serve: the call fails and leaves no temporary queue.
TEST_F(HostileServerTest, ExecuteOnQueuesOpenedForTheWrongUse) {
  VXOD od = VXOD_DEFAULT;
  std::strncpy(od.ObjectName, VX_COMMAND_QUEUE_NAME, sizeof od.ObjectName);
  int32_t inquireOnly = 0;
  Codes c;
  VXOPEN(hconn_, &od, VX_OO_INQUIRE, &inquireOnly, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  int32_t request = newBag(ZAI_OPT_ADMIN_BAG), response = newBag(ZAI_OPT_ADMIN_BAG);
  zaiVXExecute(hconn_, ZAIS_CMD_INQUIRE_QMGR, ZAI_NO_BAG, request, response, inquireOnly, 0,
               &c.cc, &c.rc);
  EXPECT_EQ(c.cc, ZAI_CC_FAILED) << "a command queue not open for output";
  zaiVXExecute(hconn_, ZAIS_CMD_INQUIRE_QMGR, ZAI_NO_BAG, request, response, 0, inquireOnly,
               &c.cc, &c.rc);
  EXPECT_EQ(c.cc, ZAI_CC_FAILED) << "a reply queue not open for input";
  zaiVXExecute(hconn_, ZAIS_CMD_INQUIRE_QMGR, ZAI_NO_BAG, request, response, 12345, 0, &c.cc,
               &c.rc);
  EXPECT_EQ(c.cc, ZAI_CC_FAILED) << "no such handle";
  VXCLOSE(hconn_, &inquireOnly, VX_CO_NONE, &c.cc, &c.rc);
  int32_t total = -1;
  vxicListQueues(hconn_, "VXAI.REPLY.*", 0, nullptr, &total, &c.cc, &c.rc);
  EXPECT_EQ(total, 0) << "reply queues left behind";
  dropBag(&request);
  dropBag(&response);
}

// Executes from several threads while the server is stopped and started again: every call ends,
// with the replies or with no reply (2033) or no server (2322), and leaves no queue behind.
TEST_F(HostileServerTest, ExecutesWhileTheServerStopsAndStarts) {
  constexpr int kThreads = 4;
  constexpr int kEach = 30;
  std::atomic<int> bad{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&] {
      int32_t options = newBag(ZAI_OPT_NONE), request = newBag(ZAI_OPT_ADMIN_BAG),
              response = newBag(ZAI_OPT_ADMIN_BAG);
      Codes c;
      zaiVXAddInteger(options, ZAI_SEL_WAIT_INTERVAL, 200, &c.cc, &c.rc);
      for (int i = 0; i < kEach; i++) {
        zaiVXExecute(hconn_, ZAIS_CMD_INQUIRE_QMGR, options, request, response, 0, 0, &c.cc,
                     &c.rc);
        const bool fine = c == kOk || c.rc == ZAI_RC_NO_MESSAGE || c.rc == ZAI_RC_NO_COMMAND_SERVER;
        if (!fine) {
          ADD_FAILURE() << "execute " << c;
          bad++;
        }
      }
      dropBag(&options);
      dropBag(&request);
      dropBag(&response);
    });
  }
  std::thread toggler([&] {
    for (int i = 0; i < 20 && !done.load(); i++) {
      Codes c;
      zaiServerStop(&server_, &c.cc, &c.rc);
      EXPECT_EQ(c, kOk);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      zaiServerStart(hconn_, &server_, &c.cc, &c.rc);
      EXPECT_EQ(c, kOk);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  for (std::thread& t : threads) t.join();
  done = true;
  toggler.join();
  EXPECT_EQ(bad.load(), 0);
  int32_t total = -1;
  Codes c;
  vxicListQueues(hconn_, "VXAI.REPLY.*", 0, nullptr, &total, &c.cc, &c.rc);
  EXPECT_EQ(total, 0) << "reply queues left behind";
}

}  // namespace
