// Helpers for tests of the command server through the public headers only: call codes, and a
// queue manager of the test's own with its command server started.
#ifndef ZAI_TESTS_SUPPORT_SERVER_TEST_FIXTURE_H
#define ZAI_TESTS_SUPPORT_SERVER_TEST_FIXTURE_H

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>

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

}  // namespace zai_server_test

#endif  // ZAI_TESTS_SUPPORT_SERVER_TEST_FIXTURE_H
