// The item vector: layout, growth, removal, and what a damaged record or a bad index gives.
#include "bag/vector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bag/bag.h"
#include "platform/xcs/xcs_test.h"
#include "test_support.h"

namespace zai {
namespace {

// The elements of a vector of fixed-size texts, in slot order.
std::vector<std::string> texts(const zaiVECTOR* v) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < v->count; i++) {
    // Elements carry no terminating null, so the length has to come from elementSize.
    out.emplace_back(static_cast<const char*>(vectorAt(v, i)),
                     static_cast<size_t>(v->elementSize));
  }
  return out;
}

// The record and its slot block, byte for byte.
std::vector<unsigned char> snapshot(const zaiVECTOR* v) {
  // Eight bytes per slot address plus one stride per area. Unused areas and the addresses
  // themselves are included, so a stray write or a move to another block shows up in a comparison.
  size_t blockSize = static_cast<size_t>(v->capacity) * (static_cast<size_t>(v->stride) + 8);
  std::vector<unsigned char> bytes(sizeof(zaiVECTOR) + blockSize);
  std::memcpy(bytes.data(), v, sizeof(zaiVECTOR));
  std::memcpy(bytes.data() + sizeof(zaiVECTOR), v->slots, blockSize);
  return bytes;
}

// Owns the vector in v_ and destroys it after each test, expecting success. A test that damages
// the record must therefore repair it before it ends. Failure records are drained before and
// after, so that one test's records are not counted in another.
class VectorTest : public ::testing::Test {
 protected:
  void SetUp() override { xcsTestTakeFailureRecords(); }
  void TearDown() override {
    // Faults are cleared before the destroy, so that none left armed can disturb the cleanup.
    xcsTestClearFaults();
    if (v_ != nullptr) {
      EXPECT_EQ(zaiVectorDestroy(v_), kVectorOk);
    }
    xcsTestTakeFailureRecords();
  }
  // A vector of 6-byte elements (stride 8) holding the given texts.
  void make(int32_t capacity, std::initializer_list<const char*> elements) {
    // Each text must supply at least 6 bytes, because an add reads that many whatever the text's
    // length.
    ASSERT_EQ(zaiVectorCreate(capacity, 6, &v_), kVectorOk);
    for (const char* e : elements) ASSERT_EQ(zaiVectorAdd(v_, e), kVectorOk);
  }
  zaiVECTOR* v_ = nullptr;
};

struct StrideCase {
  int32_t elementSize;
  int32_t stride;
};

class VectorStrideTest : public VectorTest, public ::testing::WithParamInterface<StrideCase> {};

TEST_P(VectorStrideTest, NewVectorLayout) {
  const StrideCase& c = GetParam();
  ASSERT_EQ(zaiVectorCreate(5, c.elementSize, &v_), kVectorOk);
  EXPECT_EQ(std::string(v_->eyeCatcher, 4), "ZVEC");
  EXPECT_EQ(v_->length, 32);
  EXPECT_EQ(v_->capacity, 5);
  EXPECT_EQ(v_->count, 0);
  EXPECT_EQ(v_->elementSize, c.elementSize);
  EXPECT_EQ(v_->stride, c.stride);
  // Five addresses, then five areas of one stride each.
  auto* areas = reinterpret_cast<char*>(v_->slots + 5);
  // Ties each table entry to its area: with stride 8, slot 2 must lie 16 bytes after the first
  // area.
  for (int32_t i = 0; i < 5; i++) EXPECT_EQ(vectorAt(v_, i), areas + i * c.stride) << i;
}

// The sizes sit on both sides of the rounding steps: 3 and 4 give 4, 5 and 8 give 8, 9 gives 12.
// The zaiPROPERTY case expects its size back unchanged, which holds only while that size is a
// multiple of 4.
INSTANTIATE_TEST_SUITE_P(Sizes, VectorStrideTest,
                         ::testing::Values(StrideCase{1, 4}, StrideCase{3, 4}, StrideCase{4, 4},
                                           StrideCase{5, 8}, StrideCase{8, 8}, StrideCase{9, 12},
                                           StrideCase{13, 16},
                                           StrideCase{static_cast<int32_t>(sizeof(zaiPROPERTY)),
                                                      static_cast<int32_t>(sizeof(zaiPROPERTY))}));

