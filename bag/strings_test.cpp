// Character-string items: copies in and out, padding and truncation, the bag's character set,
// checks of the caller's addresses, and memory failures.
#include "bag/strings.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bag/bag_handles.h"
#include "bag/integers.h"
#include "bag/removal.h"
#include "test_support.h"
#include "zai.h"

namespace zai::test {
namespace {

// The tests drive the exported string calls through small wrappers that return completion and
// reason code as one value, then compare that value, the caller's outputs and a text dump of the
// bag with what is expected. Refused calls are judged by dumps taken before and after, which must
// be equal. Later groups compare the trace texts line by line, and the last one makes allocations
// fail one after another. Outputs start as kUntouched, a value these tests never store, so an
// output that still holds it was not written.
constexpr int32_t kUntouched = -777;

// Length and buffer are passed on unchanged, so a test can hand in a null, unmapped or too short
// area, or a negative length.
Codes addString(int32_t bag, int32_t selector, int32_t length, const char* buffer) {
  Codes c;
  zaiVXAddString(bag, selector, length, buffer, &c.cc, &c.rc);
  return c;
}
Codes setString(int32_t bag, int32_t selector, int32_t index, int32_t length, const char* buffer) {
  Codes c;
  zaiVXSetString(bag, selector, index, length, buffer, &c.cc, &c.rc);
  return c;
}
// All three output addresses come from the test and may be null or unusable. What the call stored
// is seen through them, not through the result.
Codes inquireString(int32_t bag, int32_t selector, int32_t index, int32_t bufferLength,
                    char* buffer, int32_t* length, int32_t* ccsid) {
  Codes c;
  zaiVXInquireString(bag, selector, index, bufferLength, buffer, length, ccsid, &c.cc, &c.rc);
  return c;
}
// The character set is an integer item of the bag itself, so it is changed with the integer call,
// at index 0. The value -1 is accepted here and only shows its effect on a later add or set of a
// string.
Codes setCcsid(int32_t bag, int32_t ccsid) {
  Codes c;
  zaiVXSetInteger(bag, ZAI_SEL_CCSID, 0, ccsid, &c.cc, &c.rc);
  return c;
}

// The user items of a bag's dump (those after the nine system items).
std::vector<std::string> userItems(int32_t bag) {
  // The cut is limited to the size of the dump: a dump of 12 lines gives the last 3, and one of
  // fewer than nine lines gives an empty list instead of an iterator past the end.
  std::vector<std::string> all = dumpBag(bag);
  return std::vector<std::string>(all.begin() + std::min<size_t>(9, all.size()), all.end());
}

// What an inquire leaves in the caller's outputs.
struct Outputs {
  // Holds the whole buffer area, padding included, not just the bytes of the string.
  std::string buffer;
  int32_t length = kUntouched;
  int32_t ccsid = kUntouched;
  // Compares buffer, length and character set together, so one expectation covers all the outputs.
  bool operator==(const Outputs&) const = default;
};
// GoogleTest prints a value through this operator when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Outputs& o) {
  return os << "{'" << o.buffer << "', length " << o.length << ", ccsid " << o.ccsid << "}";
}

// Inquires into a buffer of bufferLength bytes that lies in front of guard bytes, which must
// stay as they were.
Codes inquireInto(int32_t bag, int32_t selector, int32_t index, int32_t bufferLength,
                  Outputs* out) {
  // For a bufferLength of 3 the area is 7 bytes: 0 to 2 are the buffer, 3 to 6 the guard.
  // bufferLength must not be negative here, as it sizes the area; tests of negative lengths call
  // inquireString directly.
  std::string area(static_cast<size_t>(bufferLength) + 4, '#');
  Codes c =
      inquireString(bag, selector, index, bufferLength, area.data(), &out->length, &out->ccsid);
  EXPECT_EQ(area.substr(static_cast<size_t>(bufferLength)), "####") << "written past the buffer";
  // Taken after failures too: a buffer that was not written then shows up as '#' characters.
  out->buffer = area.substr(0, static_cast<size_t>(bufferLength));
  return c;
}

// ---- Add and inquire --------------------------------------------------------------------------

TEST(StringAddTest, LengthCountsBytesOrStopsAtTheNullByte) {
  ScopedBag bag;
  // Seven characters with a null byte in the middle. Length -1 stops at that byte and stores 3
  // bytes; length 7 stores it along with the rest.
  const char text[] = "abc\0def";
  ASSERT_EQ(addString(bag, 1, -1, text), kOk);
  ASSERT_EQ(addString(bag, 2, 7, text), kOk);
  ASSERT_EQ(addString(bag, 3, 0, text), kOk);
  // With length 0 a null address is accepted and gives the same empty string as a valid one.
  ASSERT_EQ(addString(bag, 4, 0, nullptr), kOk);
  ASSERT_EQ(addString(bag, 5, 3, "  \t"), kOk);
  // A dump line reads selector, item type, character set and value, so "2 2 0" is selector 2, a
  // string, character set 0. Bytes that do not print appear as \x and two hex digits.
  EXPECT_EQ(userItems(bag), (std::vector<std::string>{"1 2 0 'abc'", "2 2 0 'abc\\x00def'",
                                                      "3 2 0 ''", "4 2 0 ''", "5 2 0 '  \\x09'"}));
  Outputs out;
  EXPECT_EQ(inquireInto(bag, 2, 0, 7, &out), kOk);
  // The length is given to std::string because its constructor from a plain pointer would stop at
  // the null byte after "abc".
  EXPECT_EQ(out, (Outputs{std::string(text, 7), 7, 0}));
}

// One stored string and one buffer size, with the codes and outputs the inquire must give.
struct InquireCase {
  const char* stored;  // added with BufferLength -1
  int32_t bufferLength;
  Codes codes;
  Outputs out;
};

class StringInquireTest : public ::testing::TestWithParam<InquireCase> {};

TEST_P(StringInquireTest, PadsWithBlanksOrTruncatesWithAWarning) {
  const InquireCase& t = GetParam();
  ScopedBag bag;
  // Set before the add, since a string takes the character set the bag has at that moment; 437
  // must then come back from the inquire.
  ASSERT_EQ(setCcsid(bag, 437), kOk);
  ASSERT_EQ(addString(bag, 2001, -1, t.stored), kOk);
  Outputs out;
  EXPECT_EQ(inquireInto(bag, 2001, 0, t.bufferLength, &out), t.codes);
  EXPECT_EQ(out, t.out);
}

// The length reported is that of the stored string, not of the bytes copied: "abc" into 2 bytes
// gives "ab", length 3 and the warning. An exact fit is no truncation, so "abc" into 3 bytes and
// the empty string into 0 bytes both end without one.
INSTANTIATE_TEST_SUITE_P(
    Buffers, StringInquireTest,
    ::testing::Values(InquireCase{"abc", 10, kOk, {"abc       ", 3, 437}},
                      InquireCase{"abc", 3, kOk, {"abc", 3, 437}},
                      InquireCase{"abc", 2, warned(ZAI_RC_STRING_TRUNCATED), {"ab", 3, 437}},
                      InquireCase{"abc", 1, warned(ZAI_RC_STRING_TRUNCATED), {"a", 3, 437}},
                      InquireCase{"", 4, kOk, {"    ", 0, 437}},
                      InquireCase{"", 0, kOk, {"", 0, 437}}));

// A caller can ask for the length first: buffer length 0 with a null buffer is allowed. Five
// stored bytes do not fit in 0, so the warning comes with length 5; an empty string fits and gives
// no warning.
TEST(StringInquireTest, ZeroLengthBufferTellsTheLength) {
  ScopedBag bag;
  ASSERT_EQ(addString(bag, 1, 5, "hello"), kOk);
  ASSERT_EQ(addString(bag, 2, 0, nullptr), kOk);
  int32_t length = kUntouched;
  int32_t ccsid = kUntouched;
  EXPECT_EQ(inquireString(bag, 1, 0, 0, nullptr, &length, &ccsid), warned(ZAI_RC_STRING_TRUNCATED));
  EXPECT_EQ(length, 5);
  EXPECT_EQ(ccsid, 0);
  // Reset so that the 0 checked next must come from the second call.
  length = kUntouched;
  EXPECT_EQ(inquireString(bag, 2, 0, 0, nullptr, &length, nullptr), kOk);
  EXPECT_EQ(length, 0);
}

// An index under a special selector counts over the items of the class, whatever their type. The
// integer is user item 0 and the string user item 1, so index 1 finds "two" and index 0 meets an
// item of the wrong type.
TEST(StringInquireTest, SpecialSelectorsFindStringsOfTheirClass) {
  ScopedBag bag;
  Codes c;
  zaiVXAddInteger(bag, 1, 1, &c.cc, &c.rc);
  ASSERT_EQ(addString(bag, 2, -1, "two"), kOk);
  Outputs out;
  EXPECT_EQ(inquireInto(bag, ZAI_SEL_ALL_USER, 1, 3, &out), kOk);
  EXPECT_EQ(out, (Outputs{"two", 3, 0}));
  // From here on the calls fail. length and ccsid are not reset between them, so the final
  // comparison covers all five calls; the buffer is made anew by each.
  out = Outputs{};
  EXPECT_EQ(inquireInto(bag, ZAI_SEL_ALL_USER, 0, 3, &out), failed(ZAI_RC_WRONG_ITEM_TYPE));
  EXPECT_EQ(inquireInto(bag, ZAI_SEL_ALL_SYSTEM, 0, 3, &out), failed(ZAI_RC_WRONG_ITEM_TYPE));
  // The index for an only occurrence is refused with ZAI_SEL_ALL as a bad index, before any item
  // is looked at for its type.
  EXPECT_EQ(inquireInto(bag, ZAI_SEL_ALL, ZAI_INDEX_ONLY, 3, &out), failed(ZAI_RC_INDEX));
  EXPECT_EQ(inquireInto(bag, 2, 1, 3, &out), failed(ZAI_RC_INDEX_NOT_PRESENT));
  EXPECT_EQ(inquireInto(bag, 3, 0, 3, &out), failed(ZAI_RC_SELECTOR_NOT_PRESENT));
  EXPECT_EQ(out, (Outputs{"###", kUntouched, kUntouched}));
}

// ---- The caller's addresses -------------------------------------------------------------------

// A page that may be read but not written, a page that is not mapped at all, and a writable page
// with a hole after it.
class StringAddressTest : public ::testing::Test {
 protected:
  // The first page of beforeHole_ stays writable and its second is unmapped, so an access that
  // runs past the first page faults. Selector 1 holds the six bytes of "stored" for the tests that
  // inquire or set.
  void SetUp() override {
    readOnly_.protect(0, PROT_READ);
    unmapped_.unmap(0);
    beforeHole_.unmap(1);
    ASSERT_EQ(addString(bag_, 1, -1, "stored"), kOk);
  }
  char* readOnly() const { return readOnly_.page(0); }
  char* unmapped() const { return unmapped_.page(0); }
  // The last n bytes in front of the hole. lastBytes(4) given as a 5-byte buffer has its fifth
  // byte in the unmapped page.
  char* lastBytes(size_t n) const { return beforeHole_.end(0) - n; }

