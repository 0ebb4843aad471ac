// Hostile traffic for the command server, through the public headers only: reply-to names that
// read as another queue, and executes while the server stops.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "vxic.h"
#include "zai.h"
#include "zai_server.h"

namespace {

struct Codes {
  int32_t cc = -99;
  int32_t rc = -99;
  bool operator==(const Codes&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Codes& c) {
  return os << "{cc " << c.cc << ", rc " << c.rc << "}";
}
constexpr Codes kOk{0, 0};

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

class HostileServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> next{0};
    qmgr_ = "HOSTILE.SERVER." + std::to_string(next++);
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

  std::string qmgr_;
  int32_t hconn_ = -1;
  zaiSERVER* server_ = nullptr;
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
  // Any reply to the command is on the queue before the first inquiry below is answered, so the
  // second counts the first inquiry of all, the command and the first inquiry: nothing more.
  served();
  EXPECT_EQ(served(), before + 3) << "the server answered itself";
}

}  // namespace
