// The handle table on tables of its own: handing out and reusing slots, refused handles, growth
// past the inline slots, the table lock, and failures that must leave the table as it was.
#include "frame/handle_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/xcs/xcs_test.h"
#include "test_support.h"

namespace zai {
namespace {

using test::TraceCapture;


// Everything a store or delete may change, to tell that a failed one changed nothing.
struct TableState {
  uint32_t flags;
  int32_t capacity;
  int32_t count;
  int32_t lowestFree;
  // Compared as an address, so an array that moved counts as a change even if its contents are
  // equal.
  void** overflow;
  std::vector<void*> slots;
  // Compares the members above, the slots element by element. The table's index is an incomplete
  // type here, so its state shows only through what later stores and deletes do.
  bool operator==(const TableState&) const = default;
};

// Takes no lock, so no other thread may be changing the table meanwhile. Growth zeroes the new
// overflow slots, which makes every slot below the capacity readable, even those not yet handed
// out.
TableState stateOf(const zaiHANDLETABLE* t) {
  TableState s{t->flags, t->capacity, t->count.load(), t->lowestFree, t->overflow, {}};
  for (int32_t i = 0; i < t->capacity; i++) {
    s.slots.push_back(i < kInlineSlots ? t->slots[i].load() : t->overflow[i - kInlineSlots]);
  }
  return s;
}

void freeTable(std::atomic<zaiHANDLETABLE*>& table) { zaiFreeHandleTable(&table); }

// Gives each test a table of its own, apart from the process's table. The table lock is still
// shared: it is made by the first locked create and kept, so a test that left it held would
// disturb the ones after it.
class HandleTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running on a null table.
    ASSERT_EQ(zaiCreateHandleTable(&table_, kTableLocked), 0);
    // Drops earlier failure records, so that the counts in a test cover its own calls.
    xcsTestTakeFailureRecords();
  }
  void TearDown() override {
    xcsTestClearFaults();
    freeTable(table_);
    xcsTestTakeFailureRecords();
  }
  zaiHANDLETABLE* table() { return table_.load(); }
  // A distinct address for each record number; the table stores addresses only.
  void* record(int i) { return &records_[i]; }
  // Stores record i and returns its handle. The start value -99 is negative and odd, so it cannot
  // be mistaken for a real handle when the store fails.
  int32_t store(int i) {
    int32_t handle = -99;
    EXPECT_EQ(zaiStoreHandle(table(), record(i), &handle), 0) << "record " << i;
    return handle;
  }
  // Stores records from to to - 1. On a table without gaps, record i lands in slot i with handle 2
  // * i, so fill(1, 256) uses up the inline slots.
  void fill(int from, int to) {
    for (int i = from; i < to; i++) store(i);
  }

  std::atomic<zaiHANDLETABLE*> table_{nullptr};
  // Neighbouring records are one byte apart, and the table's hash drops the low four address bits.
  // Up to 16 of them therefore start at the same cell, which puts the collision handling to work.
  std::array<char, 1400> records_{};
};

TEST_F(HandleTableTest, NewTableHasNoRecordsAndOnlyOneIsMade) {
  zaiHANDLETABLE* t = table();
  EXPECT_EQ(t->flags, kTableLocked);
  EXPECT_EQ(t->capacity, 256);
  // Slot 0 counts as handed out, so an empty table starts at 1.
  EXPECT_EQ(t->count.load(), 1);
  EXPECT_EQ(t->lowestFree, 1);
  EXPECT_EQ(t->overflow, nullptr);
  for (int32_t i = 0; i < kInlineSlots; i++) EXPECT_EQ(t->slots[i].load(), nullptr) << i;
  // A second create finds the table and keeps it.
  EXPECT_EQ(zaiCreateHandleTable(&table_, kTableLocked), 0);
  EXPECT_EQ(table(), t);
}

