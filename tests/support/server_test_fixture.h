// Helpers for tests of the command server through the public headers only: call codes, bags, a
// queue manager of the test's own with its command server started, commands through execute and
// put on the command queue directly.
#ifndef ZAI_TESTS_SUPPORT_SERVER_TEST_FIXTURE_H
#define ZAI_TESTS_SUPPORT_SERVER_TEST_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "codes.h"
#include "vxic.h"
#include "zai.h"
#include "zai_server.h"

namespace zai_server_test {

using zai::test::Codes;
using zai::test::failed;
using zai::test::kOk;

// Each test connects to a queue manager named from `prefix` and a number no other test of the
// process uses, and starts its command server; both end with the test.
class ServerFixture : public ::testing::Test {
 protected:
  explicit ServerFixture(const char* prefix) : prefix_(prefix) {}
  void SetUp() override {
    static std::atomic<int> next{0};
    qmgr_ = prefix_ + std::to_string(next++);
    Codes c;
    VXCONN(qmgr_.c_str(), &hconn_, &c.cc, &c.rc);
    ASSERT_EQ(c, kOk);
    zaiServerStart(hconn_, &server_, &c.cc, &c.rc);
    ASSERT_EQ(c, kOk);
  }
  void TearDown() override {
    Codes c;
    if (server_ != nullptr) zaiServerStop(&server_, &c.cc, &c.rc);
    VXDISC(&hconn_, &c.cc, &c.rc);
  }

  std::string prefix_;
  std::string qmgr_;
  int32_t hconn_ = -1;
  zaiSERVER* server_ = nullptr;
};

inline int32_t integer(int32_t bag, int32_t selector, int32_t index = ZAI_INDEX_ONLY) {
  Codes c;
  int32_t v = -99;
  zaiVXInquireInteger(bag, selector, index, &v, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk) << "selector " << selector;
  return v;
}

inline std::string text(int32_t bag, int32_t selector, int32_t index = ZAI_INDEX_ONLY) {
  Codes c;
  char buffer[256];
  int32_t length = 0, ccsid = 0;
  zaiVXInquireString(bag, selector, index, sizeof buffer, buffer, &length, &ccsid, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk) << "selector " << selector;
  return std::string(buffer, static_cast<size_t>(std::max(0, std::min(length, 256))));
}

inline int32_t count(int32_t bag, int32_t selector) {
  Codes c;
  int32_t n = -1;
  zaiVXCountItems(bag, selector, &n, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  return n;
}

// The user selectors of a bag, in order.
inline std::vector<int32_t> selectors(int32_t bag) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < count(bag, ZAI_SEL_ALL_USER); i++) {
    Codes c;
    int32_t selector = 0, type = 0;
    zaiVXInquireItemInfo(bag, ZAI_SEL_ALL_USER, i, &selector, &type, &c.cc, &c.rc);
    out.push_back(selector);
  }
  return out;
}

class Bag {
 public:
  explicit Bag(int32_t options = ZAI_OPT_ADMIN_BAG) {
    Codes c;
    zaiVXCreateBag(options, &handle_, &c.cc, &c.rc);
    EXPECT_EQ(c, kOk);
  }
  ~Bag() {
    Codes c;
    zaiVXDeleteBag(&handle_, &c.cc, &c.rc);
  }
  Bag(const Bag&) = delete;
  Bag& operator=(const Bag&) = delete;
  operator int32_t() const { return handle_; }
  Bag& add(int32_t selector, int32_t value) {
    Codes c;
    zaiVXAddInteger(handle_, selector, value, &c.cc, &c.rc);
    EXPECT_EQ(c, kOk) << "selector " << selector;
    return *this;
  }
  Bag& add(int32_t selector, const std::string& value) {
    Codes c;
    zaiVXAddString(handle_, selector, static_cast<int32_t>(value.size()), value.data(), &c.cc,
                   &c.rc);
    EXPECT_EQ(c, kOk) << "selector " << selector;
    return *this;
  }
  Bag& inquire(int32_t attribute) {
    Codes c;
    zaiVXAddInquiry(handle_, attribute, &c.cc, &c.rc);
    EXPECT_EQ(c, kOk);
    return *this;
  }