TEST_F(VectorTest, AddCopiesInAndDoublesTheCapacityWhenFull) {
  // Two adds fill the vector without growing it, since growth waits for an add that finds count
  // equal to capacity.
  make(2, {"first.", "second"});
  EXPECT_EQ(v_->capacity, 2);
  ASSERT_EQ(zaiVectorAdd(v_, "third."), kVectorOk);
  EXPECT_EQ(v_->capacity, 4);
  ASSERT_EQ(zaiVectorAdd(v_, "fourth"), kVectorOk);
  // The fifth add finds 4 of 4 slots in use and doubles the capacity a second time.
  ASSERT_EQ(zaiVectorAdd(v_, "fifth."), kVectorOk);
  EXPECT_EQ(v_->capacity, 8);
  EXPECT_EQ(v_->count, 5);
  EXPECT_EQ(texts(v_),
            (std::vector<std::string>{"first.", "second", "third.", "fourth", "fifth."}));
  // After growth the areas start behind a table of eight. Addresses carried over from the smaller
  // block would fail here, even if the texts still read correctly.
  auto* areas = reinterpret_cast<char*>(v_->slots + 8);
  for (int32_t i = 0; i < 8; i++) EXPECT_EQ(vectorAt(v_, i), areas + i * 8) << i;
}

TEST_F(VectorTest, RemoveAtMovesLaterElementsForward) {
  // Five adds into capacity 4 grow the vector to 8, the capacity still expected at the end.
  make(4, {"a-----", "b-----", "c-----", "d-----", "e-----"});
  EXPECT_EQ(zaiVectorRemoveAt(v_, 2), kVectorOk);
  EXPECT_EQ(texts(v_), (std::vector<std::string>{"a-----", "b-----", "d-----", "e-----"}));
  EXPECT_EQ(zaiVectorRemoveAt(v_, 0), kVectorOk);
  // By now b, d and e remain, so index 2 is e and no bytes have to move.
  EXPECT_EQ(zaiVectorRemoveAt(v_, 2), kVectorOk);  // the last one
  EXPECT_EQ(texts(v_), (std::vector<std::string>{"b-----", "d-----"}));
  EXPECT_EQ(v_->capacity, 8);  // removal never shrinks
  EXPECT_TRUE(xcsTestTakeFailureRecords().empty());
}

