// The writer when memory runs out, and its failure records for items it cannot carry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pcf/writer.h"
#include "writer_test_util.h"

namespace zai::test {
namespace {

// A list-form bag of 45 items holding a group of 45 items: both passes need obtained control
// areas, the group's twice (sizing and writing).
struct BigBag {
  BigBag() {
    for (int32_t i = 0; i < 44; i++) addInt(bag, 10 + i / 2, i);
    int32_t group = nestNew(bag, 100);
    for (int32_t i = 0; i < 45; i++) addString(group, 200 + i / 3, std::string(100, static_cast<char>('a' + i % 26)), 850);
  }
  ScopedBag bag{ZAI_OPT_LIST_FORM};
};

TEST(PcfWriterFaults, EveryAllocationOfBagToBuffer) {
  const int32_t needed = toBuffer(BigBag().bag, 0).dataLength;
  for (bool sticky : {false, true}) {
    std::vector<unsigned char> buffer(static_cast<size_t>(needed) + 16, kFill);
    int failures = sweepAllocations(
        XcsFault::kMemory, sticky, [] { return std::make_unique<BigBag>(); },
        [&](BigBag& b) {
          Codes c;
          int32_t dataLength = -1;
          zaiVXBagToBuffer(ZAI_NO_BAG, b.bag, needed, buffer.data(), &dataLength, &c.cc, &c.rc);
          if (c == kOk) {
            EXPECT_EQ(dataLength, needed);
          }
          EXPECT_LE(dataLength, needed);
          return c;
        },
        [&](BigBag&, int n, Codes codes) {
          EXPECT_EQ(codes, failed(ZAI_RC_NO_STORAGE)) << "allocation " << n;
        });
    EXPECT_EQ(failures, 3) << "sticky " << sticky;
    EXPECT_EQ(buffer[static_cast<size_t>(needed)], kFill) << "nothing past the length";
  }
}

TEST(PcfWriterFaults, EveryAllocationOfTheObtainedBuffer) {
  for (bool sticky : {false, true}) {
    int failures = sweepAllocations(
        XcsFault::kMemory, sticky, [] { return std::make_unique<BigBag>(); },
        [&](BigBag& b) {
          void* buffer = reinterpret_cast<void*>(8);
          int32_t length = 0;
          zai::Codes c;
          zaiBagToPCFInVXAIBuffer(record(b.bag), 0, &buffer, &length, nullptr, nullptr, c);
          if (c.ok()) {
            EXPECT_NE(buffer, nullptr);
            zaiFreeVXAIBuffer(&buffer);
          } else {
            EXPECT_EQ(buffer, nullptr) << "no buffer handed back";
          }
          return Codes{c.cc, c.rc};
        },
        [&](BigBag&, int n, Codes codes) {
          EXPECT_EQ(codes, failed(ZAI_RC_NO_STORAGE)) << "allocation " << n;
        });
    // First buffer, its control area and the group's sizing area; the second buffer, its
    // control area, the group's sizing and writing areas.
    EXPECT_EQ(failures, 7) << "sticky " << sticky;
  }
}

TEST(PcfWriterFaults, ControlAreaOfFortyOneItems) {
  ScopedBag bag(ZAI_OPT_LIST_FORM);
  for (int32_t i = 0; i < 41; i++) addInt(bag, i + 1, i);
  std::vector<unsigned char> buffer(4096, kFill);
  int32_t dataLength = -1;
  Codes c;
  {
    FaultGuard guard;
    xcsTestFailAfter(XcsFault::kMemory, 1);
    zaiVXBagToBuffer(ZAI_NO_BAG, bag, 4096, buffer.data(), &dataLength, &c.cc, &c.rc);
  }
  EXPECT_EQ(c, failed(ZAI_RC_NO_STORAGE));
  EXPECT_EQ(dataLength, 0);
  EXPECT_EQ(buffer, std::vector<unsigned char>(4096, kFill)) << "nothing written";
  // Forty items need no storage at all.
  ScopedBag small(ZAI_OPT_LIST_FORM);
  for (int32_t i = 0; i < 31; i++) addInt(small, i + 1, i);
  {
    FaultGuard guard;
    xcsTestFailAfter(XcsFault::kMemory, 1, true);
    zaiVXBagToBuffer(ZAI_NO_BAG, small, 4096, buffer.data(), &dataLength, &c.cc, &c.rc);
  }
  EXPECT_EQ(c, kOk);
}

// The one failure record written since the last look: an item of an impossible type, with a
// dump of the item.
void expectInvalidItemRecord(int32_t function, int32_t probe, int32_t itemType) {
  std::vector<XcsFailureRecord> records = xcsTestTakeFailureRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].component, 25);
  EXPECT_EQ(records[0].function, function);
  EXPECT_EQ(records[0].probe, probe);
  EXPECT_EQ(records[0].messageNumber, 536895778u);
  EXPECT_EQ(records[0].insert1, static_cast<uint64_t>(itemType));
  ASSERT_EQ(records[0].dumpLabels.size(), 1u);
  EXPECT_EQ(records[0].dumpLabels[0], "Invalid zaiPROPERTY");
  EXPECT_EQ(records[0].dumps[0].size(), 40u);
}

TEST(PcfWriterFaults, ImpossibleItemTypeWritesAFailureRecord) {
  ScopedBag bag;
  addInt(bag, 1, 1);
  addInt(bag, 2, 2);
  zaiPROPERTY* item = itemAt(record(bag), itemCount(record(bag)) - 1);
  item->itemType = 9;
  xcsTestTakeFailureRecords();
  Written w = toBufferOnce(bag, 4096);
  item->itemType = ZAI_ITEM_INTEGER;
  EXPECT_EQ(w.codes, failed(ZAI_RC_WRONG_ITEM_TYPE));
  EXPECT_EQ(w.dataLength, 52);
  expectInvalidItemRecord(241, 5, 9);
}

// A byte string under an always-list selector is forced into a list that cannot carry it.
TEST(PcfWriterFaults, ListOfAnUnlistableType) {
  ScopedBag bag(ZAI_OPT_LIST_FORM);
  addBytes(bag, 1001, "ab");
  xcsTestTakeFailureRecords();
  Written w = toBufferOnce(bag, 4096);
  EXPECT_EQ(w.codes, failed(ZAI_RC_WRONG_ITEM_TYPE));
  EXPECT_EQ(w.dataLength, 36);
  expectInvalidItemRecord(137, 0, ZAI_ITEM_BYTE_STRING);
}

TEST(PcfWriterFaults, StringInquiryItemCannotJoinAList) {
  ScopedBag bag(ZAI_OPT_LIST_FORM);
  setInt(bag, ZAI_SEL_COMMAND, 2);
  addString(bag, ZAI_SEL_INQUIRY, "x", 850);
  Written w = toBuffer(bag, 4096);
  EXPECT_EQ(w.codes, failed(ZAI_RC_WRONG_ITEM_TYPE));
  EXPECT_EQ(w.dataLength, 36 + 24);
}

}  // namespace
}  // namespace zai::test