 private:
  int32_t handle_ = ZAI_NO_BAG;
};

inline std::string padded(const std::string& name) {
  std::string field = name;
  field.resize(VX_NAME_LENGTH, ' ');
  return field;
}

// One queue manager per test, with its command server started.
class CommandServerTest : public ServerFixture {
 protected:
  explicit CommandServerTest(const char* prefix = "SERVER.TEST.") : ServerFixture(prefix) {}

  // Runs a command; the replies stay readable in response_ until the next one.
  Codes execute(int32_t command, const Bag& request) {
    Codes c;
    zaiVXExecute(hconn_, command, ZAI_NO_BAG, request, response_, 0, 0, &c.cc, &c.rc);
    return c;
  }
  std::vector<int32_t> replies() {
    std::vector<int32_t> bags;
    for (int32_t i = 0; i < count(response_, ZAI_SEL_REPLY_BAG); i++) {
      Codes c;
      int32_t h = ZAI_NO_BAG;
      zaiVXInquireBag(response_, ZAI_SEL_REPLY_BAG, i, &h, &c.cc, &c.rc);
      bags.push_back(h);
    }
    return bags;
  }
  // The one reply of a failed command: its reason and the parameter it names.
  void expectFailure(int32_t command, const Bag& request, int32_t reason, int32_t selector) {
    EXPECT_EQ(execute(command, request), failed(ZAI_RC_COMMAND_FAILED));
    std::vector<int32_t> r = replies();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(integer(r[0], ZAI_SEL_COMP_CODE), ZAI_CC_FAILED);
    EXPECT_EQ(integer(r[0], ZAI_SEL_REASON), reason);
    if (selector != 0) {
      EXPECT_EQ(integer(r[0], ZAIS_SEL_ERROR_SELECTOR), selector);
    }
  }
  void create(const std::string& name, int32_t maxDepth = 5000) {
    Bag request;
    request.add(ZAIS_SEL_QUEUE_NAME, name)
        .add(ZAIS_SEL_QUEUE_TYPE, ZAIS_QT_LOCAL)
        .add(ZAIS_SEL_MAX_DEPTH, maxDepth);
    ASSERT_EQ(execute(ZAIS_CMD_CREATE_QUEUE, request), kOk) << name;
  }
  void putMessages(const std::string& queue, int n) {
    VXOD od = VXOD_DEFAULT;
    std::memcpy(od.ObjectName, queue.data(), queue.size());
    int32_t hobj = 0;
    Codes c;
    VXOPEN(hconn_, &od, VX_OO_OUTPUT, &hobj, &c.cc, &c.rc);
    ASSERT_EQ(c, kOk);
    for (int i = 0; i < n; i++) {
      VXMD md = VXMD_DEFAULT;
      VXPMO pmo = VXPMO_DEFAULT;
      char data[] = "message";
      VXPUT(hconn_, hobj, &md, &pmo, sizeof data, data, &c.cc, &c.rc);
      ASSERT_EQ(c, kOk);
    }
    VXCLOSE(hconn_, &hobj, VX_CO_NONE, &c.cc, &c.rc);
  }
  // Opens a queue for input or output and keeps it open until the test ends.
  int32_t openQueue(const std::string& queue, int32_t options, VXOD* od = nullptr) {
    VXOD local = VXOD_DEFAULT;
    if (od == nullptr) od = &local;
    std::memcpy(od->ObjectName, queue.data(), queue.size());
    int32_t hobj = 0;
    Codes c;
    VXOPEN(hconn_, od, options, &hobj, &c.cc, &c.rc);
    EXPECT_EQ(c, kOk) << queue;
    return hobj;
  }
  int32_t inputCount(const std::string& queue) {
    int32_t hobj = openQueue(queue, VX_OO_INQUIRE), selector = VX_SEL_OPEN_INPUT_COUNT, n = -1;
    Codes c;
    VXINQ(hconn_, hobj, 1, &selector, 1, &n, 0, nullptr, &c.cc, &c.rc);
    EXPECT_EQ(c, kOk);
    VXCLOSE(hconn_, &hobj, VX_CO_NONE, &c.cc, &c.rc);
    return n;
  }

