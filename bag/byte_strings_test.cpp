// Byte-string items: any byte values, zero fill, the truncation warning, the order of the
// exported calls' checks and where their traces stand, and memory failures.
#include "bag/byte_strings.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bag/bag_handles.h"
#include "test_support.h"
#include "zai.h"

namespace zai::test {
namespace {

// Drives the exported byte-string calls through small wrappers that gather completion and reason
// code into one Codes value, and judges the effect on a bag by its text dump. The first tests
// cover values, padding, replacement and selectors. A fixture with pages of restricted access then
// covers the order of the checks and the traces, and a parameterized sweep covers failing
// allocations. Length outputs are often preset to kUntouched, so that a refused call can be shown
// to have written nothing.
constexpr int32_t kUntouched = -777;
using Bytes = std::vector<unsigned char>;

Codes addBytes(int32_t bag, int32_t selector, int32_t length, const void* buffer) {
  Codes c;
  zaiVXAddByteString(bag, selector, length, static_cast<const unsigned char*>(buffer), &c.cc,
                     &c.rc);
  return c;
}
Codes setBytes(int32_t bag, int32_t selector, int32_t index, int32_t length, const void* buffer) {
  Codes c;
  zaiVXSetByteString(bag, selector, index, length, static_cast<const unsigned char*>(buffer),
                     &c.cc, &c.rc);
  return c;
}
Codes inquireBytes(int32_t bag, int32_t selector, int32_t index, int32_t bufferLength,
                   void* buffer, int32_t* length) {
  Codes c;
  zaiVXInquireByteString(bag, selector, index, bufferLength, static_cast<unsigned char*>(buffer),
                         length, &c.cc, &c.rc);
  return c;
}

std::vector<std::string> userItems(int32_t bag) {
  std::vector<std::string> all = dumpBag(bag);
  // Drops the first nine entries of the dump, which the expected lists leave out; the min keeps
  // the start inside a dump that is shorter than that.
  return std::vector<std::string>(all.begin() + std::min<size_t>(9, all.size()), all.end());
}

TEST(ByteStringTest, EveryByteValueComesBackUnchanged) {
  ScopedBag bag;
  Bytes all(256);
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
  // end.
  for (int i = 0; i < 256; i++) all[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
  ASSERT_EQ(addBytes(bag, 1, 256, all.data()), kOk);
  // The preset makes a byte that was not written differ from the expected one, at every position
  // but 0xEE itself.
  Bytes out(256, 0xEE);
  int32_t length = kUntouched;
  EXPECT_EQ(inquireBytes(bag, 1, 0, 256, out.data(), &length), kOk);
  EXPECT_EQ(out, all);
  EXPECT_EQ(length, 256);
}

// Stored "abc" read into buffers of several lengths; the byte behind the buffer stays.
struct FillCase {
  int32_t bufferLength;
  Bytes expected;
  Codes codes;
};

class ByteStringFillTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(ByteStringFillTest, FillsWithZeroBytesOrWarns) {
  const FillCase& t = GetParam();
  ScopedBag bag;
  ASSERT_EQ(addBytes(bag, 1, 3, "abc"), kOk);
  // The area is one byte longer than the call is told: for a buffer length of 5 it has 6 bytes,
  // and the last must still be '#' afterwards.
  Bytes area(static_cast<size_t>(t.bufferLength) + 1, '#');
  int32_t length = kUntouched;
  // Length 0 goes with a null buffer, so that case also shows that the address is not looked at.
  EXPECT_EQ(inquireBytes(bag, 1, 0, t.bufferLength, t.bufferLength ? area.data() : nullptr,
                         &length),
            t.codes);
  EXPECT_EQ(Bytes(area.begin(), area.end() - 1), t.expected);
  EXPECT_EQ(area.back(), '#');
  // The stored length comes back in the truncated cases too, so a caller can learn from it how
  // large a buffer is needed.
  EXPECT_EQ(length, 3);
}

// The buffer length 0 case still warns, since 3 stored bytes are more than 0, although nothing is
// copied.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ByteStringFillTest,
    ::testing::Values(FillCase{5, {'a', 'b', 'c', 0, 0}, kOk}, FillCase{3, {'a', 'b', 'c'}, kOk},
                      FillCase{2, {'a', 'b'}, warned(ZAI_RC_STRING_TRUNCATED)},
                      FillCase{0, {}, warned(ZAI_RC_STRING_TRUNCATED)}));

TEST(ByteStringTest, EmptyByteStringsNeedNoBuffer) {
  ScopedBag bag;
  ASSERT_EQ(addBytes(bag, 1, 0, nullptr), kOk);
  int32_t length = kUntouched;
  EXPECT_EQ(inquireBytes(bag, 1, 0, 0, nullptr, &length), kOk);
  EXPECT_EQ(length, 0);
  unsigned char out[2] = {9, 9};
  // With nothing stored, padding starts at the first byte, so both 9s must turn into 0.
  EXPECT_EQ(inquireBytes(bag, 1, 0, 2, out, &length), kOk);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
}

TEST(ByteStringTest, LengthMinusOneHasNoMeaning) {
  ScopedBag bag;
  ASSERT_EQ(addBytes(bag, 1, 1, "x"), kOk);
  // The input has a terminating zero, yet -1 is refused and not taken as a request to measure the
  // text.
  EXPECT_EQ(addBytes(bag, 1, -1, "abc"), failed(ZAI_RC_BUFFER_LENGTH));
  EXPECT_EQ(setBytes(bag, 1, 0, -1, "abc"), failed(ZAI_RC_BUFFER_LENGTH));
  int32_t length = kUntouched;
  char buffer[4];
  EXPECT_EQ(inquireBytes(bag, 1, 0, -1, buffer, &length), failed(ZAI_RC_BUFFER_LENGTH));
  EXPECT_EQ(length, kUntouched);
  // Neither the refused add nor the refused set may have left a mark on the item added at the
  // start.
  EXPECT_EQ(userItems(bag), std::vector<std::string>{"1 4 'x'"});
}

TEST(ByteStringTest, SetChangesInPlaceReplacesOrReplacesAll) {
  ScopedBag bag;
  ASSERT_EQ(addBytes(bag, 1, 2, "ab"), kOk);
  ASSERT_EQ(addBytes(bag, 2, 2, "cd"), kOk);
  ASSERT_EQ(addBytes(bag, 1, 2, "ef"), kOk);
  EXPECT_EQ(setBytes(bag, 1, 0, 2, "XY"), kOk);
  // The index counts occurrences of one selector, not places in the bag: index 1 of selector 1 is
  // "ef", the third item added. Going from 2 to 4 bytes needs a new copy, but the item keeps its
  // place.
  EXPECT_EQ(setBytes(bag, 1, 1, 4, "long"), kOk);
  // A set to length 0 empties the item without removing it, so selector 2 still shows up in the
  // dump.
  EXPECT_EQ(setBytes(bag, 2, 0, 0, nullptr), kOk);
  EXPECT_EQ(userItems(bag), (std::vector<std::string>{"1 4 'XY'", "2 4 ''", "1 4 'long'"}));
  // Both occurrences of selector 1 give way to one new item at the end of the bag, which is why
  // selector 2 now comes first.
  EXPECT_EQ(setBytes(bag, 1, ZAI_INDEX_ALL, 1, "z"), kOk);
  EXPECT_EQ(userItems(bag), (std::vector<std::string>{"2 4 ''", "1 4 'z'"}));
  EXPECT_EQ(setBytes(bag, 2, 3, 1, "q"), failed(ZAI_RC_INDEX_NOT_PRESENT));
}

TEST(ByteStringTest, CharacterSetPlaysNoPart) {
  ScopedBag bag;
  Codes c;
  // Whatever character set the bag holds must not matter to an add or a set of bytes; kHasCcsid is
  // false for this type.
  zaiVXSetInteger(bag, ZAI_SEL_CCSID, 0, -1, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  EXPECT_EQ(addBytes(bag, 1, 2, "ab"), kOk);
  EXPECT_EQ(setBytes(bag, 1, 0, 3, "abc"), kOk);
}

TEST(ByteStringTest, TypesAndSelectorRanges) {
  ScopedBag checking(ZAI_OPT_CHECK_SELECTORS);
  EXPECT_EQ(addBytes(checking, 2001, 1, "a"), failed(ZAI_RC_SELECTOR_RANGE));
  EXPECT_EQ(addBytes(checking, 8001, 1, "a"), failed(ZAI_RC_SELECTOR_RANGE));
  EXPECT_EQ(addBytes(checking, 6001, 1, "a"), kOk);
  // 8000 is accepted and 8001 refused, which marks the upper end of the range for byte strings.
  // The bag below is made without the checking option and accepts selector 7.
  EXPECT_EQ(addBytes(checking, 8000, 1, "a"), kOk);
  ScopedBag bag;
  Codes c;
  zaiVXAddString(bag, 7, 1, "s", &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  // The same clash of types has two reasons: an add finds the selector in use for another type,
  // while a set or inquire finds an item that is not a byte string.
  EXPECT_EQ(addBytes(bag, 7, 1, "b"), failed(ZAI_RC_INCONSISTENT_TYPE));
  EXPECT_EQ(setBytes(bag, 7, 0, 1, "b"), failed(ZAI_RC_WRONG_ITEM_TYPE));
  int32_t length = kUntouched;
  char buffer[2];
  EXPECT_EQ(inquireBytes(bag, 7, 0, 2, buffer, &length), failed(ZAI_RC_WRONG_ITEM_TYPE));
  EXPECT_EQ(length, kUntouched);
  EXPECT_EQ(inquireBytes(bag, 8, 0, 2, buffer, &length), failed(ZAI_RC_SELECTOR_NOT_PRESENT));
}

TEST(ByteStringTest, InternalAddTakesAView) {
  ScopedBag bag;
  // The qualified name is needed because plain Codes means the test type here, the one with cc and
  // rc that the wrappers return.
  zai::Codes internal;
  const unsigned char data[] = {0, 1, 0};
  // The internal call takes a bag pointer, so the handle is resolved first. The length is given as
  // 3 because the data itself contains zero bytes.
  zaiAddByteString(resolveBag(bag), 9, ByteView::checked(data, 3), internal);
  ASSERT_TRUE(internal.ok());
  EXPECT_EQ(userItems(bag), std::vector<std::string>{"9 4 '\\x00\\x01\\x00'"});
}

// ---- Checks, their order, and the traces ------------------------------------------------------

class ByteStringCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One page serves two purposes: as input it must be accepted, since it can be read, and as an
    // output place it must be refused.
    readOnly_.protect(0, PROT_READ);
    // Kept mapped without access rather than unmapped: a page given back to the kernel may be
    // mapped again by the sanitizers' own allocators during the test, and then be readable.
    noAccess_.protect(0, PROT_NONE);
    // The set and inquire rows use index 0 of selector 6001, so an occurrence has to exist before
    // they run.
    ASSERT_EQ(addBytes(bag_, 6001, 3, "abc"), kOk);
  }
  unsigned char* readOnly() const { return reinterpret_cast<unsigned char*>(readOnly_.page(0)); }
  unsigned char* noAccess() const { return reinterpret_cast<unsigned char*>(noAccess_.page(0)); }

  Pages readOnly_{1};
  Pages noAccess_{1};
  ScopedBag bag_{ZAI_OPT_CHECK_SELECTORS};
  ScopedSystemBag system_;
};

// Whether the exported-call trace was written, and the reason of the exit record of `function`.
std::pair<bool, int32_t> traceOf(TraceCapture& capture, uint16_t function) {
  bool traced = false;
  // The start value -1 equals none of the expected reasons, so a missing exit record cannot pass
  // for a success with reason 0.
  int32_t exitReason = -1;
  for (const XcsTraceRecord& r : capture.take()) {
    traced = traced || r.kind == XcsTraceRecord::Kind::kText;
    if (r.kind == XcsTraceRecord::Kind::kExit && r.component == 25 && r.function == function) {
      exitReason = r.reason;
    }
  }
  return {traced, exitReason};
}

TEST_F(ByteStringCheckTest, AddAndSetCheckInOrderAndAlwaysTrace) {
  const unsigned char data[] = "xyz";
  // Many rows are wrong in more than one way, and the name says which fault must win. The system
  // bag row also has selector -8, length -2 and no buffer, yet the system bag is what gets
  // reported.
  struct {
    const char* name;
    int32_t bag;
    int32_t selector;
    int32_t length;
    const unsigned char* buffer;
    Codes add;
    // Kept apart from add because the two differ on negative selectors: for -8 an add reports the
    // selector range and a set a read-only system item.
    Codes set;
  } cases[] = {
      {"bad handle before system bag", 3, -5, -2, nullptr, failed(ZAI_RC_BAG_HANDLE),
       failed(ZAI_RC_BAG_HANDLE)},
      {"system bag before selector", system_, -8, -2, nullptr, failed(ZAI_RC_SYSTEM_BAG_READ_ONLY),
       failed(ZAI_RC_SYSTEM_BAG_READ_ONLY)},
      {"negative selector before length", bag_, -8, -1, nullptr, failed(ZAI_RC_SELECTOR_RANGE),
       failed(ZAI_RC_SYSTEM_ITEM_READ_ONLY)},
      {"undefined selector", bag_, -20, 3, data, failed(ZAI_RC_SELECTOR_RANGE),
       failed(ZAI_RC_SELECTOR_NOT_SUPPORTED)},
      {"range before length", bag_, 2001, -1, nullptr, failed(ZAI_RC_SELECTOR_RANGE),
       failed(ZAI_RC_SELECTOR_RANGE)},
      {"length before buffer", bag_, 6001, -1, nullptr, failed(ZAI_RC_BUFFER_LENGTH),
       failed(ZAI_RC_BUFFER_LENGTH)},
      {"null buffer", bag_, 6001, 3, nullptr, failed(ZAI_RC_BUFFER_ADDRESS),
       failed(ZAI_RC_BUFFER_ADDRESS)},
      {"buffer without access", bag_, 6001, 3, noAccess(), failed(ZAI_RC_BUFFER_ADDRESS),
       failed(ZAI_RC_BUFFER_ADDRESS)},
      {"read-only buffer is readable", bag_, 6001, 3, readOnly(), kOk, kOk},
      {"length 0 looks at no buffer", bag_, 6001, 0, noAccess(), kOk, kOk},
  };
  for (const auto& t : cases) {
    std::vector<std::string> before = dumpBag(bag_);
    {
      // The block ends this capture before the bag is dumped again, and the set below gets a
      // capture of its own.
      TraceCapture capture;
      EXPECT_EQ(addBytes(t.bag, t.selector, t.length, t.buffer), t.add) << t.name;
      EXPECT_EQ(traceOf(capture, 199), std::make_pair(true, t.add.rc)) << t.name;
    }
    // Only refused calls must leave the whole dump unchanged; the two accepted rows do change the
    // bag.
    if (t.add != kOk) {
      EXPECT_EQ(dumpBag(bag_), before) << t.name;
    }
    // Taken afresh because an accepted add has changed the bag since the first dump.
    before = dumpBag(bag_);
    {
      TraceCapture capture;
      EXPECT_EQ(setBytes(t.bag, t.selector, 0, t.length, t.buffer), t.set) << t.name;
      EXPECT_EQ(traceOf(capture, 201), std::make_pair(true, t.set.rc)) << t.name;
    }
    if (t.set != kOk) {
      EXPECT_EQ(dumpBag(bag_), before) << t.name;
    }
  }
}

TEST_F(ByteStringCheckTest, InquireChecksBufferThenBagThenLengthThenSelector) {
  unsigned char buffer[4];
  int32_t length = kUntouched;
  // The cast merely offers the read-only page as a place for the length; the call has to refuse it
  // before any write.
  auto* roInt = reinterpret_cast<int32_t*>(readOnly());
  struct {
    const char* name;
    int32_t bag;
    int32_t selector;
    int32_t bufferLength;
    unsigned char* buffer;
    int32_t* length;
    Codes codes;
    // Whether the exported-call trace is expected. This depends on the kind of fault and not on
    // how early it is found: the null length is found after the bag was checked and still leaves
    // no trace, while a bad handle or selector does.
    bool traced;
  } cases[] = {
      {"negative length first", 3, -20, -1, nullptr, nullptr, failed(ZAI_RC_BUFFER_LENGTH), false},
      {"null buffer before bad handle", 3, 6001, 4, nullptr, &length,
       failed(ZAI_RC_BUFFER_ADDRESS), false},
      {"read-only buffer", bag_, 6001, 4, readOnly(), &length, failed(ZAI_RC_BUFFER_ADDRESS),
       false},
      {"bad handle before null length", 3, 6001, 4, buffer, nullptr, failed(ZAI_RC_BAG_HANDLE),
       true},
      {"null length before selector", bag_, -20, 4, buffer, nullptr,
       failed(ZAI_RC_STRING_LENGTH_ADDRESS), false},
      {"read-only length", bag_, 6001, 4, buffer, roInt, failed(ZAI_RC_STRING_LENGTH_ADDRESS),
       false},
      {"undefined selector", bag_, -20, 4, buffer, &length, failed(ZAI_RC_SELECTOR_NOT_SUPPORTED),
       true},
      {"selector out of range", bag_, 2001, 4, buffer, &length, failed(ZAI_RC_SELECTOR_RANGE),
       true},
      {"special selectors pass the rules", bag_, ZAI_SEL_ALL_USER, 4, buffer, &length, kOk, true},
  };
  for (const auto& t : cases) {
    // Both outputs are preset again for each row, so the comparisons below catch a write made by
    // that very row.
    std::memset(buffer, '#', sizeof buffer);
    length = kUntouched;
    TraceCapture capture;
    EXPECT_EQ(inquireBytes(t.bag, t.selector, 0, t.bufferLength, t.buffer, t.length), t.codes)
        << t.name;
    // The exit record with the right reason is expected in every row, including those without an
    // exported-call trace.
    EXPECT_EQ(traceOf(capture, 203), std::make_pair(t.traced, t.codes.rc)) << t.name;
    if (t.codes != kOk) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "####") << t.name;
      EXPECT_EQ(length, kUntouched) << t.name;
    }
  }
}

