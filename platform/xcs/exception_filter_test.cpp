// Tests of the exception filter: the record it writes for each kind of exception, and the result
// it gives.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/xcs/xcs_test.h"

namespace {

// A captureless lambda converts to the plain function pointer taken here. The returned
// exception_ptr keeps the exception alive after the handler ends; a thrower that returns normally
// gives null.
std::exception_ptr caught(void (*thrower)()) {
  try {
    thrower();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

class ExceptionFilterTest : public testing::Test {
 protected:
  // Records sit in one store for the whole process, and taking them empties it, so the counts
  // below start from zero.
  void SetUp() override { xcsTestTakeFailureRecords(); }
  // The filter result is process-wide too; restoring it here covers a test that stops at a failed
  // ASSERT.
  void TearDown() override { xcsTestSetFilterResult(kXehExecuteHandler); }
};

TEST_F(ExceptionFilterTest, RecordsWhatEscaped) {
  struct {
    std::exception_ptr exception;
    std::string text;
  } const cases[] = {
      {caught([] { throw std::runtime_error("boom"); }), "boom"},
      {caught([] { throw 42; }), "exception of unknown type"},
      {nullptr, "no exception"},
  };
  for (const auto& c : cases) {
    xehEXCEPTIONINFO info{c.exception, 25, 93};
    EXPECT_EQ(xehExceptionHandler(&info, nullptr), kXehExecuteHandler);
    // Taking inside the loop leaves the store empty for the next case, so the expected size stays
    // 1.
    auto records = xcsTestTakeFailureRecords();
    ASSERT_EQ(records.size(), 1u) << c.text;
    EXPECT_EQ(records[0].component, 25);
    EXPECT_EQ(records[0].function, 93);
    ASSERT_EQ(records[0].dumpLabels, std::vector<std::string>{"exception"});
    EXPECT_EQ(std::string(records[0].dumps[0].begin(), records[0].dumps[0].end()), c.text);
  }
}

TEST_F(ExceptionFilterTest, GivesTheResultSet) {
  xehEXCEPTIONINFO info{caught([] { throw std::logic_error("x"); }), 1, 2};
  xcsTestSetFilterResult(kXehContinueSearch);
  EXPECT_EQ(xehExceptionHandler(&info, nullptr), kXehContinueSearch);
  xcsTestSetFilterResult(kXehExecuteHandler);
  EXPECT_EQ(xehExceptionHandler(&info, nullptr), kXehExecuteHandler);
  // Both calls left a record: the result set steers only the return value, not the recording.
  EXPECT_EQ(xcsTestTakeFailureRecords().size(), 2u);
}

}  // namespace