TEST_F(HandleTableTest, FreedSlotsAreHandedOutAgainLowestFirst) {
  EXPECT_EQ(store(1), 2);
  EXPECT_EQ(store(2), 4);
  ASSERT_EQ(zaiDeleteHandle(table(), record(1), 1), 0);
  EXPECT_EQ(store(3), 2);  // the first freed slot again
  // Slot 2 is still in use, so after refilling slot 1 the search moves on to slot 3.
  EXPECT_EQ(store(4), 6);
  fill(5, 8);  // handles 8, 10, 12: slots 1 to 6 in use
  ASSERT_EQ(zaiDeleteHandle(table(), record(5), 1), 0);  // slot 4
  ASSERT_EQ(zaiDeleteHandle(table(), record(3), 1), 0);  // slot 1
  ASSERT_EQ(zaiDeleteHandle(table(), record(7), 1), 0);  // slot 6, the last one
  // The deletes move lowestFree from 7 to 4 and then to 1; freeing slot 6 leaves it alone, because
  // 6 is not lower.
  EXPECT_EQ(table()->lowestFree, 1);
  EXPECT_EQ(store(10), 2);
  EXPECT_EQ(table()->lowestFree, 4);  // moved up past the slots in use
  EXPECT_EQ(store(11), 8);
  EXPECT_EQ(table()->lowestFree, 6);
  EXPECT_EQ(store(12), 12);
  EXPECT_EQ(table()->lowestFree, 7);  // no empty slot below the count: the count
  EXPECT_EQ(store(13), 14);
  EXPECT_EQ(table()->count.load(), 8);  // never decreased by the deletes
}

TEST_F(HandleTableTest, LookupRefusesHandlesThatNameNoRecord) {
  fill(1, 4);  // handles 2, 4, 6; count 4
  ASSERT_EQ(zaiDeleteHandle(table(), record(2), 1), 0);
  EXPECT_EQ(zaiLookupHandle(table(), 2), record(1));
  EXPECT_EQ(zaiLookupHandle(table(), 6), record(3));
  // Odd and negative handles are refused before any slot is read; INT32_MIN is even, so its sign
  // is what stops it. Handle 0 passes those checks but finds slot 0 empty. The larger even ones,
  // from 8 (slot 4) up, fail against the count of 4.
  const int32_t refused[] = {4 /* deleted */, 3, 1, 5, 0, -1, -2, -4, 8 /* twice the count */,
                             10, 512, INT32_MAX, INT32_MAX - 1, INT32_MIN};
  for (int32_t handle : refused) EXPECT_EQ(zaiLookupHandle(table(), handle), nullptr) << handle;
  EXPECT_EQ(zaiLookupHandle(nullptr, 2), nullptr);
}

TEST_F(HandleTableTest, GrowsBy512SlotsAndKeepsEveryRecord) {
  fill(1, 256);
  EXPECT_EQ(zaiLookupHandle(table(), 510), record(255));
  EXPECT_EQ(table()->capacity, 256);
  EXPECT_EQ(table()->overflow, nullptr);
  // Slot 256 equals the capacity, so this store grows the table to 256 + 512 = 768 slots. The
  // index covers 512 slots at that point and is doubled to 1024 in the same step.
  EXPECT_EQ(store(256), 512);
  EXPECT_EQ(table()->capacity, 768);
  EXPECT_NE(table()->overflow, nullptr);
  fill(257, 768);
  EXPECT_EQ(table()->capacity, 768);
  // The index doubles again here, since 768 + 512 = 1280 is beyond its 1024 slots.
  EXPECT_EQ(store(768), 1536);  // slot 768: the second growth
  EXPECT_EQ(table()->capacity, 1280);
  for (int i = 1; i <= 768; i++) ASSERT_EQ(zaiLookupHandle(table(), 2 * i), record(i)) << i;
  // Slot 769 lies within the capacity but equals the count, and lookups stop at the count.
  EXPECT_EQ(zaiLookupHandle(table(), 1538), nullptr);
  // Reuse works across the inline slots and the overflow array alike.
  ASSERT_EQ(zaiDeleteHandle(table(), record(300), 1), 0);
  // Deleting 300 before 100 lowers lowestFree twice. The next stores then take slot 100 inline,
  // slot 300 in the overflow array, and finally slot 769 at the count.
  ASSERT_EQ(zaiDeleteHandle(table(), record(100), 1), 0);
  EXPECT_EQ(zaiLookupHandle(table(), 600), nullptr);
  EXPECT_EQ(store(1000), 200);
  EXPECT_EQ(store(1001), 600);
  EXPECT_EQ(store(1002), 1538);
}

