// Tests of failure records: what a probe keeps (source context, inserts, dumps), the short form's
// list of areas, areas that cannot be read, and the bound on records kept.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/xcs/xcs_test.h"

namespace {

using Bytes = std::vector<unsigned char>;

class FailureRecordTest : public testing::Test {
 protected:
  void SetUp() override { xcsTestTakeFailureRecords(); }
};

TEST_F(FailureRecordTest, ProbeKeepsContextInsertsAndDump) {
  const unsigned char item[] = {1, 2, 3, 4, 5};
  xcsDUMPDESC dump{};
  ASSERT_EQ(xcsBuildDumpPtrFmt(&dump, 1, "item", item, sizeof item, 0, 0), 0);
  EXPECT_STREQ(dump.label, "item");
  EXPECT_EQ(dump.area, item);
  EXPECT_EQ(dump.length, sizeof item);
  xcsINSERTS inserts{{'X', 'M', 'S', 'A'}, {}, 0x11, 0x22, {}};

  // The context waits in thread-local storage until the next record on this thread uses it up, so
  // it must be saved before the probe it describes.
  xcsSaveFileContextSccsId("@(#) bag.cpp 1.4", 321);
  xcsProbeFn(25, 93, 12, kXcsNoMemory, &inserts, &dump, 0, 0);
  xcsProbeFn(25, 94, 13, 7, nullptr, nullptr, 0, 0);  // the context was for the first only

  std::vector<XcsFailureRecord> records = xcsTestTakeFailureRecords();
  ASSERT_EQ(records.size(), 2u);
  const XcsFailureRecord& r = records[0];
  EXPECT_EQ(r.sccsId, "@(#) bag.cpp 1.4");
  EXPECT_EQ(r.line, 321);
  EXPECT_EQ(r.component, 25);
  EXPECT_EQ(r.function, 93);
  EXPECT_EQ(r.probe, 12);
  EXPECT_EQ(r.messageNumber, static_cast<uint32_t>(kXcsNoMemory));
  EXPECT_TRUE(r.hasInserts);
  EXPECT_EQ(r.insert1, 0x11u);
  EXPECT_EQ(r.insert2, 0x22u);
  EXPECT_EQ(r.dumpLabels, std::vector<std::string>{"item"});
  EXPECT_EQ(r.dumps, std::vector<Bytes>{Bytes(item, item + sizeof item)});

  const XcsFailureRecord& plain = records[1];
  EXPECT_EQ(plain.sccsId, "");
  EXPECT_EQ(plain.line, 0);
  EXPECT_FALSE(plain.hasInserts);
  EXPECT_TRUE(plain.dumps.empty());
  EXPECT_TRUE(xcsTestTakeFailureRecords().empty());
}

TEST_F(FailureRecordTest, ShortFormTakesAreasUpToTheNull) {
  const char first[] = "abc";
  const unsigned char second[] = {9, 8};
  xcsINSERTS inserts{{'X', 'M', 'S', 'A'}, {}, 5, 6, {}};
  // The list is read as pairs of pointer and size_t, so the length is written size_t{3}; a bare 3
  // would be passed as an int. It also leaves out the string's terminating zero, giving three
  // bytes rather than four.
  xcsProbeSFn(40, 0x99, &inserts, first, size_t{3}, second, sizeof second, nullptr);
  // The first nullptr is the inserts argument, the second ends an empty list of areas.
  xcsProbeSFn(41, 0, nullptr, nullptr);

  std::vector<XcsFailureRecord> records = xcsTestTakeFailureRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].component, -1);
  EXPECT_EQ(records[0].probe, 40);
  EXPECT_EQ(records[0].messageNumber, 0x99u);
  EXPECT_TRUE(records[0].hasInserts);
  EXPECT_EQ(records[0].insert1, 5u);
  EXPECT_EQ(records[0].dumpLabels, (std::vector<std::string>{"area 1", "area 2"}));
  EXPECT_EQ(records[0].dumps, (std::vector<Bytes>{{'a', 'b', 'c'}, {9, 8}}));
  EXPECT_EQ(records[1].probe, 41);
  EXPECT_FALSE(records[1].hasInserts);
  EXPECT_TRUE(records[1].dumps.empty());
}

TEST_F(FailureRecordTest, UnreadableAreaIsKeptEmpty) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // A PROT_NONE page is a mapped address that faults when read, so the probe must check access
  // before copying.
  void* closed = mmap(nullptr, page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(closed, MAP_FAILED);
  xcsDUMPDESC dump{};
  xcsBuildDumpPtrFmt(&dump, 1, "closed", closed, 16, 0, 0);
  // The descriptor holds only the pointer; the probe does the check and any copying, so the page
  // has to stay mapped until it returns.
  xcsProbeFn(1, 2, 3, 4, nullptr, &dump, 0, 0);
  munmap(closed, page);

  std::vector<XcsFailureRecord> records = xcsTestTakeFailureRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].dumpLabels, std::vector<std::string>{"closed"});
  // The dump is present but has no bytes, which keeps labels and dumps paired by index.
  EXPECT_EQ(records[0].dumps, std::vector<Bytes>{Bytes{}});
}

TEST_F(FailureRecordTest, ContextBelongsToItsThread) {
  xcsSaveFileContextSccsId("@(#) main.cpp", 1);
  // The new thread has its own context with nothing saved, so its probe leaves this thread's
  // context unused. Joining first fixes the order of the two records.
  std::thread([] { xcsProbeFn(1, 1, 1, 0, nullptr, nullptr, 0, 0); }).join();
  xcsProbeFn(1, 1, 2, 0, nullptr, nullptr, 0, 0);
  std::vector<XcsFailureRecord> records = xcsTestTakeFailureRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].sccsId, "");
  EXPECT_EQ(records[1].sccsId, "@(#) main.cpp");
}

TEST_F(FailureRecordTest, KeepsOnlyTheLatest) {
  for (int probe = 0; probe < 300; ++probe) xcsProbeFn(1, 1, probe, 0, nullptr, nullptr, 0, 0);
  std::vector<XcsFailureRecord> records = xcsTestTakeFailureRecords();
  // Stops the test here if nothing was kept, since back() and front() need an element.
  ASSERT_FALSE(records.empty());
  EXPECT_LT(records.size(), 300u);
  EXPECT_EQ(records.back().probe, 299);
  // The oldest records are dropped first, so the kept ones are a run ending at 299. With 256 kept,
  // probes 0 to 43 are gone and the front is 300 - 256 = 44. Working from the size lets the test
  // hold for another bound below 300.
  EXPECT_EQ(records.front().probe, 300 - static_cast<int>(records.size()));
}

}  // namespace
