// Helpers for tests on the queue manager: call codes, a connection to a queue manager of the
// test's own, and short forms of the calls that most tests make the same way.
#ifndef ZAI_TESTS_SUPPORT_VXIC_FIXTURE_H
#define ZAI_TESTS_SUPPORT_VXIC_FIXTURE_H

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <ctime>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "codes.h"
#include "platform/vxic/vxic_test.h"
#include "vxic.h"

namespace vxic::test {

using zai::test::Codes;
using zai::test::failed;
using zai::test::kOk;
using zai::test::warned;
static_assert(VX_CC_OK == kOk.cc && VX_RC_NONE == kOk.rc && VX_CC_WARNING == 1 && VX_CC_FAILED == 2);

// A queue-manager name no other test uses, of this process or another (a server's stores
// outlive the processes).
inline std::string freshQMgrName() {
  static std::atomic<int> n{0};
  return "TQM." + std::to_string(getpid()) + "." + std::to_string(time(nullptr)) + "." +
         std::to_string(++n);
}

// The stores every case of a QueueManagerTest runs against, by the kind of their location.
inline std::vector<std::string> storeKinds() { return {"memory", "file", "postgresql"}; }

// The connection URI of the private PostgreSQL server that the CTest fixture started in the
// folder VXIC_TEST_PG_DIR; empty when there is none.
inline std::string testServerUri() {
  const char* dir = getenv("VXIC_TEST_PG_DIR");
  std::string uri;
  if (dir != nullptr) std::getline(std::ifstream(std::string(dir) + "/uri"), uri);
  return uri;
}

// A folder of the process's own for the files of file stores, removed when the process ends.
inline const std::string& storeFolder() {
  // Never destroyed: the removal at exit still reads it.
  static const std::string* folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "vxic-test-XXXXXX").string();
    auto* made = new std::string(mkdtemp(pattern.data()) != nullptr ? pattern : std::string());
    atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(storeFolder(), ignored);
    });
    return made;
  }();
  return *folder;
}

// Places the queue manager `name` (not yet connected to) in a new store of that kind; false when
// there is no store of that kind to run on.
inline bool placeQMgr(const std::string& name, const std::string& kind) {
  if (kind == "memory") return true;
  std::string location = "file:" + storeFolder() + "/" + name + ".db";
  if (kind == "postgresql") {
    location = testServerUri();
    if (location.empty()) return false;
  }
  int32_t cc, rc;
  vxicSetQMgrLocation(name.c_str(), location.c_str(), &cc, &rc);
  EXPECT_EQ(cc, VX_CC_OK) << "placing " << name << " at " << location << ": reason " << rc;
  return true;
}