// Against the rules written out slot by slot: stores take the lowest free slot and move it up to
// the next empty slot below the count, deletes clear the lowest slot holding the record, through
// several growths and with a record stored twice.
TEST_F(HandleTableTest, StoresAndDeletesMatchASlotBySlotModel) {
  // The vector's size plays the part of the table's count: it grows when a store goes to the end
  // and does not shrink on a delete.
  std::vector<void*> model(1, nullptr);  // slot 0 is never handed out
  int32_t lowest = 1;
  // The fixed seed and the use of raw generator output make the sequence the same on every run, so
  // a failing step number can be reproduced.
  std::mt19937 rng(8);
  auto modelStore = [&](void* r) {
    int32_t slot = lowest;
    // No gap is left below the end, so the store appends a slot.
    if (slot == static_cast<int32_t>(model.size())) model.push_back(nullptr);
    model[slot] = r;
    int32_t next = slot + 1;
    while (next < static_cast<int32_t>(model.size()) && model[next] != nullptr) next++;
    lowest = next;
    return 2 * slot;
  };
  // Scans upward from slot 1 and clears the first match. For a record stored twice that is the
  // lower slot, the one the table's hash search must also pick.
  auto modelDelete = [&](void* r) {
    for (int32_t slot = 1; slot < static_cast<int32_t>(model.size()); slot++) {
      if (model[slot] == r) {
        model[slot] = nullptr;
        lowest = std::min(lowest, slot);
        return true;
      }
    }
    return false;
  };
  for (int step = 0; step < 6000; step++) {
    int live = static_cast<int>(std::count_if(model.begin(), model.end(),
                                              [](void* r) { return r != nullptr; }));
    void* r = record(static_cast<int>(rng() % 1400));
    // Below 1300 live records about two steps in three try a store and the rest delete; at 1300
    // the step is a delete, which bounds the growth.
    if (live < 1300 && rng() % 3 != 0) {
      // A record already present is mostly skipped, but about one time in eight it is stored
      // again, so that duplicates occur. Skipped steps change neither side and need no comparison.
      if (std::find(model.begin(), model.end(), r) != model.end() && rng() % 8 != 0) continue;
      // The address is turned back into its record number, because store takes a number while the
      // model keeps addresses.
      ASSERT_EQ(store(static_cast<int>(static_cast<char*>(r) - &records_[0])), modelStore(r))
          << step;
    } else {
      bool present = modelDelete(r);
      // Records are drawn without regard to presence, so some deletes miss. Such a miss must be
      // reported and must leave the table in step with the model.
      ASSERT_EQ(zaiDeleteHandle(table(), r, 1), present ? 0 : ZAI_RC_UNEXPECTED) << step;
    }
    ASSERT_EQ(table()->lowestFree, lowest) << step;
    ASSERT_EQ(table()->count.load(), static_cast<int32_t>(model.size())) << step;
  }
  // Runs two slots past the model's end to check that lookups at and beyond the count find
  // nothing.
  for (int32_t slot = 0; slot < static_cast<int32_t>(model.size()) + 2; slot++) {
    ASSERT_EQ(zaiLookupHandle(table(), 2 * slot),
              slot < static_cast<int32_t>(model.size()) ? model[slot] : nullptr)
        << slot;
  }
  EXPECT_GE(table()->capacity, 1280);  // grew twice
  // Discards the failure records left by the deletes that missed.
  xcsTestTakeFailureRecords();
}

TEST_F(HandleTableTest, OnlyLookupsFromSlot256OnTakeTheTableLock) {
  fill(1, 257);
  test::FaultGuard faults;
  // Armed after the fill, because the stores take the lock themselves and would use up the fault.
  xcsTestFailAfter(XcsFault::kLockRequest, 1);
  EXPECT_EQ(zaiLookupHandle(table(), 510), record(255));  // no lock: the fault stays armed
  EXPECT_EQ(zaiLookupHandle(table(), 512), nullptr);      // the lock request fails
  EXPECT_TRUE(xcsTestTakeFailureRecords().empty());       // and a lookup writes no record
  EXPECT_EQ(zaiLookupHandle(table(), 512), record(256));  // the lock was not left held
}