TEST_F(VectorTest, BadIndexIsReportedAndNothingRemoved) {
  make(4, {"a-----", "b-----", "c-----"});
  const std::vector<unsigned char> before = snapshot(v_);
  // Index 3 equals the count but still lies within the capacity of 4, so this proves the bound is
  // the count. Index 4 is the first one past the table.
  for (int32_t index : {-1, 3, 4, 100, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(zaiVectorRemoveAt(v_, index), kVectorBadIndex) << index;
    EXPECT_EQ(snapshot(v_), before);
    // Taking the records also empties them, so each pass must find exactly one.
    std::vector<XcsFailureRecord> records = xcsTestTakeFailureRecords();
    ASSERT_EQ(records.size(), 1u) << index;
    EXPECT_EQ(records[0].component, 25);
    EXPECT_EQ(records[0].function, 120);
    EXPECT_EQ(records[0].probe, 0);
    EXPECT_EQ(records[0].messageNumber, static_cast<uint32_t>(kVectorBadIndex));
    // The index travels as an unsigned 32-bit value: -1 is recorded as 4294967295.
    EXPECT_EQ(records[0].insert1, static_cast<uint32_t>(index));
    ASSERT_EQ(records[0].dumpLabels, std::vector<std::string>{"Invalid index"});
    // The first 32 bytes of the snapshot are the record itself; the dump covers that and not the
    // slot block.
    EXPECT_EQ(records[0].dumps[0], std::vector<unsigned char>(before.begin(), before.begin() + 32));
  }
}

// One call on a vector whose eye-catcher is damaged: its function number.
struct DamagedCase {
  const char* name;
  int32_t function;
  // A plain function pointer suffices because the lambdas capture nothing. Each one supplies its
  // own extra arguments, giving calls with different parameters one signature.
  int32_t (*call)(zaiVECTOR*);
};

class DamagedVectorTest : public VectorTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedVectorTest, IsReportedAndNeverChanged) {
  make(2, {"a-----", "b-----"});  // full: an add would grow it
  v_->eyeCatcher[3] = 'X';
  // Taken after the damage, so the comparison expects the altered eye-catcher to stay as well.
  const std::vector<unsigned char> before = snapshot(v_);
  EXPECT_EQ(GetParam().call(v_), kVectorDamaged);
  EXPECT_EQ(snapshot(v_), before);
  std::vector<XcsFailureRecord> records = xcsTestTakeFailureRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].component, 25);
  EXPECT_EQ(records[0].function, GetParam().function);
  EXPECT_EQ(records[0].probe, 0);
  EXPECT_EQ(records[0].messageNumber, static_cast<uint32_t>(kVectorDamaged));
  ASSERT_EQ(records[0].dumpLabels, std::vector<std::string>{"Invalid zaiVECTOR"});
  EXPECT_NE(records[0].sccsId.find("avxzaiv0"), std::string::npos);
  EXPECT_GT(records[0].line, 0);
  EXPECT_EQ(records[0].dumps[0], std::vector<unsigned char>(before.begin(), before.begin() + 32));
  // Restores the eye-catcher, without which the destroy in TearDown would be refused.
  v_->eyeCatcher[3] = 'C';
}