// A fixed-width field holding `text`, padded with blanks.
template <size_t N>
void setField(char (&field)[N], std::string_view text) {
  memset(field, ' ', N);
  memcpy(field, text.data(), std::min(N, text.size()));
}
template <size_t N>
std::string fieldText(const char (&field)[N]) {
  std::string s(field, N);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// Each test connects to a queue manager of its own, in a store of the kind storeKind() names, and
// disconnects at the end.
class QueueManagerFixture : public ::testing::Test {
 protected:
  virtual std::string storeKind() const = 0;
  void SetUp() override {
    qmgr_ = freshQMgrName();
    if (!placeQMgr(qmgr_, storeKind()))
      GTEST_SKIP() << "no private PostgreSQL server (VXIC_TEST_PG_DIR, pg_test_server.sh)";
    hconn_ = connect();
  }
  void TearDown() override {
    vxicTestClearScripts();
    Codes c;
    if (hconn_ > 0) VXDISC(&hconn_, &c.cc, &c.rc);
  }

  int32_t connect() {
    int32_t h = VX_HCONN_UNUSABLE;
    Codes c;
    VXCONN(qmgr_.c_str(), &h, &c.cc, &c.rc);
    EXPECT_EQ(c, kOk) << "connecting to " << qmgr_;
    return h;
  }
  // Defines a local queue with these limits.
  void define(std::string_view name, int32_t maxDepth = VX_DEFAULT_MAX_DEPTH,
              int32_t maxMsgLength = VX_DEFAULT_MAX_MSG_LENGTH) {
    VXQA qa = VXQA_DEFAULT;
    setField(qa.QueueName, name);
    qa.MaxDepth = maxDepth;
    qa.MaxMsgLength = maxMsgLength;
    Codes c;
    vxicDefineQueue(hconn_, &qa, VX_QA_MAX_DEPTH | VX_QA_MAX_MSG_LENGTH, &c.cc, &c.rc);
    EXPECT_EQ(c, kOk) << "defining " << name;
  }
  // Opens a queue; *codes (if given) receives the codes, otherwise they must be kOk.
  int32_t open(std::string_view name, int32_t options, Codes* codes = nullptr, VXOD* od = nullptr,
               int32_t hconn = 0) {
    VXOD local = VXOD_DEFAULT;
    VXOD& d = od != nullptr ? *od : local;
    if (od == nullptr || d.ObjectName[0] == 0) setField(d.ObjectName, name);
    int32_t h = VX_HO_UNUSABLE;
    Codes c;
    VXOPEN(hconn != 0 ? hconn : hconn_, &d, options, &h, &c.cc, &c.rc);
    if (codes != nullptr)
      *codes = c;
    else
      EXPECT_EQ(c, kOk) << "opening " << name << " with " << options;
    return h;
  }
  Codes close(int32_t* hobj, int32_t options = VX_CO_NONE) {
    Codes c;
    VXCLOSE(hconn_, hobj, options, &c.cc, &c.rc);
    return c;
  }
  Codes put(int32_t hobj, std::string_view data, VXMD* md = nullptr, int32_t hconn = 0) {
    VXMD local = VXMD_DEFAULT;
    VXPMO pmo = VXPMO_DEFAULT;
    Codes c;
    VXPUT(hconn != 0 ? hconn : hconn_, hobj, md != nullptr ? md : &local, &pmo,
          static_cast<int32_t>(data.size()), const_cast<char*>(data.data()), &c.cc, &c.rc);
    return c;
  }
  // Gets into a buffer of `bufferLength` bytes; *data receives what the buffer holds after it.
  Codes get(int32_t hobj, std::string* data = nullptr, VXMD* md = nullptr, VXGMO* gmo = nullptr,
            int32_t bufferLength = 65536, int32_t* dataLength = nullptr, int32_t hconn = 0) {
    VXMD localMd = VXMD_DEFAULT;
    VXGMO localGmo = VXGMO_DEFAULT;
    std::string buffer(static_cast<size_t>(bufferLength), '\0');
    int32_t length = -1;
    Codes c;
    VXGET(hconn != 0 ? hconn : hconn_, hobj, md != nullptr ? md : &localMd,
          gmo != nullptr ? gmo : &localGmo, bufferLength, buffer.data(), &length, &c.cc, &c.rc);
    if (data != nullptr) {
      buffer.resize(static_cast<size_t>(std::max(0, std::min(length, bufferLength))));
      *data = buffer;
    }
    if (dataLength != nullptr) *dataLength = length;
    return c;
  }
  // One integer attribute through VXINQ (the handle must be open for inquire).
  int32_t inquire(int32_t hobj, int32_t selector) {
    int32_t value = -1;
    Codes c;
    VXINQ(hconn_, hobj, 1, &selector, 1, &value, 0, nullptr, &c.cc, &c.rc);
    EXPECT_EQ(c, kOk) << "inquiring " << selector;
    return value;
  }
  // The queue's attributes through vxicInquireQueue.
  VXQA attributes(std::string_view name) {
    VXQA qa = VXQA_DEFAULT;
    Codes c;
    std::string n(name);
    vxicInquireQueue(hconn_, n.c_str(), &qa, &c.cc, &c.rc);
    EXPECT_EQ(c, kOk) << "inquiring " << name;
    return qa;
  }

  std::string qmgr_;
  int32_t hconn_ = VX_HCONN_UNUSABLE;
};

// The same, in a store of the kind of its parameter: a suite of such tests runs against every
// store with VXIC_STORE_CASES.
class QueueManagerTest : public QueueManagerFixture,
                         public ::testing::WithParamInterface<std::string> {
 protected:
  std::string storeKind() const override { return GetParam(); }
};


}  // namespace vxic::test

// Runs the TEST_P cases of `suite` against each store kind, named after it.
#define VXIC_STORE_CASES(suite)                                                        \
  INSTANTIATE_TEST_SUITE_P(Stores, suite, ::testing::ValuesIn(::vxic::test::storeKinds()), \
                           [](const auto& info) { return info.param; })

#endif  // ZAI_TESTS_SUPPORT_VXIC_FIXTURE_H