TEST_F(HandleTableTest, TableWithoutLockFlagNeverTakesTheLock) {
  std::atomic<zaiHANDLETABLE*> unlocked{nullptr};
  test::FaultGuard faults;
  xcsTestFailAfter(XcsFault::kLockRequest, 1, true);
  xcsTestFailAfter(XcsFault::kLockCreate, 1, true);
  ASSERT_EQ(zaiCreateHandleTable(&unlocked, 0), 0);
  // Going up to slot 256 forces a growth, so the lookup and delete that follow reach the overflow
  // array, where a locked table would take the lock.
  for (int i = 1; i <= 256; i++) {
    int32_t handle = 0;
    ASSERT_EQ(zaiStoreHandle(unlocked.load(), record(i), &handle), 0);
  }
  EXPECT_EQ(zaiLookupHandle(unlocked.load(), 512), record(256));
  EXPECT_EQ(zaiDeleteHandle(unlocked.load(), record(256), 1), 0);
  EXPECT_TRUE(xcsTestTakeFailureRecords().empty());
  // TearDown frees only the fixture's table, so this one is released here.
  freeTable(unlocked);
}

TEST_F(HandleTableTest, FailedLockRequestLeavesTheTableAsItWas) {
  fill(1, 4);
  // The gap at slot 2 makes lowestFree (2) differ from the count (4), so a wrong change to either
  // would show in the comparison.
  ASSERT_EQ(zaiDeleteHandle(table(), record(2), 1), 0);
  TableState before = stateOf(table());
  test::FaultGuard faults;
  xcsTestFailAfter(XcsFault::kLockRequest, 1);
  int32_t handle = -99;
  EXPECT_EQ(zaiStoreHandle(table(), record(9), &handle), ZAI_RC_UNEXPECTED);
  EXPECT_EQ(handle, -99);
  EXPECT_EQ(stateOf(table()), before);
  std::vector<XcsFailureRecord> records = xcsTestTakeFailureRecords();
  ASSERT_EQ(records.size(), 1u);
  // Store and delete pass the same probe number to the lock step, so both failures show 3.
  EXPECT_EQ(records[0].probe, 3);
  EXPECT_EQ(records[0].messageNumber, kHandleTableFailure);
  EXPECT_TRUE(records[0].hasInserts);
  // The table widens the result as unsigned. Without the cast a negative result would be
  // sign-extended here and could not match.
  EXPECT_EQ(records[0].insert1, static_cast<uint32_t>(kXcsLockFailed));
  EXPECT_NE(records[0].sccsId.find("avxzuhd0"), std::string::npos);

  xcsTestFailAfter(XcsFault::kLockRequest, 1);
  // A delete hands back the lock service's own result instead of a reason, so the check is just
  // for non-zero.
  EXPECT_NE(zaiDeleteHandle(table(), record(1), 1), 0);
  EXPECT_EQ(stateOf(table()), before);
  records = xcsTestTakeFailureRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].probe, 3);
  EXPECT_EQ(records[0].messageNumber, kHandleTableFailure);
  EXPECT_EQ(store(9), 4);  // the lock was released after each failure
}

TEST_F(HandleTableTest, FailedGrowthLeavesTheTableAsItWas) {
  fill(1, 256);
  TableState before = stateOf(table());
  test::FaultGuard faults;
  // The first allocation of this growth is the wider index, requested before the overflow array is
  // touched, so that is the request that fails.
  xcsTestFailAfter(XcsFault::kMemory, 1);
  int32_t handle = -99;
  EXPECT_EQ(zaiStoreHandle(table(), record(256), &handle), ZAI_RC_NO_STORAGE);
  EXPECT_EQ(handle, -99);
  EXPECT_EQ(stateOf(table()), before);
  std::vector<XcsFailureRecord> records = xcsTestTakeFailureRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].probe, 1);
  EXPECT_EQ(records[0].messageNumber, kHandleTableFailure);
  EXPECT_EQ(records[0].insert1, static_cast<uint32_t>(kXcsNoMemory));
  EXPECT_EQ(store(256), 512);  // and the lock was released
}