// RemoveAtBadIndex passes 9 for a vector of two elements and still expects kVectorDamaged, which
// fixes the order of the checks: eye-catcher first, then index. The Destroy case must free
// nothing, as the test reads the vector again afterwards.
INSTANTIATE_TEST_SUITE_P(
    Calls, DamagedVectorTest,
    ::testing::Values(
        DamagedCase{"Add", 119, [](zaiVECTOR* v) { return zaiVectorAdd(v, "c-----"); }},
        DamagedCase{"RemoveAt", 120, [](zaiVECTOR* v) { return zaiVectorRemoveAt(v, 0); }},
        DamagedCase{"RemoveAtBadIndex", 120, [](zaiVECTOR* v) { return zaiVectorRemoveAt(v, 9); }},
        DamagedCase{"Destroy", 118, [](zaiVECTOR* v) { return zaiVectorDestroy(v); }}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

// Each call reports the null vector with a record of its own, hence three.
TEST_F(VectorTest, NullVectorIsDamaged) {
  EXPECT_EQ(zaiVectorAdd(nullptr, "x"), kVectorDamaged);
  EXPECT_EQ(zaiVectorRemoveAt(nullptr, 0), kVectorDamaged);
  EXPECT_EQ(zaiVectorDestroy(nullptr), kVectorDamaged);
  EXPECT_EQ(xcsTestTakeFailureRecords().size(), 3u);
}

TEST_F(VectorTest, CreateWithoutMemoryHandsOutNothing) {
  for (int n : {1, 2}) {  // the slot block, then the record (the block is then released)
    test::FaultGuard faults;
    xcsTestFailAfter(XcsFault::kMemory, n);
    // A recognisable address that is never dereferenced. Finding it unchanged shows that create
    // stores through its out parameter only on success.
    zaiVECTOR* v = reinterpret_cast<zaiVECTOR*>(0x1234);
    EXPECT_EQ(zaiVectorCreate(40, 24, &v), kVectorNoMemory) << n;
    EXPECT_EQ(v, reinterpret_cast<zaiVECTOR*>(0x1234));
  }
}

TEST_F(VectorTest, GrowthWithoutMemoryAddsNothing) {
  make(2, {"a-----", "b-----"});
  const std::vector<unsigned char> before = snapshot(v_);
  {
    test::FaultGuard faults;
    xcsTestFailAfter(XcsFault::kMemory, 1);
    EXPECT_EQ(zaiVectorAdd(v_, "c-----"), kVectorNoMemory);
  }
  // Equal snapshots mean that count, capacity, slot addresses and elements all survived the
  // refused growth.
  EXPECT_EQ(snapshot(v_), before);
  // The same add now succeeds, so the failed attempt left the vector usable.
  EXPECT_EQ(zaiVectorAdd(v_, "c-----"), kVectorOk);
  EXPECT_EQ(texts(v_), (std::vector<std::string>{"a-----", "b-----", "c-----"}));
}

// Whether a memory fault armed for the next allocation is still armed: it is spent by the first
// allocation made after it was set.
bool allocationFaultStillArmed() {
  // The probe spends the fault if it is still armed, so a caller must arm it again before the next
  // check. An allocation that succeeds is released at once.
  void* p = nullptr;
  if (xcsGetMemFn(0, 25, 0, 8, 0, &p) != 0) return true;
  xcsFreeMemFn(0, 25, 0, p);
  return false;
}

TEST_F(VectorTest, RefusesToGrowPast16777216ElementsWithoutAllocating) {
  // A full record whose slots are never reached: the check comes before any allocation.
  zaiVECTOR full{{'Z', 'V', 'E', 'C'}, 32, kVectorMaxElements, kVectorMaxElements, 4, 4, nullptr};
  test::FaultGuard faults;
  xcsTestFailAfter(XcsFault::kMemory, 1);
  EXPECT_EQ(zaiVectorAdd(&full, "four"), kVectorNoMemory);
  EXPECT_EQ(full.count, kVectorMaxElements);
  EXPECT_TRUE(allocationFaultStillArmed());
  // One element above half the limit, 8388609, would double to 16777218 and must be refused before
  // any allocation.
  full.capacity = full.count = kVectorMaxElements / 2 + 1;
  xcsTestFailAfter(XcsFault::kMemory, 1);
  EXPECT_EQ(zaiVectorAdd(&full, "four"), kVectorNoMemory);
  EXPECT_TRUE(allocationFaultStillArmed());
  // Half the limit may still double to the limit: the add asks for the block (and is refused
  // it here, so that nothing that large is obtained).
  full.capacity = full.count = kVectorMaxElements / 2;
  // The refused allocation also ends the add before it could copy from the null slots.
  xcsTestFailAfter(XcsFault::kMemory, 1);
  EXPECT_EQ(zaiVectorAdd(&full, "four"), kVectorNoMemory);
  EXPECT_FALSE(allocationFaultStillArmed());
  EXPECT_EQ(full.capacity, kVectorMaxElements / 2);

  zaiVECTOR* v = nullptr;
  // One above the limit, zero and a negative value are turned away by create's range check, with
  // the fault still armed and v still null.
  for (int32_t space : {kVectorMaxElements + 1, 0, -1}) {
    xcsTestFailAfter(XcsFault::kMemory, 1);
    EXPECT_EQ(zaiVectorCreate(space, 4, &v), kVectorNoMemory) << space;
    EXPECT_TRUE(allocationFaultStillArmed()) << space;
  }
  EXPECT_EQ(v, nullptr);
}

TEST_F(VectorTest, WritesItsParameterLines) {
  // Capturing starts before make, so the lines of the create and the add are included.
  test::TraceCapture capture;
  make(1, {"a-----"});
  EXPECT_EQ(zaiVectorRemoveAt(v_, 0), kVectorOk);
  char add[64];
  char remove[64];
  // Formatted only now because the record's address is known only after the create. The text stops
  // before the element's address, which the test does not hold.
  std::snprintf(add, sizeof add, "pVector:%.8lX, pElement:", reinterpret_cast<unsigned long>(v_));
  std::snprintf(remove, sizeof remove, "pVector:%.8lX, index:0",
                reinterpret_cast<unsigned long>(v_));
  std::vector<std::string> lines;
  for (const XcsTraceRecord& r : capture.take()) {
    if (r.kind == XcsTraceRecord::Kind::kParms) lines.push_back(r.text);
  }
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "InitialSpace:1, ElementSize:6");
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(lines[1].rfind(add, 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], remove);
}

}  // namespace
}  // namespace zai
