// The first bags of a process: the handles they get, the growth of the handle table, and the
// creation of the table and its locks failing. Each scenario runs in a new process of its own,
// started afresh from this executable, so that no bag, table or lock exists when it begins,
// however the tests are run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "bag/bag_handles.h"
#include "frame/handle_table.h"
#include "platform/xcs/xcs_test.h"
#include "test_support.h"

namespace zai {
namespace {

using test::Codes;
using test::failed;
using test::kOk;
using test::liveHandles;

constexpr int32_t kUntouched = 12345;

// Runs scenario in a new process and passes when its expectations hold there. The process ends
// through exit, so the leak checker of the address-sanitizer build looks at it as well.
void inFreshProcess(void (*scenario)()) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        EXPECT_EQ(processHandleTable(), nullptr) << "a bag was made before the scenario";
        scenario();
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

Codes createBag(int32_t* handle) {
  Codes c;
  zaiVXCreateBag(ZAI_OPT_NONE, handle, &c.cc, &c.rc);
  return c;
}

int32_t newBag() {
  int32_t handle = kUntouched;
  EXPECT_EQ(createBag(&handle), kOk);
  return handle;
}

void deleteBag(int32_t handle) {
  Codes c;
  zaiVXDeleteBag(&handle, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk) << "deleting " << handle;
}

Codes countItems(int32_t handle) {
  int32_t count = -1;
  Codes c;
  zaiVXCountItems(handle, ZAI_SEL_ALL, &count, &c.cc, &c.rc);
  return c;
}

TEST(FreshProcessTest, FirstBagsTakeTheLowestHandlesAndTheTableGrows) {
  inFreshProcess([] {
    int32_t first = newBag();
    EXPECT_EQ(first, 2);
    int32_t second = newBag();
    EXPECT_EQ(second, 4);
    deleteBag(first);
    int32_t third = newBag();
    EXPECT_EQ(third, 2);
    int32_t fourth = newBag();
    EXPECT_EQ(fourth, 6);
    for (int32_t h : {second, third, fourth}) deleteBag(h);
    EXPECT_EQ(liveHandles(), 0);

    std::vector<int32_t> bags;
    for (int32_t i = 1; i <= 255; i++) {
      bags.push_back(newBag());
      EXPECT_EQ(bags.back(), 2 * i);
    }
    EXPECT_EQ(processHandleTable()->capacity, 256);
    bags.push_back(newBag());
    EXPECT_EQ(bags.back(), 512);
    EXPECT_EQ(processHandleTable()->capacity, 768);
    EXPECT_EQ(countItems(512), kOk);

    // Slots from 256 on are read under the table lock; those below it without.
    {
      test::FaultGuard faults;
      xcsTestTakeFailureRecords();
      xcsTestFailAfter(XcsFault::kLockRequest, 1);
      EXPECT_EQ(countItems(510), kOk);
      EXPECT_EQ(countItems(512), failed(ZAI_RC_BAG_HANDLE));
      EXPECT_TRUE(xcsTestTakeFailureRecords().empty());  // a lookup writes no records
    }
    EXPECT_EQ(countItems(512), kOk);
    for (int32_t h : bags) deleteBag(h);
    EXPECT_EQ(liveHandles(), 0);
    EXPECT_EQ(countItems(512), failed(ZAI_RC_BAG_HANDLE));
  });
}

// Sweeps the first create of the process with the n-th call of a service failing, n = 1, 2, ...
// until it succeeds; check sees each failure. Returns the number of failures.
template <typename Check>
int sweepFirstCreate(XcsFault fault, Check check) {
  for (int n = 1; n <= 100; n++) {
    int32_t handle = kUntouched;
    Codes c;
    {
      test::FaultGuard faults;
      xcsTestFailAfter(fault, n);
      c = createBag(&handle);
    }
    if (c == kOk) {
      EXPECT_EQ(handle, 2);  // failed attempts took no slot
      deleteBag(handle);
      return n - 1;
    }
    EXPECT_EQ(handle, kUntouched) << "call " << n;
    EXPECT_EQ(liveHandles(), 0) << "call " << n;
    check(n, c, xcsTestTakeFailureRecords());
  }
  ADD_FAILURE() << "the first create never succeeded";
  return 100;
}

TEST(FreshProcessTest, FirstCreateWhenTheLocksCannotBeMade) {
  inFreshProcess([] {
    int failures = sweepFirstCreate(
        XcsFault::kLockCreate, [](int n, Codes c, std::vector<XcsFailureRecord> records) {
          // The creation lock first, then the table lock.
          EXPECT_EQ(c, failed(ZAI_RC_RESOURCE)) << n;
          EXPECT_EQ(processHandleTable(), nullptr) << n;
          ASSERT_EQ(records.size(), 1u) << n;
          EXPECT_EQ(records[0].probe, 10);
          EXPECT_EQ(records[0].messageNumber, kHandleTableFailure);
          EXPECT_EQ(records[0].insert1, static_cast<uint32_t>(kXcsLockFailed));
        });
    EXPECT_EQ(failures, 2);
  });
}

TEST(FreshProcessTest, FirstCreateWhenTheTableCannotBeObtained) {
  inFreshProcess([] {
    int tableFailures = 0;
    int failures =
        sweepFirstCreate(XcsFault::kMemory, [&](int n, Codes c, std::vector<XcsFailureRecord> r) {
          EXPECT_EQ(c, failed(ZAI_RC_NO_STORAGE)) << n;
          EXPECT_EQ(processHandleTable(), nullptr) << n;
          for (const XcsFailureRecord& record : r) {
            EXPECT_EQ(record.probe, 1);
            EXPECT_EQ(record.messageNumber, kHandleTableFailure);
            tableFailures++;
          }
        });
    EXPECT_GE(failures, 4);  // the bag record, the vector's block and record, the table
    EXPECT_EQ(tableFailures, 1);  // the bag's own allocations write no record
  });
}

TEST(FreshProcessTest, FirstCreateWhenALockRequestFails) {
  inFreshProcess([] {
    std::vector<bool> tables;
    int failures = sweepFirstCreate(
        XcsFault::kLockRequest, [&](int n, Codes c, std::vector<XcsFailureRecord> records) {
          EXPECT_EQ(c, failed(ZAI_RC_UNEXPECTED)) << n;
          EXPECT_EQ(records.size(), 1u) << n;
          tables.push_back(processHandleTable() != nullptr);
        });
    // The creation lock, the table lock to make the table, the table lock to store: only the
    // last of them finds the table made.
    EXPECT_EQ(failures, 3);
    EXPECT_EQ(tables, (std::vector<bool>{false, false, true}));
  });
}

}  // namespace
}  // namespace zai