  Bag response_;
};

// Messages put on the command queue directly, as any program could: the server's own checks.
class RawCommandTest : public CommandServerTest {
 protected:
  explicit RawCommandTest(const char* prefix = "SERVER.TEST.") : CommandServerTest(prefix) {}
  void SetUp() override {
    CommandServerTest::SetUp();
    command_ = openQueue(VX_COMMAND_QUEUE_NAME, VX_OO_OUTPUT);
    VXOD od = VXOD_DEFAULT;
    replyq_ = openQueue(VX_MODEL_QUEUE_NAME, VX_OO_INPUT_EXCLUSIVE, &od);
    std::memcpy(replyName_, od.ObjectName, sizeof replyName_);
  }
  void TearDown() override {
    Codes c;
    VXCLOSE(hconn_, &command_, VX_CO_NONE, &c.cc, &c.rc);
    VXCLOSE(hconn_, &replyq_, VX_CO_DELETE_PURGE, &c.cc, &c.rc);
    CommandServerTest::TearDown();
  }
  // Puts a message and returns its descriptor (with the message identifier put gave it).
  VXMD putRaw(const void* data, int32_t length, const char* format = "VXADMIN ",
              bool replyTo = true) {
    VXMD md = VXMD_DEFAULT;
    md.MsgType = VX_MT_REQUEST;
    std::memcpy(md.Format, format, 8);
    if (replyTo) std::memcpy(md.ReplyToQ, replyName_, sizeof md.ReplyToQ);
    VXPMO pmo = VXPMO_DEFAULT;
    Codes c;
    VXPUT(hconn_, command_, &md, &pmo, length, const_cast<void*>(data), &c.cc, &c.rc);
    EXPECT_EQ(c, kOk);
    return md;
  }
  VXMD putBag(const Bag& bag, bool replyTo = true) {
    VXMD md = VXMD_DEFAULT;
    md.MsgType = VX_MT_REQUEST;
    std::memcpy(md.Format, "VXADMIN ", 8);
    if (replyTo) std::memcpy(md.ReplyToQ, replyName_, sizeof md.ReplyToQ);
    VXPMO pmo = VXPMO_DEFAULT;
    Codes c;
    zaiVXPutBag(hconn_, command_, &md, &pmo, bag, &c.cc, &c.rc);
    EXPECT_EQ(c, kOk);
    return md;
  }
  // Gets the next reply to a command into reply_; its descriptor in *md.
  Codes getReply(const VXMD& command, VXMD* md, int32_t wait = 5000) {
    *md = VXMD_DEFAULT;
    std::memcpy(md->CorrelId, command.MsgId, sizeof md->CorrelId);
    VXGMO gmo = VXGMO_DEFAULT;
    gmo.Options = VX_GMO_WAIT | VX_GMO_NO_SYNCPOINT;
    gmo.WaitInterval = wait;
    Codes c;
    zaiVXGetBag(hconn_, replyq_, md, &gmo, reply_, &c.cc, &c.rc);
    return c;
  }
  void expectNotValid(const VXMD& command) {
    VXMD md;
    ASSERT_EQ(getReply(command, &md), kOk);
    EXPECT_EQ(integer(reply_, ZAI_SEL_COMP_CODE), ZAI_CC_FAILED);
    EXPECT_EQ(integer(reply_, ZAI_SEL_REASON), ZAIS_RC_MESSAGE_NOT_VALID);
    EXPECT_EQ(integer(reply_, ZAI_SEL_CONTROL), 1);
  }

  int32_t command_ = 0;
  int32_t replyq_ = 0;
  char replyName_[VX_NAME_LENGTH] = {};
  Bag reply_{ZAI_OPT_NONE};
};

}  // namespace zai_server_test

#endif  // ZAI_TESTS_SUPPORT_SERVER_TEST_FIXTURE_H