TEST_F(HandleTableTest, DeleteOfAnAddressNotInTheTable) {
  fill(1, 3);
  TableState before = stateOf(table());
  char stranger[24] = "not a record";
  EXPECT_EQ(zaiDeleteHandle(table(), stranger, sizeof stranger), ZAI_RC_UNEXPECTED);
  EXPECT_EQ(stateOf(table()), before);
  std::vector<XcsFailureRecord> records = xcsTestTakeFailureRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].probe, 110);
  // A missing record is reported with the reason as message number and without inserts, unlike the
  // lock and memory failures.
  EXPECT_EQ(records[0].messageNumber, static_cast<uint32_t>(ZAI_RC_UNEXPECTED));
  EXPECT_FALSE(records[0].hasInserts);
  // The first area is the table record itself, the second the bytes at the address that was not
  // found.
  ASSERT_EQ(records[0].dumps.size(), 2u);
  EXPECT_EQ(records[0].dumps[0].size(), sizeof(zaiHANDLETABLE));
  EXPECT_EQ(records[0].dumps[1],
            std::vector<unsigned char>(stranger, stranger + sizeof stranger));

  // A record deleted once is not in the table any more.
  ASSERT_EQ(zaiDeleteHandle(table(), record(1), 1), 0);
  // The first delete erased the record's hash cell, so the search finds nothing although the
  // address is still valid.
  EXPECT_EQ(zaiDeleteHandle(table(), record(1), 1), ZAI_RC_UNEXPECTED);
  EXPECT_EQ(xcsTestTakeFailureRecords().size(), 1u);
}

TEST_F(HandleTableTest, MissingTableIsRefused) {
  int32_t handle = -99;
  // The handle must be initialised even for a refused call, because the store's closing trace line
  // reads it.
  EXPECT_EQ(zaiStoreHandle(nullptr, record(1), &handle), ZAI_RC_UNEXPECTED);
  EXPECT_EQ(handle, -99);
  EXPECT_EQ(zaiDeleteHandle(nullptr, record(1), 1), ZAI_RC_UNEXPECTED);
}

TEST_F(HandleTableTest, StoreWritesItsParameterLineAndExitRecord) {
  TraceCapture capture;
  int32_t handle = 1234;
  {
    test::FaultGuard faults;
    xcsTestFailAfter(XcsFault::kLockRequest, 1);
    EXPECT_EQ(zaiStoreHandle(table(), record(1), &handle), ZAI_RC_UNEXPECTED);
  }
  EXPECT_EQ(zaiStoreHandle(table(), record(2), &handle), 0);
  char failed[64];
  char stored[64];
  // The parameter line is written at the end of the store from the caller's handle. A failed store
  // leaves that alone, so 1234 appears; the successful one shows its new handle, 2.
  std::snprintf(failed, sizeof failed, "Index(1234) Handle(%p)", record(1));
  std::snprintf(stored, sizeof stored, "Index(2) Handle(%p)", record(2));
  std::vector<std::string> lines;
  std::vector<int32_t> exits;
  for (const XcsTraceRecord& r : capture.take()) {
    // Component 33 and function 87 are those of kHandleTableStore; records of other functions in
    // the capture are passed over.
    if (r.component != 33 || r.function != 87) continue;
    if (r.kind == XcsTraceRecord::Kind::kParms) {
      EXPECT_EQ(r.parmKind, 2);
      lines.push_back(r.text);
    }
    if (r.kind == XcsTraceRecord::Kind::kExit) exits.push_back(r.reason);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{failed, stored}));
  EXPECT_EQ(exits, (std::vector<int32_t>{ZAI_RC_UNEXPECTED, 0}));
  xcsTestTakeFailureRecords();
}

// The common services' results that are expected and get no failure record; the reason is the
// same either way.
struct QuietCase {
  uint32_t result;
  bool quiet;
};

class HandleTableQuietTest : public HandleTableTest,
                             public ::testing::WithParamInterface<QuietCase> {};

