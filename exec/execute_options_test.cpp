// The options of an execute: the wait interval an options bag gives, what else it may hold, and
// the command's expiry from the interval.
#include "exec/execute_options.h"

#include <gtest/gtest.h>

#include <vector>

#include "bag/bag_handles.h"
#include "exec/execute.h"
#include "test_support.h"
#include "zai.h"

namespace zai::test {
namespace {

struct OptionsCase {
  const char* what;
  std::vector<int32_t> waitItems;  // 32-bit items 1075
  bool stringWait;                 // 1075 as a string item
  bool otherItem;                  // a user item 1000
  int32_t wait;                    // expected wait interval
  int32_t reason;                  // expected reason (0: success)
};

TEST(ExecuteOptions, WaitIntervalAndWhatTheBagMayHold) {
  const OptionsCase cases[] = {
      {"no user items", {}, false, false, 30000, 0},
      {"600", {600}, false, false, 600, 0},
      {"-1", {-1}, false, false, -1, 0},
      {"1075 and another item", {600}, false, true, 600, ZAI_RC_OPTIONS},
      {"only another item", {}, false, true, 30000, ZAI_RC_OPTIONS},
      {"1075 twice", {600, 700}, false, false, 30000, ZAI_RC_WAIT_INTERVAL},
      {"1075 a string", {}, true, false, 30000, ZAI_RC_WAIT_INTERVAL},
  };
  for (const OptionsCase& k : cases) {
    SCOPED_TRACE(k.what);
    ScopedBag bag;
    Codes c;
    for (int32_t w : k.waitItems) zaiVXAddInteger(bag, ZAI_SEL_WAIT_INTERVAL, w, &c.cc, &c.rc);
    if (k.stringWait) zaiVXAddString(bag, ZAI_SEL_WAIT_INTERVAL, -1, "600", &c.cc, &c.rc);
    if (k.otherItem) zaiVXAddInteger(bag, 1000, 1, &c.cc, &c.rc);
    zai::Codes codes;
    int32_t wait = -99;
    zaiProcessExecuteOptionsBag(resolveBag(bag), &wait, codes);
    EXPECT_EQ(codes.rc, k.reason);
    EXPECT_EQ(codes.cc, k.reason == 0 ? ZAI_CC_OK : ZAI_CC_FAILED);
    if (k.reason != ZAI_RC_WAIT_INTERVAL) {
      EXPECT_EQ(wait, k.wait);
    }
  }
  zai::Codes codes;
  int32_t wait = -99;
  zaiProcessExecuteOptionsBag(nullptr, &wait, codes);
  EXPECT_TRUE(codes.ok());
  EXPECT_EQ(wait, 30000);
}

TEST(ExecuteExpiryRule, TruncatesTowardZeroAndIsAtLeastOne) {
  EXPECT_EQ(commandExpiry(0), 1);
  EXPECT_EQ(commandExpiry(199), 1);
  EXPECT_EQ(commandExpiry(-250), 1);
  EXPECT_EQ(commandExpiry(INT32_MAX), INT32_MAX / 100);
  EXPECT_EQ(commandExpiry(INT32_MIN), 1);
}

}  // namespace
}  // namespace zai::test