TEST_F(ByteStringCheckTest, InquireTracesAnUncheckedLengthAsOneText) {
  unsigned char buffer[4] = {'#', '#', '#', '#'};
  // This 5 must not appear in the trace: the bad handle ends the checks before the address of
  // length is tested, and the text shows NULL instead.
  int32_t length = 5;
  TraceCapture capture;
  EXPECT_EQ(inquireBytes(3, 6001, 0, 4, buffer, &length), failed(ZAI_RC_BAG_HANDLE));
  std::vector<std::string> texts = capture.apiTexts();
  // Stops here if there are fewer than eight texts, since end() - 8 would then point before the
  // first one.
  ASSERT_GE(texts.size(), 8u);
  // Numbers appear as their bytes in memory, lowest first, so #02000000 is completion code 2. The
  // buffer's #23232323 is the four '#' characters it was preset with, 0x23 each, which shows that
  // it was not written.
  EXPECT_EQ(std::vector<std::string>(texts.end() - 8, texts.end()),
            (std::vector<std::string>{"BufferLength  : Input  Parm", "Buffer:", "#23232323",
                                      "StringLength: NULL", "Compcode:", "#02000000", "Reason:",
                                      "#10090000"}));
}

TEST_F(ByteStringCheckTest, TraceTextsOfAddAndInquire) {
  TraceCapture capture;
  ASSERT_EQ(addBytes(bag_, 6002, 2, "\x01\x02"), kOk);
  std::vector<std::string> texts = capture.apiTexts();
  ASSERT_GE(texts.size(), 9u);
  EXPECT_EQ(texts[0], "vxAddByteString >>");
  // Picks the name and value of the length and of the buffer: 2 as four bytes, then the two bytes
  // added.
  EXPECT_EQ(std::vector<std::string>(texts.begin() + 5, texts.begin() + 9),
            (std::vector<std::string>{"Bufferlength:", "#02000000", "Buffer:", "#0102"}));
  unsigned char out[2];
  // Starting from 0 makes sure that the 2 in the trace is what the call stored there.
  int32_t length = 0;
  ASSERT_EQ(inquireBytes(bag_, 6002, 0, 2, out, &length), kOk);
  texts = capture.apiTexts();
  ASSERT_GE(texts.size(), 8u);
  EXPECT_EQ(texts[0], "vxInquireByteString >>");
  // The last four texts are left out; they hold the names and values of completion and reason
  // code, as the full list in the test above shows.
  EXPECT_EQ(std::vector<std::string>(texts.end() - 8, texts.end() - 4),
            (std::vector<std::string>{"Buffer:", "#0102", "StringLength:", "#02000000"}));
}

