// A PostgreSQL server that goes away: the calls that need it fail with a reason instead of
// waiting, and once it is back the next calls connect again, with the persistent message put
// before still there. The server is a private one of this test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "vxic_fixture.h"

namespace vxic::test {
namespace {

class ServerLossTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vxic-pg-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    chmod(dir_.c_str(), 0755);  // the server's own user makes its files below
    server("start");
    std::getline(std::ifstream(dir_ + "/uri"), uri_);
    if (uri_.empty()) GTEST_SKIP() << "no PostgreSQL server programs (pg_test_server.sh)";
  }
  void TearDown() override { server("stop"); }
  void server(const char* what) {
    std::string command = std::string("sh ") + VXIC_PG_TEST_SERVER + " " + what + " " + dir_;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  std::string dir_, uri_;
};

TEST_F(ServerLossTest, CallsFailWhileTheServerIsAwayAndConnectAgainAfter) {
  std::string qmgr = freshQMgrName();
  Codes c;
  vxicSetQMgrLocation(qmgr.c_str(), uri_.c_str(), &c.cc, &c.rc);
  int32_t hconn = VX_HCONN_UNUSABLE;
  VXCONN(qmgr.c_str(), &hconn, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  VXQA qa = VXQA_DEFAULT;
  setField(qa.QueueName, "L.Q");
  vxicDefineQueue(hconn, &qa, 0, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  VXOD od = VXOD_DEFAULT;
  setField(od.ObjectName, "L.Q");
  int32_t out, in;
  VXOPEN(hconn, &od, VX_OO_OUTPUT, &out, &c.cc, &c.rc);
  VXOPEN(hconn, &od, VX_OO_INPUT_SHARED, &in, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  auto put = [&](std::string text) {
    VXMD md = VXMD_DEFAULT;
    md.Persistence = 1;
    VXPMO pmo = VXPMO_DEFAULT;
    Codes p;
    VXPUT(hconn, out, &md, &pmo, static_cast<int32_t>(text.size()), text.data(), &p.cc, &p.rc);
    return p;
  };
  auto get = [&](std::string* text) {
    VXMD md = VXMD_DEFAULT;
    VXGMO gmo = VXGMO_DEFAULT;
    char buffer[64];
    int32_t length = 0;
    Codes g;
    VXGET(hconn, in, &md, &gmo, sizeof buffer, buffer, &length, &g.cc, &g.rc);
    text->assign(buffer, g.cc == VX_CC_OK ? length : 0);
    return g;
  };
  ASSERT_EQ(put("before"), kOk);

  server("halt");
  std::string text;
  EXPECT_EQ(put("lost"), failed(VX_RC_STORE_FAILED));
  EXPECT_EQ(get(&text), failed(VX_RC_STORE_FAILED));

  server("resume");
  EXPECT_EQ(put("after"), kOk);
  EXPECT_EQ(get(&text), kOk);
  EXPECT_EQ(text, "before");
  EXPECT_EQ(get(&text), kOk);
  EXPECT_EQ(text, "after");
  EXPECT_EQ(get(&text), failed(VX_RC_NO_MESSAGE));
  VXDISC(&hconn, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
}

}  // namespace
}  // namespace vxic::test