  Pages readOnly_{1};
  Pages unmapped_{1};
  // Two pages, because the second has to belong to the test before it can be unmapped as the hole.
  Pages beforeHole_{2};
  ScopedBag bag_;
};

// The rows fix the order of the checks: sign of the buffer length, buffer, string length address,
// character set address, then the handle. Rows with two or more bad arguments show which one wins;
// for example, a read-only length together with a read-only character set address gives the
// length's reason.
TEST_F(StringAddressTest, InquireRefusesUnusableOutputsInOrder) {
  char buffer[8];
  int32_t length = kUntouched;
  int32_t ccsid = kUntouched;
  // These pointers serve as bad addresses only; the test itself does not read or write through
  // them.
  auto* roInt = reinterpret_cast<int32_t*>(readOnly());
  auto* gone = reinterpret_cast<int32_t*>(unmapped());
  struct {
    const char* name;
    int32_t bag;
    int32_t bufferLength;
    char* buffer;
    int32_t* length;
    int32_t* ccsid;
    Codes codes;
  } cases[] = {
      {"negative length", bag_, -1, buffer, &length, &ccsid, failed(ZAI_RC_BUFFER_LENGTH)},
      {"negative length, null buffer", 3, -1, nullptr, nullptr, nullptr,
       failed(ZAI_RC_BUFFER_LENGTH)},
      {"null buffer", bag_, 5, nullptr, &length, &ccsid, failed(ZAI_RC_BUFFER_ADDRESS)},
      {"read-only buffer", bag_, 5, readOnly(), &length, &ccsid, failed(ZAI_RC_BUFFER_ADDRESS)},
      {"unmapped buffer", bag_, 5, unmapped(), &length, &ccsid, failed(ZAI_RC_BUFFER_ADDRESS)},
      {"buffer running into a hole", bag_, 5, lastBytes(4), &length, &ccsid,
       failed(ZAI_RC_BUFFER_ADDRESS)},
      {"null length", bag_, 5, buffer, nullptr, &ccsid, failed(ZAI_RC_STRING_LENGTH_ADDRESS)},
      {"read-only length", bag_, 5, buffer, roInt, &ccsid, failed(ZAI_RC_STRING_LENGTH_ADDRESS)},
      {"unmapped length", bag_, 5, buffer, gone, nullptr, failed(ZAI_RC_STRING_LENGTH_ADDRESS)},
      {"null length before bad handle", 3, 5, buffer, nullptr, &ccsid,
       failed(ZAI_RC_STRING_LENGTH_ADDRESS)},
      {"read-only length before read-only ccsid", bag_, 5, buffer, roInt, roInt,
       failed(ZAI_RC_STRING_LENGTH_ADDRESS)},
      {"null buffer before null length", bag_, 5, nullptr, nullptr, gone,
       failed(ZAI_RC_BUFFER_ADDRESS)},
      {"read-only ccsid", bag_, 5, buffer, &length, roInt, failed(ZAI_RC_CCSID)},
      {"unmapped ccsid before bad handle", 3, 5, buffer, &length, gone, failed(ZAI_RC_CCSID)},
      {"bad handle", 3, 5, buffer, &length, &ccsid, failed(ZAI_RC_BAG_HANDLE)},
      {"bad handle before selector", ZAI_NO_BAG, 5, buffer, &length, &ccsid,
       failed(ZAI_RC_BAG_HANDLE)},
  };
  for (const auto& t : cases) {
    // Refilled for each row, so that the comparison with eight '#' characters shows whether this
    // very call touched the buffer.
    std::memset(buffer, '#', sizeof buffer);
    TraceCapture capture;
    // Selector -10 is not usable either, but in every row an earlier check fails, so its reason
    // must not appear.
    EXPECT_EQ(inquireString(t.bag, -10, 0, t.bufferLength, t.buffer, t.length, t.ccsid), t.codes)
        << t.name;
    // Output checks come before the exported-call trace; a failed handle comes after it.
    bool traced = false;
    // No row expects -1, so a call that leaves no matching exit record fails the comparison below.
    int32_t exitReason = -1;
    for (const XcsTraceRecord& r : capture.take()) {
      traced = traced || r.kind == XcsTraceRecord::Kind::kText;
      // Exit records of other functions in the same capture are passed over. Should several match,
      // the last one counts.
      if (r.kind == XcsTraceRecord::Kind::kExit && r.component == 25 && r.function == 97) {
        exitReason = r.reason;
      }
    }
    // Of the reasons in the table, only the one for the handle arises after the exported-call
    // trace has begun, so text records must be present for it and absent for the others.
    EXPECT_EQ(traced, t.codes.rc == ZAI_RC_BAG_HANDLE) << t.name;
    EXPECT_EQ(exitReason, t.codes.rc) << t.name;
    EXPECT_EQ(std::string(buffer, sizeof buffer), "########") << t.name;
    // length and ccsid are not reset between rows: a stray write in one row would also fail the
    // rows after it.
    EXPECT_EQ(length, kUntouched) << t.name;
    EXPECT_EQ(ccsid, kUntouched) << t.name;
  }
}

// The string length lies in the last 4 bytes before the hole and the 6-byte buffer directly in
// front of it. A byte written past the buffer would land in the length, and one written past the
// length would fault.
TEST_F(StringAddressTest, InquireWritesToAreasThatJustFit) {
  auto* length = reinterpret_cast<int32_t*>(lastBytes(4));
  char* buffer = lastBytes(10);
  EXPECT_EQ(inquireString(bag_, 1, 0, 6, buffer, length, nullptr), kOk);
  EXPECT_EQ(*length, 6);
  EXPECT_EQ(std::string(buffer, 6), "stored");
}

TEST_F(StringAddressTest, AddAndSetRefuseUnreadableBuffers) {
  // Three readable bytes that end at the hole. Length 3 reads them all, length 4 reaches one byte
  // too far, and length -1 finds no null byte before the mapping ends.
  char* tail = lastBytes(3);
  std::memcpy(tail, "abc", 3);  // no null byte before the hole
  // The length is judged before the address, so -2 with a null buffer gives the length's reason.
  // With length 0 the address does not matter, even when it is unmapped.
  struct {
    const char* name;
    int32_t length;
    const char* buffer;
    Codes codes;
  } cases[] = {
      {"null, length 5", 5, nullptr, failed(ZAI_RC_BUFFER_ADDRESS)},
      {"null, length -1", -1, nullptr, failed(ZAI_RC_BUFFER_ADDRESS)},
      {"null, length -2", -2, nullptr, failed(ZAI_RC_BUFFER_LENGTH)},
      {"unmapped, length 5", 5, unmapped(), failed(ZAI_RC_BUFFER_ADDRESS)},
      {"unmapped, length -1", -1, unmapped(), failed(ZAI_RC_BUFFER_ADDRESS)},
      {"longer than the mapping", 4, tail, failed(ZAI_RC_BUFFER_ADDRESS)},
      {"no null byte before the hole", -1, tail, failed(ZAI_RC_BUFFER_ADDRESS)},
      {"null, length 0", 0, nullptr, kOk},
      {"unmapped, length 0", 0, unmapped(), kOk},
      {"exactly the mapping", 3, tail, kOk},
  };
  for (const auto& t : cases) {
    std::vector<std::string> before = dumpBag(bag_);
    // Each row is tried with an add under selector 2 and then a set of selector 1, which must give
    // the same codes.
    EXPECT_EQ(addString(bag_, 2, t.length, t.buffer), t.codes) << t.name;
    if (t.codes != kOk) {
      EXPECT_EQ(dumpBag(bag_), before) << t.name;
    }
    // Dumped again because a successful add has just changed the bag; the set is compared with the
    // state right before it.
    before = dumpBag(bag_);
    EXPECT_EQ(setString(bag_, 1, 0, t.length, t.buffer), t.codes) << t.name;
    if (t.codes != kOk) {
      EXPECT_EQ(dumpBag(bag_), before) << t.name;
    }
  }
  // The three rows that succeed each added an item under selector 2: two empty strings and "abc".
  // Selector 1 still has one item, with the value of the last successful set.
  EXPECT_EQ(userItems(bag_),
            (std::vector<std::string>{"1 2 0 'abc'", "2 2 0 ''", "2 2 0 ''", "2 2 0 'abc'"}));
}

TEST_F(StringAddressTest, ReadOnlyInputsAreEnough) {
  // The page is made writable just long enough to fill it, then read-only again before the calls
  // under test.
  ASSERT_EQ(mprotect(readOnly(), Pages::size(), PROT_READ | PROT_WRITE), 0);
  std::memset(readOnly(), 'r', Pages::size());
  // The null byte is the last byte of the page. With pages of 4096 bytes, length -1 stores 4095
  // bytes, while the explicit length stores all 4096, null byte included.
  readOnly()[Pages::size() - 1] = '\0';
  ASSERT_EQ(mprotect(readOnly(), Pages::size(), PROT_READ), 0);
  EXPECT_EQ(addString(bag_, 2, -1, readOnly()), kOk);
  EXPECT_EQ(addString(bag_, 3, static_cast<int32_t>(Pages::size()), readOnly()), kOk);
  int32_t length = kUntouched;
  // An empty buffer is enough here, as only the stored length is of interest; the truncation
  // warning is therefore expected.
  EXPECT_EQ(inquireString(bag_, 2, 0, 0, nullptr, &length, nullptr),
            warned(ZAI_RC_STRING_TRUNCATED));
  EXPECT_EQ(length, static_cast<int32_t>(Pages::size()) - 1);
  EXPECT_EQ(inquireString(bag_, 3, 0, 0, nullptr, &length, nullptr),
            warned(ZAI_RC_STRING_TRUNCATED));
  EXPECT_EQ(length, static_cast<int32_t>(Pages::size()));
}

// ---- The bag's character set ------------------------------------------------------------------

TEST(StringCcsidTest, StringsTakeTheCharacterSetOfTheirAddOrSet) {
  ScopedBag bag;
  // Added before any change, so it gets the character set 0 that a new bag has.
  ASSERT_EQ(addString(bag, 1, -1, "a"), kOk);
  ASSERT_EQ(setCcsid(bag, 850), kOk);
  ASSERT_EQ(addString(bag, 2, -1, "b"), kOk);
  ASSERT_EQ(setCcsid(bag, -5), kOk);  // any value but -1 is stored as it is
  ASSERT_EQ(addString(bag, 3, -1, "c"), kOk);
  EXPECT_EQ(userItems(bag), (std::vector<std::string>{"1 2 0 'a'", "2 2 850 'b'", "3 2 -5 'c'"}));
  ASSERT_EQ(setCcsid(bag, 1208), kOk);
  // Changing the bag's character set left the three stored strings alone. The set gives 1208 to
  // the one string it replaces; the other two keep 850 and -5.
  ASSERT_EQ(setString(bag, 1, 0, -1, "A"), kOk);
  EXPECT_EQ(userItems(bag),
            (std::vector<std::string>{"1 2 1208 'A'", "2 2 850 'b'", "3 2 -5 'c'"}));
}

TEST(StringCcsidTest, CharacterSetMinusOneRefusesAddAndSetButNotInquire) {
  ScopedBag bag;
  ASSERT_EQ(addString(bag, 1, -1, "kept"), kOk);
  // Storing -1 succeeds; it is the later add or set of a string that is refused.
  ASSERT_EQ(setCcsid(bag, -1), kOk);
  std::vector<std::string> before = dumpBag(bag);
  EXPECT_EQ(addString(bag, 2, -1, "x"), failed(ZAI_RC_CCSID));
  // An empty string is refused as well, although it has no bytes for a character set to describe.
  EXPECT_EQ(addString(bag, 1, 0, nullptr), failed(ZAI_RC_CCSID));
  // Selector 1 has one item, so index 5 does not exist. The character set is tested before the
  // item is looked up, and so its reason is reported for this index too.
  for (int32_t index : {0, ZAI_INDEX_ONLY, ZAI_INDEX_ALL, 5}) {
    EXPECT_EQ(setString(bag, 1, index, 4, "new!"), failed(ZAI_RC_CCSID)) << index;
  }
  // Selector 9 has no items. The set would simply add one, yet the character set stops it first.
  EXPECT_EQ(setString(bag, 9, ZAI_INDEX_ALL, 1, "x"), failed(ZAI_RC_CCSID));
  // Earlier checks still come first.
  EXPECT_EQ(addString(bag, 2, 5, nullptr), failed(ZAI_RC_BUFFER_ADDRESS));
  EXPECT_EQ(addString(bag, 2, -2, "x"), failed(ZAI_RC_BUFFER_LENGTH));
  EXPECT_EQ(setString(bag, 1, 0, -2, "x"), failed(ZAI_RC_BUFFER_LENGTH));
  EXPECT_EQ(dumpBag(bag), before);
  Outputs out;
  // An inquire reports the character set kept with the item, here 0, and does not look at the
  // bag's.
  EXPECT_EQ(inquireInto(bag, 1, 0, 4, &out), kOk);
  EXPECT_EQ(out, (Outputs{"kept", 4, 0}));
}

// ---- Set --------------------------------------------------------------------------------------

// Selector 1 twice ("first", "second") around an integer; the bag's character set 850 after
// they were added.
class StringSetTest : public ::testing::Test {
 protected:
  // The bag's character set is changed last, so all strings start with 0. An 850 in a later dump
  // therefore marks a string that a set has written.
  void SetUp() override {
    ASSERT_EQ(addString(bag_, 1, -1, "first"), kOk);
    Codes c;
    zaiVXAddInteger(bag_, 2, 20, &c.cc, &c.rc);
    ASSERT_EQ(c, kOk);
    ASSERT_EQ(addString(bag_, 1, -1, "second"), kOk);
    ASSERT_EQ(setCcsid(bag_, 850), kOk);
  }
  ScopedBag bag_;
};

TEST_F(StringSetTest, ItemKeepsItsPlaceAndTakesTheBagsCharacterSet) {
  // The steps build on each other: each list is the state after its own set and all those before
  // it. Index 1 is the second occurrence of selector 1, which lies behind the integer, and no step
  // moves an item to another place.
  struct {
    int32_t index;
    int32_t length;
    const char* buffer;
    std::vector<std::string> items;
  } steps[] = {
      {0, 5, "FIRST", {"1 2 850 'FIRST'", "2 1 20", "1 2 0 'second'"}},  // in place
      {1, -1, "2nd", {"1 2 850 'FIRST'", "2 1 20", "1 2 850 '2nd'"}},    // shorter
      {1, 9, "2nd\0long!", {"1 2 850 'FIRST'", "2 1 20", "1 2 850 '2nd\\x00long!'"}},
      {0, 0, "ignored", {"1 2 850 ''", "2 1 20", "1 2 850 '2nd\\x00long!'"}},  // empty
      {0, 0, nullptr, {"1 2 850 ''", "2 1 20", "1 2 850 '2nd\\x00long!'"}},    // empty again
      {0, 3, "abc", {"1 2 850 'abc'", "2 1 20", "1 2 850 '2nd\\x00long!'"}},   // from empty
  };
  for (const auto& step : steps) {
    EXPECT_EQ(setString(bag_, 1, step.index, step.length, step.buffer), kOk);
    EXPECT_EQ(userItems(bag_), step.items);
  }
}

TEST_F(StringSetTest, IndexAllLeavesOneStringAtTheEnd) {
  // Both occurrences of selector 1 are removed and the new string is added at the end, which is
  // why the integer of selector 2 now comes first in the dump.
  EXPECT_EQ(setString(bag_, 1, ZAI_INDEX_ALL, -1, "only"), kOk);
  EXPECT_EQ(userItems(bag_), (std::vector<std::string>{"2 1 20", "1 2 850 'only'"}));
  // It replaces an integer too, on a bag that does not check selectors.
  EXPECT_EQ(setString(bag_, 2, ZAI_INDEX_ALL, 0, nullptr), kOk);
  // With no occurrence to remove, the set amounts to an add.
  EXPECT_EQ(setString(bag_, 3, ZAI_INDEX_ALL, 1, "3"), kOk);
  EXPECT_EQ(userItems(bag_),
            (std::vector<std::string>{"1 2 850 'only'", "2 2 850 ''", "3 2 850 '3'"}));
}

// The table pairs selectors and indexes that cannot be set with their reasons, and the whole dump,
// system items included, must stay the same after each.
TEST_F(StringSetTest, FailedSetsChangeNothing) {
  std::vector<std::string> before = dumpBag(bag_);
  // Selector 1 occurs twice, so index 2 is the first one missing and the index for an only
  // occurrence is ambiguous. Selector 2 exists but is an integer. For the system items a set at
  // one index fails on the type, while a set of all occurrences fails on the rules for removing
  // them.
  struct {
    int32_t selector;
    int32_t index;
    Codes codes;
  } cases[] = {
      {1, 2, failed(ZAI_RC_INDEX_NOT_PRESENT)},
      {1, ZAI_INDEX_ONLY, failed(ZAI_RC_SELECTOR_NOT_UNIQUE)},
      {1, -3, failed(ZAI_RC_INDEX)},
      {9, 0, failed(ZAI_RC_SELECTOR_NOT_PRESENT)},
      {2, 0, failed(ZAI_RC_WRONG_ITEM_TYPE)},
      {ZAI_SEL_CCSID, 0, failed(ZAI_RC_WRONG_ITEM_TYPE)},
      {ZAI_SEL_CCSID, ZAI_INDEX_ALL, failed(ZAI_RC_SYSTEM_ITEM_DELETE)},
      {ZAI_SEL_BAG_OPTIONS, ZAI_INDEX_ALL, failed(ZAI_RC_SYSTEM_ITEM_READ_ONLY)},
      {-10, 0, failed(ZAI_RC_SELECTOR_NOT_SUPPORTED)},
      {ZAI_SEL_ALL_USER, 0, failed(ZAI_RC_SELECTOR_NOT_SUPPORTED)},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(setString(bag_, t.selector, t.index, 3, "xyz"), t.codes)
        << t.selector << " " << t.index;
    EXPECT_EQ(dumpBag(bag_), before);
  }
}

// ---- Selector rules and system bags -----------------------------------------------------------

TEST(StringSelectorTest, RangeAppliesOnlyToBagsThatCheckSelectors) {
  // Three bags take the same adds: one without options, one that checks selectors and one for
  // administration.
  ScopedBag plain;
  ScopedBag checking(ZAI_OPT_CHECK_SELECTORS);
  ScopedBag admin(ZAI_OPT_ADMIN_BAG);
  // The checking bag takes selectors from 2001 to 4000, both ends included. The plain bag takes
  // any of the listed selectors from 0 upward, and both refuse the negative ones.
  struct {
    int32_t selector;
    Codes plain;
    Codes checking;
  } cases[] = {
      {5, kOk, failed(ZAI_RC_SELECTOR_RANGE)},
      {2000, kOk, failed(ZAI_RC_SELECTOR_RANGE)},
      {2001, kOk, kOk},
      {4000, kOk, kOk},
      {4001, kOk, failed(ZAI_RC_SELECTOR_RANGE)},
      {0, kOk, failed(ZAI_RC_SELECTOR_RANGE)},
      {-1, failed(ZAI_RC_SELECTOR_RANGE), failed(ZAI_RC_SELECTOR_RANGE)},
      {-10, failed(ZAI_RC_SELECTOR_RANGE), failed(ZAI_RC_SELECTOR_RANGE)},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(addString(plain, t.selector, 1, "x"), t.plain) << t.selector;
    EXPECT_EQ(addString(checking, t.selector, 1, "x"), t.checking) << t.selector;
    // The administration bag is held to the checking column, although the option to check
    // selectors was not given.
    EXPECT_EQ(addString(admin, t.selector, 1, "x"), t.checking) << t.selector;
    // A set of all occurrences reaches the range test the same way (negative ones go to the
    // system-selector rules).
    if (t.selector >= 0) {
      // Where the add succeeded this replaces the item it left; where it was refused, the set must
      // fail for the same reason.
      EXPECT_EQ(setString(checking, t.selector, ZAI_INDEX_ALL, 1, "y"), t.checking) << t.selector;
    }
  }
  Outputs out;
  // The range is tested before the lookup, so the reason is the range and not a missing selector.
  // The plain bag holds selector 5 from the loop above.
  EXPECT_EQ(inquireInto(checking, 5, 0, 1, &out), failed(ZAI_RC_SELECTOR_RANGE));
  EXPECT_EQ(inquireInto(plain, 5, 0, 1, &out), kOk);
  // The same negative selector gives a different reason on an inquire than on an add, which
  // reports the range.
  EXPECT_EQ(inquireInto(checking, -10, 0, 1, &out), failed(ZAI_RC_SELECTOR_NOT_SUPPORTED));
}

TEST(StringSystemBagTest, ChangesAreRefusedAndInquiresWork) {
  ScopedSystemBag bag;
  zai::Codes internal;
  // Exported calls cannot fill a system bag, so the item goes in through the internal call, which
  // does not refuse it. The character set is passed directly here, so the later 37 comes from the
  // item.
  zaiAddString(resolveBag(bag), 2001, ByteView::checked("sys!", 4), 37, internal);
  ASSERT_TRUE(internal.ok());
  std::vector<std::string> before = dumpBag(bag);
  EXPECT_EQ(addString(bag, 2001, -1, "x"), failed(ZAI_RC_SYSTEM_BAG_READ_ONLY));
  // Selector, length and buffer are all bad here as well; that the bag is read-only must be
  // reported ahead of them. The set of -8 below does the same.
  EXPECT_EQ(addString(bag, -1, -2, nullptr), failed(ZAI_RC_SYSTEM_BAG_READ_ONLY));
  EXPECT_EQ(setString(bag, 2001, 0, -1, "x"), failed(ZAI_RC_SYSTEM_BAG_READ_ONLY));
  EXPECT_EQ(setString(bag, -8, ZAI_INDEX_ALL, -2, nullptr), failed(ZAI_RC_SYSTEM_BAG_READ_ONLY));
  EXPECT_EQ(dumpBag(bag), before);
  Outputs out;
  EXPECT_EQ(inquireInto(bag, 2001, 0, 4, &out), kOk);
  EXPECT_EQ(out, (Outputs{"sys!", 4, 37}));
}

// ---- Order of checks and the exported-call trace of an add ------------------------------------

// The value written after the text `label` in the exported-call trace, as hex, or "" if none.
std::string tracedAfter(const std::vector<std::string>& texts, const std::string& label) {
  // Writing the bound as i + 1 < size keeps texts[i + 1] inside the list and ends at once for an
  // empty one. The text must equal the label completely, so "Reason:" does not match the entry
  // line that merely announces the output parameter.
  for (size_t i = 0; i + 1 < texts.size(); i++) {
    if (texts[i] == label) return texts[i + 1];
  }
  return "";
}

TEST(StringAddTraceTest, AllChecksComeBeforeBothTraces) {
  ScopedBag bag;
  ScopedSystemBag system;
  ScopedBag checking(ZAI_OPT_CHECK_SELECTORS);
  ScopedBag minusOne;
  ASSERT_EQ(setCcsid(minusOne, -1), kOk);
  // Most rows carry further errors behind the one expected: "range before length" also has a bad
  // length and a null buffer. The order shown is handle, system bag, selector, length, buffer,
  // character set.
  struct {
    const char* name;
    int32_t bag;
    int32_t selector;
    int32_t length;
    const char* buffer;
    Codes codes;
    // The four bytes of the reason, lowest first: 2330 is 0x091a and appears as #1a090000.
    const char* reasonHex;
  } cases[] = {
      {"no bag", 3, 2001, 1, "x", failed(ZAI_RC_BAG_HANDLE), "#10090000"},
      {"no bag, bad selector and buffer", ZAI_NO_BAG, -10, -5, nullptr, failed(ZAI_RC_BAG_HANDLE),
       "#10090000"},
      {"system bag", system, -10, -5, nullptr, failed(ZAI_RC_SYSTEM_BAG_READ_ONLY), "#0b090000"},
      {"negative selector before range", checking, -10, -5, nullptr, failed(ZAI_RC_SELECTOR_RANGE),
       "#00090000"},
      {"range before length", checking, 5, -5, nullptr, failed(ZAI_RC_SELECTOR_RANGE), "#00090000"},
      {"length before buffer", bag, 5, -5, nullptr, failed(ZAI_RC_BUFFER_LENGTH), "#d5070000"},
      {"buffer before character set", minusOne, 5, 5, nullptr, failed(ZAI_RC_BUFFER_ADDRESS),
       "#d4070000"},
      {"character set", minusOne, 5, 5, "abcde", failed(ZAI_RC_CCSID), "#1a090000"},
      {"stored", bag, 5, 5, "abcde", kOk, "#00000000"},
  };
  for (const auto& t : cases) {
    TraceCapture capture;
    EXPECT_EQ(addString(t.bag, t.selector, t.length, t.buffer), t.codes) << t.name;
    std::vector<std::string> texts = capture.apiTexts();
    // An assertion that stops the test, because front() on an empty list is undefined.
    ASSERT_FALSE(texts.empty()) << t.name;
    // Entry and exit texts must be there for refused adds too, since an add starts its trace
    // whatever the checks found.
    EXPECT_EQ(texts.front(), "vxAddString >>") << t.name;
    EXPECT_NE(std::find(texts.begin(), texts.end(), "vxAddString <<"), texts.end()) << t.name;
    EXPECT_EQ(tracedAfter(texts, "Reason:"), t.reasonHex) << t.name;
  }
}

// A 32-bit value as the trace shows it.
std::string hex4(int32_t v) {
  static const char* digits = "0123456789abcdef";
  std::string out = "#";
  for (int i = 0; i < 4; i++) {
    // Takes the bytes from the lowest up, whatever the byte order of the machine: 5 becomes
    // #05000000. The cast to unsigned makes -1 come out as #ffffffff without shifting a negative
    // number.
    auto b = static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i));
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

TEST(StringTraceTest, AddShowsTheCountedBytesOrNull) {
  ScopedBag bag;
  // The trace shows the bytes the call would store, so length -1 stops at the null byte and the
  // 'z' stays out. Length 0 shows NULL although the address is valid. The last row is a failing
  // add, which is traced all the same.
  struct {
    int32_t length;
    const char* buffer;
    std::string shown;  // after "Buffer:"
  } cases[] = {
      {-1, "abc\0z", "#616263"},
      {2, "abc", "#6162"},
      {0, "abc", "NULL"},
      {5, nullptr, "NULL"},
  };
  for (const auto& t : cases) {
    TraceCapture capture;
    Codes c = addString(bag, 5, t.length, t.buffer);
    // On entry inputs appear with their values and outputs by name only; on exit it is the other
    // way round. The labels are compared exactly, including the entry's "Bufferlength:" beside the
    // exit's "BufferLength".
    std::vector<std::string> expected = {"vxAddString >>",
                                         "Bag:",
                                         hex4(bag),
                                         "Selector:",
                                         hex4(5),
                                         "Bufferlength:",
                                         hex4(t.length),
                                         "Buffer:",
                                         t.shown,
                                         "Compcode      : Output Parm",
                                         "Reason        : Output Parm",
                                         "vxAddString <<",
                                         "Bag           : Input  Parm",
                                         "Selector      : Input  Parm",
                                         "BufferLength  : Input  Parm",
                                         "Buffer        : Input  Parm",
                                         "Compcode:",
                                         hex4(c.cc),
                                         "Reason:",
                                         hex4(c.rc)};
    EXPECT_EQ(capture.apiTexts(), expected) << t.length;
  }
}

TEST(StringTraceTest, InquireShowsItsOutputsOnExit) {
  ScopedBag bag;
  ASSERT_EQ(addString(bag, 5, -1, "abc"), kOk);
  // One byte longer than "abc", so that the padding is visible in the trace: #61626320 ends with
  // the blank, 0x20.
  char buffer[4];
  int32_t length = kUntouched;
  int32_t ccsid = kUntouched;
  // The part that both inquires share. It stops before the character set on exit, the first text
  // that depends on whether its address was null.
  const std::vector<std::string> entry = {"vxInquireString >>",
                                          "Bag:",
                                          hex4(bag),
                                          "Selector:",
                                          hex4(5),
                                          "ItemIndex:",
                                          hex4(0),
                                          "Bufferlength:",
                                          hex4(4),
                                          "Buffer        : Output Parm",
                                          "Stringlength  : Output Parm",
                                          "CodedCharSetId: Output Parm",
                                          "Compcode      : Output Parm",
                                          "Reason        : Output Parm",
                                          "vxInquireString <<",
                                          "Bag           : Input  Parm",
                                          "Selector      : Input  Parm",
                                          "ItemIndex     : Input  Parm",
                                          "BufferLength  : Input  Parm",
                                          "Buffer:",
                                          "#61626320",
                                          "StringLength:",
                                          hex4(3)};
  {
    // Each capture has a block of its own, so the first has ended before the second inquire runs.
    TraceCapture capture;
    EXPECT_EQ(inquireString(bag, 5, 0, 4, buffer, &length, nullptr), kOk);
    std::vector<std::string> expected = entry;
    // A null address gives one text with NULL in it, whereas a valid one, as in the next block,
    // gives a label and then the value.
    expected.insert(expected.end(),
                    {"CodedCharSetId: NULL", "Compcode:", hex4(0), "Reason:", hex4(0)});
    EXPECT_EQ(capture.apiTexts(), expected);
  }
  {
    TraceCapture capture;
    EXPECT_EQ(inquireString(bag, 5, 0, 4, buffer, &length, &ccsid), kOk);
    std::vector<std::string> expected = entry;
    expected.insert(expected.end(),
                    {"CodedCharSetId:", hex4(0), "Compcode:", hex4(0), "Reason:", hex4(0)});
    EXPECT_EQ(capture.apiTexts(), expected);
  }
}

// The set succeeds with a readable buffer, yet the trace says NULL for it on entry. The length is
// still shown as the caller gave it, -1.
TEST(StringTraceTest, SetNeverShowsItsBuffer) {
  ScopedBag bag;
  ASSERT_EQ(addString(bag, 5, -1, "abc"), kOk);
  TraceCapture capture;
  EXPECT_EQ(setString(bag, 5, 0, -1, "xyz"), kOk);
  std::vector<std::string> expected = {"vxSetString >>",
                                       "Bag:",
                                       hex4(bag),
                                       "Selector:",
                                       hex4(5),
                                       "ItemIndex:",
                                       hex4(0),
                                       "Bufferlength:",
                                       hex4(-1),
                                       "Buffer:",
                                       "NULL",
                                       "Compcode      : Output Parm",
                                       "Reason        : Output Parm",
                                       "vxSetString <<",
                                       "Bag           : Input  Parm",
                                       "Selector      : Input  Parm",
                                       "ItemIndex     : Input  Parm",
                                       "BufferLength  : Input  Parm",
                                       "Buffer        : Input  Parm",
                                       "Compcode:",
                                       hex4(0),
                                       "Reason:",
                                       hex4(0)};
  EXPECT_EQ(capture.apiTexts(), expected);
}

// A bag whose character-set item was removed from inside the library: reading it fails, and
// that failure is what an add or set of a string reports.
TEST(StringCcsidTest, MissingCharacterSetItemFailsAddAndSet) {
  ScopedBag bag;
  ASSERT_EQ(addString(bag, 5, -1, "abc"), kOk);
  zai::Codes internal;
  // Goes through the internal call, since the exported ones refuse to remove this item.
  zaiDeleteItem(resolveBag(bag), ZAI_SEL_CCSID, 0, true, internal);
  ASSERT_TRUE(internal.ok());
  std::vector<std::string> before = dumpBag(bag);
  EXPECT_EQ(addString(bag, 6, -1, "x"), failed(ZAI_RC_SELECTOR_NOT_PRESENT));
  EXPECT_EQ(setString(bag, 5, 0, -1, "x"), failed(ZAI_RC_SELECTOR_NOT_PRESENT));
  // A set of all occurrences must fail before it removes anything: the old string of selector 5 is
  // still in the dump compared below.
  EXPECT_EQ(setString(bag, 5, ZAI_INDEX_ALL, -1, "x"), failed(ZAI_RC_SELECTOR_NOT_PRESENT));
  EXPECT_EQ(dumpBag(bag), before);
  // With a second character-set item, the first one counts.
  zaiAddInteger(resolveBag(bag), ZAI_SEL_CCSID, 500, internal);
  // 500 was added first and so lies in front of 600; the string must take 500.
  zaiAddInteger(resolveBag(bag), ZAI_SEL_CCSID, 600, internal);
  EXPECT_EQ(addString(bag, 6, -1, "x"), kOk);
  // This bag no longer begins with nine system items, so just its last line is compared, which is
  // the string added a moment ago.
  EXPECT_EQ(userItems(bag).back(), "6 2 500 'x'");
}

// ---- Memory failures --------------------------------------------------------------------------

// Options 0 with `strings` string items under selectors 1 to 3 in turn (values "v<i>"), after
// the character set was set to 850 for the later ones.
std::unique_ptr<ScopedBag> stringBag(int32_t strings) {
  auto bag = std::make_unique<ScopedBag>();
  for (int32_t i = 0; i < strings; i++) {
    // With 6 strings the change comes before i = 3, so v0 to v2 have character set 0 and v3 to v5
    // have 850. With none the loop does not run and the bag keeps its first character set.
    if (i == strings / 2) {
      EXPECT_EQ(setCcsid(*bag, 850), kOk);
    }
    std::string value = "v" + std::to_string(i);
    EXPECT_EQ(addString(*bag, 1 + i % 3, -1, value.c_str()), kOk);
  }
  return bag;
}

struct StringSweepCase {
  const char* name;
  int32_t strings;
  // Takes the bag's handle and makes the one call whose allocations are made to fail.
  std::function<Codes(int32_t)> call;
  // 0 for calls that must leave the bag entirely as it was.
  int32_t replaced;  // for a set with index -2: the selector whose occurrences may be gone
  bool heapCopy;     // the call makes a copy of the bytes
  bool memory;       // the call must take memory from the common services
};

// The parameters are the call, the kind of allocation that fails, and the flag handed on to the
// sweep as sticky.
class StringMemoryTest
    : public ::testing::TestWithParam<std::tuple<StringSweepCase, XcsFault, bool>> {};

TEST_P(StringMemoryTest, EveryFailedAllocationLeavesTheBagAsItWas) {
  const auto& [t, fault, sticky] = GetParam();
  // stringBag builds the same contents each time, so the dump of a separate bag can stand for the
  // state of every bag the sweep makes.
  const std::vector<std::string> original = dumpBag(*stringBag(t.strings));
  int failures = sweepAllocations(
      fault, sticky, [&] { return stringBag(t.strings); },
      [&](ScopedBag& bag) { return t.call(bag); },
      [&](ScopedBag& bag, int n, Codes codes) {
        // A failed allocation of either kind must surface as the same reason, whatever the call
        // was doing at the time.
        EXPECT_EQ(codes, failed(ZAI_RC_NO_STORAGE)) << "allocation " << n;
        std::vector<std::string> expected = original;
        std::vector<std::string> after = dumpBag(bag);
        // A set of all occurrences first deletes and then adds. If the add fails, two states are
        // acceptable: the original one, or the original without the replaced selector, but with
        // everything else in place.
        if (t.replaced != 0 && after != expected) {
          // The deletion went through and only the add failed: the selector is gone.
          std::string prefix = std::to_string(t.replaced) + " ";
          // The prefix ends in a blank, so "3 " matches the lines of selector 3 but not those of a
          // selector such as 30.
          std::erase_if(expected, [&](const std::string& s) { return s.starts_with(prefix); });
        }
        EXPECT_EQ(after, expected) << "allocation " << n;
      });
  // Picks the flag that belongs to the kind of fault injected. A call said to copy no bytes must
  // come through the heap sweep without a failure; for the other kind a false flag makes no claim,
  // so any count passes.
  bool mustFail = fault == XcsFault::kHeap ? t.heapCopy : t.memory;
  if (mustFail) {
    EXPECT_GT(failures, 0);
  } else if (fault == XcsFault::kHeap) {
    EXPECT_EQ(failures, 0);
  }
}

// A bag of 31 strings has 40 items with its nine system items, and one of 6 strings has 15.
// Selector 2 at index 1 of the small bag holds "v4", so "XY" has the same length and needs no new
// copy, while "longer" does. Empty strings need no copy either, but adding one to the large bag
// must still take memory.
const StringSweepCase kStringSweeps[] = {
    {"AddNewSelector", 0, [](int32_t b) { return addString(b, 5, 4, "data"); }, 0, true, false},
    {"AddToFullVector", 31, [](int32_t b) { return addString(b, 2, -1, "data"); }, 0, true, true},
    {"AddEmptyToFullVector", 31, [](int32_t b) { return addString(b, 2, 0, nullptr); }, 0, false,
     true},
    {"SetOtherLength", 6, [](int32_t b) { return setString(b, 2, 1, -1, "longer"); }, 0, true,
     false},
    {"SetSameLength", 6, [](int32_t b) { return setString(b, 2, 1, 2, "XY"); }, 0, false, false},
    {"SetEmpty", 6, [](int32_t b) { return setString(b, 2, 0, 0, nullptr); }, 0, false, false},
    {"SetAll", 31, [](int32_t b) { return setString(b, 3, ZAI_INDEX_ALL, -1, "all"); }, 3, true,
     true},
    {"SetAllAbsent", 31, [](int32_t b) { return setString(b, 7, ZAI_INDEX_ALL, -1, "new"); }, 7,
     true, true},
};

// Eight calls, two kinds of fault and both values of sticky make 32 tests.
INSTANTIATE_TEST_SUITE_P(Calls, StringMemoryTest,
                         ::testing::Combine(::testing::ValuesIn(kStringSweeps),
                                            ::testing::Values(XcsFault::kMemory, XcsFault::kHeap),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           // Joins the three parameters into a name such as SetAllHeapSticky.
                           // GoogleTest needs names that are unique and made of plain letters and
                           // digits, which holds as long as the names in the table do so too.
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == XcsFault::kHeap ? "Heap" : "Memory") +
                                  (std::get<2>(info.param) ? "Sticky" : "Once");
                         });

}  // namespace
}  // namespace zai::test