// ---- Memory failures --------------------------------------------------------------------------

std::unique_ptr<ScopedBag> bytesBag(int32_t items) {
  auto bag = std::make_unique<ScopedBag>();
  // Selectors run 1, 2, 3 and over again: 6 items give each selector two occurrences, while 31
  // give selector 1 eleven and the others ten. EXPECT is used because ASSERT cannot stand in a
  // function that returns a value.
  for (int32_t i = 0; i < items; i++) EXPECT_EQ(addBytes(*bag, 1 + i % 3, 2, "v\0"), kOk);
  return bag;
}

struct BytesSweepCase {
  const char* name;
  int32_t items;
  std::function<Codes(int32_t)> call;
  // The selector whose items may be gone after a failure, or 0 when the bag has to be unchanged.
  int32_t replaced;
};

class ByteStringMemoryTest
    : public ::testing::TestWithParam<std::tuple<BytesSweepCase, XcsFault>> {};

TEST_P(ByteStringMemoryTest, EveryFailedAllocationLeavesTheBagAsItWas) {
  const auto& [t, fault] = GetParam();
  // The temporary bag lives until the end of this statement, long enough to be dumped. The sweep
  // gets its bags from the same builder, so their contents match this dump.
  const std::vector<std::string> original = dumpBag(*bytesBag(t.items));
  sweepAllocations(
      fault, false, [&] { return bytesBag(t.items); }, [&](ScopedBag& bag) { return t.call(bag); },
      [&](ScopedBag& bag, int n, Codes codes) {
        EXPECT_EQ(codes, failed(ZAI_RC_NO_STORAGE)) << "allocation " << n;
        std::vector<std::string> expected = original;
        std::vector<std::string> after = dumpBag(bag);
        // A failed replacement of all occurrences has two accepted results: the bag as it was, or
        // the bag without any item of that selector. A bag that lost only some of them matches
        // neither and fails.
        if (t.replaced != 0 && after != expected) {
          // The space closes the number, so "3 " matches items of selector 3 but not of a selector
          // such as 31.
          std::string prefix = std::to_string(t.replaced) + " ";
          std::erase_if(expected, [&](const std::string& s) { return s.starts_with(prefix); });
        }
        EXPECT_EQ(after, expected) << "allocation " << n;
      });
}

// SetOtherLength goes from 2 bytes to 6 because a set of equal length overwrites in place and
// would make no copy that could fail. Its index 1 exists, as 6 items give selector 2 two
// occurrences.
const BytesSweepCase kBytesSweeps[] = {
    {"Add", 0, [](int32_t b) { return addBytes(b, 5, 4, "data"); }, 0},
    {"AddToFullVector", 31, [](int32_t b) { return addBytes(b, 2, 4, "data"); }, 0},
    {"SetOtherLength", 6, [](int32_t b) { return setBytes(b, 2, 1, 6, "longer"); }, 0},
    {"SetAll", 31, [](int32_t b) { return setBytes(b, 3, ZAI_INDEX_ALL, 3, "all"); }, 3},
};

INSTANTIATE_TEST_SUITE_P(Calls, ByteStringMemoryTest,
                         ::testing::Combine(::testing::ValuesIn(kBytesSweeps),
                                            ::testing::Values(XcsFault::kMemory, XcsFault::kHeap)),
                         [](const auto& info) {
                           // Names within a suite must be unique, so the kind of fault is added to
                           // each, as in AddMemory and AddHeap.
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == XcsFault::kHeap ? "Heap" : "Memory");
                         });

}  // namespace
}  // namespace zai::test