// Injects the same result at four places: the lock request and the growth in a store, then the
// allocation and the lock request in a create. The result may decide only whether a failure record
// is written.
TEST_P(HandleTableQuietTest, FailureRecordOnlyForResultsThatAreNotQuiet) {
  const QuietCase& q = GetParam();
  const int32_t result = static_cast<int32_t>(q.result);
  const size_t expected = q.quiet ? 0 : 1;
  test::FaultGuard faults;
  int32_t handle = -99;

  xcsTestFailAfter(XcsFault::kLockRequest, 1, false, result);
  EXPECT_EQ(zaiStoreHandle(table(), record(1), &handle), ZAI_RC_UNEXPECTED);
  std::vector<XcsFailureRecord> records = xcsTestTakeFailureRecords();
  ASSERT_EQ(records.size(), expected);
  if (!q.quiet) {
    EXPECT_EQ(records[0].insert1, q.result);
  }

  // The refused store took no slot, so this fill still starts at slot 1 and leaves the next store
  // in need of growth.
  fill(1, 256);
  xcsTestFailAfter(XcsFault::kMemory, 1, false, result);
  EXPECT_EQ(zaiStoreHandle(table(), record(256), &handle), ZAI_RC_NO_STORAGE);
  EXPECT_EQ(xcsTestTakeFailureRecords().size(), expected);

  std::atomic<zaiHANDLETABLE*> other{nullptr};
  xcsTestFailAfter(XcsFault::kMemory, 1, false, result);
  EXPECT_EQ(zaiCreateHandleTable(&other, kTableLocked), ZAI_RC_NO_STORAGE);
  EXPECT_EQ(other.load(), nullptr);
  EXPECT_EQ(xcsTestTakeFailureRecords().size(), expected);
  // The create before this failed while holding the table lock and had to release it on its way
  // out.
  xcsTestFailAfter(XcsFault::kLockRequest, 1, false, result);
  EXPECT_EQ(zaiCreateHandleTable(&other, kTableLocked), ZAI_RC_UNEXPECTED);
  EXPECT_EQ(other.load(), nullptr);
  EXPECT_EQ(xcsTestTakeFailureRecords().size(), expected);
  // None of the failed stores wrote the handle; fill uses a variable of its own.
  EXPECT_EQ(handle, -99);
}

// The last two values lie one above a quiet result, which shows that results are matched exactly
// and not by range.
INSTANTIATE_TEST_SUITE_P(Results, HandleTableQuietTest,
                         ::testing::Values(QuietCase{0x40406109u, true},
                                           QuietCase{0x40406110u, true},
                                           QuietCase{0x20800817u, true},
                                           QuietCase{0x20800836u, true},
                                           QuietCase{0x20800893u, true},
                                           QuietCase{static_cast<uint32_t>(kXcsLockFailed), false},
                                           QuietCase{0x40406111u, false},
                                           QuietCase{0x20800818u, false}));

TEST_F(HandleTableTest, FailedCreateMakesNoTableAndReleasesTheLock) {
  std::atomic<zaiHANDLETABLE*> other{nullptr};
  {
    test::FaultGuard faults;
    xcsTestFailAfter(XcsFault::kMemory, 1);
    EXPECT_EQ(zaiCreateHandleTable(&other, kTableLocked), ZAI_RC_NO_STORAGE);
  }
  EXPECT_EQ(other.load(), nullptr);
  std::vector<XcsFailureRecord> records = xcsTestTakeFailureRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].probe, 1);
  EXPECT_EQ(records[0].messageNumber, kHandleTableFailure);
  EXPECT_EQ(records[0].insert1, static_cast<uint32_t>(kXcsNoMemory));
  {
    test::FaultGuard faults;
    xcsTestFailAfter(XcsFault::kLockRequest, 1);
    EXPECT_EQ(zaiCreateHandleTable(&other, kTableLocked), ZAI_RC_UNEXPECTED);
  }
  EXPECT_EQ(other.load(), nullptr);
  records = xcsTestTakeFailureRecords();
  ASSERT_EQ(records.size(), 1u);
  // A create reports a failed lock request as probe 20, where a store or delete reports 3.
  EXPECT_EQ(records[0].probe, 20);
  EXPECT_EQ(records[0].messageNumber, kHandleTableFailure);
  // The lock was released after the memory failure: a request now does not find it held.
  EXPECT_EQ(zaiCreateHandleTable(&other, kTableLocked), 0);
  EXPECT_NE(other.load(), nullptr);
  freeTable(other);
}

}  // namespace
}  // namespace zai
