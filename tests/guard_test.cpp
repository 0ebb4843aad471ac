// The exception guard of the exported calls: an exception inside a call goes to the common
// services' filter, which ends the process with exit code -1, or, when it declines, lets the
// exception reach the caller.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/xcs/xcs.h"
#include "test_support.h"

namespace zai {
namespace {

using test::Codes;

// An exported call on a bag, and the pointer check within it that is made to throw (1: the
// first).
struct GuardCase {
  const char* name;
  int64_t check;
  void (*call)(int32_t bag, Codes& c);
};

const GuardCase kGuardCases[] = {
    {"CreateBag", 1,
     [](int32_t, Codes& c) {
       int32_t bag = ZAI_NO_BAG;
       zaiVXCreateBag(ZAI_OPT_NONE, &bag, &c.cc, &c.rc);
     }},
    {"DeleteBagResolvingTheHandle", 2,
     [](int32_t bag, Codes& c) { zaiVXDeleteBag(&bag, &c.cc, &c.rc); }},
    {"CountItemsResolvingTheHandle", 2,
     [](int32_t bag, Codes& c) {
       int32_t count = 0;
       zaiVXCountItems(bag, ZAI_SEL_ALL, &count, &c.cc, &c.rc);
     }},
    {"Pad", 2,
     [](int32_t, Codes& c) {
       char field[4];
       zaiVXPad("AB", 4, field, &c.cc, &c.rc);
     }},
    {"Trim", 1,
     [](int32_t, Codes& c) {
       char string[5];
       zaiVXTrim(4, "AB  ", string, &c.cc, &c.rc);
     }},
};

class GuardTest : public ::testing::TestWithParam<GuardCase> {
 protected:
  void TearDown() override {
    xcsTestClearFaults();
    xcsTestSetFilterResult(kXehExecuteHandler);
    xcsTestTakeFailureRecords();
  }
};

TEST_P(GuardTest, ExceptionEndsTheProcessWithExitCodeMinusOne) {
  test::ScopedBag bag;
  EXPECT_EXIT(
      {
        xcsTestFailAfter(XcsFault::kThrow, GetParam().check);
        Codes c;
        GetParam().call(bag, c);
      },
      ::testing::ExitedWithCode(255), "");
}

TEST_P(GuardTest, DeclinedByTheFilterTheExceptionReachesTheCaller) {
  xcsInitialize(48, 1031, 0, 0, 0);
  xihTHREADBLOCK* tb = xihThreadBlock();
  ASSERT_NE(tb, nullptr);
  xcsTestTakeFailureRecords();
  xcsTestSetFilterResult(kXehContinueSearch);
  test::ScopedBag bag;
  xcsTestFailAfter(XcsFault::kThrow, GetParam().check);
  Codes c;
  const int32_t depth = tb->stackDepth;
  try {
    GetParam().call(bag, c);
    ADD_FAILURE() << "no exception reached the caller";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "injected");
  }
  // The filter saw it and wrote its record; the call that threw wrote no exit record.
  std::vector<XcsFailureRecord> records = xcsTestTakeFailureRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].probe, 900);
  EXPECT_EQ(records[0].component, 25);
  EXPECT_EQ(records[0].dumps, (std::vector<std::vector<unsigned char>>{
                                  {'i', 'n', 'j', 'e', 'c', 't', 'e', 'd'}}));
  const uint32_t last = tb->functionHistory[(tb->historyNext - 1) % kXihHistoryCapacity];
  EXPECT_EQ(last & 0xF0000000u, 0xF0000000u) << std::hex << last;
  EXPECT_EQ(last - 0xF0000000u, 25u * 1024 + static_cast<uint32_t>(records[0].function));
  EXPECT_GE(tb->stackDepth, depth + 1);
  tb->stackDepth = depth;
  // Calls go on as usual afterwards.
  xcsTestClearFaults();
  int32_t count = -1;
  zaiVXCountItems(bag, ZAI_SEL_ALL, &count, &c.cc, &c.rc);
  EXPECT_EQ(c, test::kOk);
  EXPECT_EQ(count, 9);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, GuardTest, ::testing::ValuesIn(kGuardCases),
    [](const ::testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zai
