// Memory and lock failures at every allocation of a read: bag records and vectors, the byte
// copies of the items, the selector index, the group bags, and the handle table. Each failing run
// must end with the reason of what failed, keep the items read before it, and leave no handle and
// no byte behind (the sanitizer build finds the bytes).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bag_items.h"
#include "pcf_builder.h"
#include "test_support.h"

namespace zai::test {
namespace {

// Every structure type, lists, and groups three deep with items beside each level.
PcfBuilder everything() {
  PcfBuilder m;
  m.integer(1, 1).string(2, 850, "two").integerList(3, {1, 2, 3});
  m.stringList(4, 37, 4, {"four", "4"}).byteString(5, "five");
  m.beginGroup(6).integer(1, 61).string(2, 1208, "six-two");
  m.beginGroup(3).byteStringFilter(1, 5, "inner").integer64List(2, {1, 2});
  m.beginGroup(4).stringFilter(1, 2, 850, "deepest").integerFilter(2, 4, 9).endGroup();
  m.string(5, 850, "after the deepest").endGroup();
  m.integer64(7, 1LL << 33).endGroup();
  m.integerFilter(8, 1, 8).stringFilter(9, 3, 500, "nine").byteStringFilter(10, 6, "ten");
  m.integer64(11, -11).integer64List(12, {12, -12});
  return m;
}

struct Fixture {
  ScopedBag bag;
  int32_t handlesBefore = liveHandles();
};

std::vector<std::string> fullRead(const PcfBuilder& m) {
  ScopedBag bag;
  Codes c;
  zaiVXBufferToBag(ZAI_NO_BAG, m.size(), m.data(), bag, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  return userItems(bag);
}

// Runs the sweep of one fault and checks every failing run.
int sweep(XcsFault fault, bool sticky, Codes expected, const PcfBuilder& m,
          const std::vector<std::string>& all) {
  return sweepAllocations(
      fault, sticky, [] { return std::make_unique<Fixture>(); },
      [&](Fixture& f) {
        Codes c;
        zaiVXBufferToBag(ZAI_NO_BAG, m.size(), m.data(), f.bag, &c.cc, &c.rc);
        return c;
      },
      [&](Fixture& f, int n, Codes c) {
        EXPECT_EQ(c, expected) << "allocation " << n;
        std::vector<std::string> left = userItems(f.bag);
        ASSERT_LE(left.size(), all.size()) << "allocation " << n;
        EXPECT_EQ(left, std::vector<std::string>(all.begin(), all.begin() + left.size()))
            << "allocation " << n;
        // The bag itself and one handle per group bag nested in what was kept.
        int32_t groups = 0;
        for (const std::string& item : left) {
          groups += static_cast<int32_t>(std::count(item.begin(), item.end(), '{'));
        }
        EXPECT_EQ(liveHandles(), f.handlesBefore + groups) << "allocation " << n;
      });
}

class ReaderFaultSweep : public ::testing::Test {
 protected:
  PcfBuilder m_ = everything();
  std::vector<std::string> all_ = fullRead(m_);
};

TEST_F(ReaderFaultSweep, CommonServicesMemory) {
  EXPECT_GT(sweep(XcsFault::kMemory, false, failed(ZAI_RC_NO_STORAGE), m_, all_), 0);
  EXPECT_GT(sweep(XcsFault::kMemory, true, failed(ZAI_RC_NO_STORAGE), m_, all_), 0);
}

// One copy for each of the ten strings, byte strings and filters with data.
TEST_F(ReaderFaultSweep, ItemCopies) {
  EXPECT_EQ(sweep(XcsFault::kHeap, false, failed(ZAI_RC_NO_STORAGE), m_, all_), 10);
  EXPECT_EQ(sweep(XcsFault::kHeap, true, failed(ZAI_RC_NO_STORAGE), m_, all_), 10);
}

// The creation lock, taken to enter each group bag into the handle table.
TEST_F(ReaderFaultSweep, CreationLock) {
  EXPECT_GE(sweep(XcsFault::kLockRequest, false, failed(ZAI_RC_UNEXPECTED), m_, all_), 3);
}

// The handle table must grow to take the first group bag: a failed growth ends the read with
// 2071 and nests nothing.
TEST(ReaderFaultSweepTable, HandleTableGrowth) {
  PcfBuilder m;
  m.integer(1, 1).beginGroup(2).integer(3, 3).endGroup();
  const std::vector<std::string> all = fullRead(m);
  std::vector<std::unique_ptr<ScopedBag>> filler;
  for (;;) {
    zaiHANDLETABLE* table = processHandleTable();
    if (table != nullptr && table->lowestFree == table->capacity - 1) break;
    filler.push_back(std::make_unique<ScopedBag>());
  }
  // The fixture's bag takes the last free slot; the group bag needs a new one.
  EXPECT_GT(sweep(XcsFault::kMemory, false, failed(ZAI_RC_NO_STORAGE), m, all), 0);
  zaiHANDLETABLE* table = processHandleTable();
  EXPECT_GT(table->capacity, kInlineSlots);
}

}  // namespace
}  // namespace zai::test
