// The exception guard of the exported calls: an exception inside a call goes to the common
// services' filter, which ends the process with exit code -1, or, when it declines, lets the
// exception reach the caller.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bag/bag_handles.h"
#include "bag/item_store.h"
#include "platform/xcs/xcs_test.h"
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

// Nests child under parent the way the library does: an item holding the handle and serial.
void nest(int32_t parent, int32_t child, int32_t selector) {
  zaiPROPERTY item{{'Z', 'A', 'P', 'R'}, selector, ZAI_ITEM_BAG, {}};
  item.value.bag.handle = child;
  item.value.bag.serial = resolveBag(child)->serial;
  ASSERT_EQ(appendItem(resolveBag(parent), item), 0);
}

// An exception thrown while a nested bag is being freed, and declined by the filter, leaves the
// thread's chain of bags being freed as it was: later frees on the thread work as usual. The
// interrupted delete leaves its bag unreachable, so this runs in a child that skips the leak
// check on its way out.
void nestedDeleteInterrupted() {
  xcsTestSetFilterResult(kXehContinueSearch);
  Codes c;
  int32_t parent = 0, outer = 0, inner = 0, other = 0;
  zaiVXCreateBag(ZAI_OPT_NONE, &parent, &c.cc, &c.rc);
  for (int32_t* h : {&outer, &inner, &other}) zaiVXCreateBag(ZAI_OPT_GROUP_BAG, h, &c.cc, &c.rc);
  nest(outer, inner, 8001);
  nest(parent, outer, 8001);
  nest(parent, other, 8002);
  // Checks: the parent's handle, the item's nested bag twice, then the inner bag while the outer
  // one is being freed.
  xcsTestFailAfter(XcsFault::kThrow, 4);
  bool thrown = false;
  try {
    zaiVXDeleteItem(parent, 8001, 0, &c.cc, &c.rc);
  } catch (const std::runtime_error&) {
    thrown = true;
  }
  xcsTestClearFaults();
  zaiVXDeleteItem(parent, 8002, 0, &c.cc, &c.rc);
  bool deleted = c == test::kOk;
  int32_t count = -1;
  zaiVXCountItems(other, ZAI_SEL_ALL, &count, &c.cc, &c.rc);
  std::_Exit(thrown && deleted && c == test::failed(ZAI_RC_BAG_HANDLE) ? 0 : 1);
}

TEST_F(GuardTest, DeclinedExceptionInsideANestedDeleteLeavesLaterFreesWorking) {
  EXPECT_EXIT(nestedDeleteInterrupted(), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Calls, GuardTest, ::testing::ValuesIn(kGuardCases),
    [](const ::testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zai
