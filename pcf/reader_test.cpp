// The reader through zaiVXBufferToBag: every structure type into items, the shapes refused, the
// selector rules, groups and their bound, the call's own checks, and its trace.
#include "pcf/reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bag_items.h"
#include "pcf/format.h"
#include "pcf/reader_parts.h"
#include "pcf_builder.h"
#include "test_support.h"

namespace zai::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// ZAI_NO_BAG is the default because the call refuses other values for the options bag:
// ChecksTheBagsInOrderAndChangesNothingWhenOneFails passes 0 and a live bag and gets
// ZAI_RC_OPTIONS for both.
Codes readInto(int32_t bag, int32_t length, const void* buffer, int32_t options = ZAI_NO_BAG) {
  Codes c;
  zaiVXBufferToBag(options, length, buffer, bag, &c.cc, &c.rc);
  return c;
}
Codes readInto(int32_t bag, const PcfBuilder& m) { return readInto(bag, m.size(), m.data()); }

// The length is passed by hand because a std::string built from a bare literal stops at its first
// zero byte: s("ab\0\0\0", 5) is five bytes long, where "ab\0\0\0" alone would give two. n must
// not exceed the literal's own size.
std::string s(const char* bytes, size_t n) { return std::string(bytes, n); }

// ---- Every structure type ----------------------------------------------------------------------

struct TypeCase {
  // Also becomes the suffix of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  // Appends the structures under test to a builder that already holds the 36-byte header.
  std::function<void(PcfBuilder&)> build;
  // The expected user items in bag order, each written as selector, item type, then the value's
  // parts. "6 2 850 'abc  '" is selector 6, type 2, character set 850 and the bytes; a filter puts
  // its operator before the value, so "9 5 4 -3" is operator 4 on -3. A group shows its own items
  // in braces.
  std::vector<std::string> items;
};

// Beside one plain case per structure type, the rows fix the edges: trailing blanks of a string
// are kept, an empty string still makes an item, an empty list makes none and is no error, and a
// selector may come twice with the same type, giving two items.
const TypeCase kTypeCases[] = {
    {"Integer", [](PcfBuilder& m) { m.integer(5, -7); }, {"5 1 -7"}},
    {"String", [](PcfBuilder& m) { m.string(6, 850, "abc  "); }, {"6 2 850 'abc  '"}},
    {"EmptyString", [](PcfBuilder& m) { m.string(6, 37, ""); }, {"6 2 37 ''"}},
    {"IntegerList",
     [](PcfBuilder& m) {
       // The values are out of order on purpose: the items must follow the message and not be
       // sorted.
       m.integerList(5, {3, 1, 2});
     },
     {"5 1 3", "5 1 1", "5 1 2"}},
    {"EmptyIntegerList", [](PcfBuilder& m) { m.integerList(5, {}); }, {}},
    {"StringList",
     [](PcfBuilder& m) {
       // The element length is 5, so "ab" is stored with three zero bytes, and these must come
       // back as part of the value. Trimming at the first zero byte would lose them.
       m.stringList(7, 1208, 5, {s("ab\0\0\0", 5), "hello"});
     },
     {"7 2 1208 'ab\\x00\\x00\\x00'", "7 2 1208 'hello'"}},
    {"StringListOfEmptyElements",
     [](PcfBuilder& m) {
       // With element length 0 the elements take no bytes in the message, so the number of items
       // can come only from the count field.
       m.stringList(7, 500, 0, {"", ""});
     },
     {"7 2 500 ''", "7 2 500 ''"}},
    {"ByteString",
     [](PcfBuilder& m) { m.byteString(6001, s("\x01\x00\xff", 3)); },
     {"6001 4 '\\x01\\x00\\xff'"}},
    {"IntegerFilter", [](PcfBuilder& m) { m.integerFilter(9, 4, -3); }, {"9 5 4 -3"}},
    {"StringFilter",
     [](PcfBuilder& m) { m.stringFilter(2001, 2, 37, "xy"); },
     {"2001 6 2 37 'xy'"}},
    {"ByteStringFilter",
     [](PcfBuilder& m) { m.byteStringFilter(7001, 5, s("\0\1", 2)); },
     {"7001 8 5 '\\x00\\x01'"}},
    {"Integer64",
     [](PcfBuilder& m) { m.integer64(3, INT64_MIN + 1); },
     {"3 7 " + std::to_string(INT64_MIN + 1)}},
    {"Integer64List",
     [](PcfBuilder& m) {
       // 1LL << 40 is 1099511627776, whose low 32 bits are 0, so a value cut to 32 bits would show
       // at once; -1 tests that the sign survives.
       m.integer64List(4, {1LL << 40, -1});
     },
     {"4 7 1099511627776", "4 7 -1"}},
    {"Group",
     [](PcfBuilder& m) { m.beginGroup(8001).integer(1, 2).string(2, 850, "x").endGroup(); },
     {"8001 3 {1 1 2; 2 2 850 'x'}"}},
    {"EmptyGroup", [](PcfBuilder& m) { m.beginGroup(0).endGroup(); }, {"0 3 {}"}},
    {"GroupThenInteger",
     [](PcfBuilder& m) {
       // The integer is found only if the group's extent covers its content: 16 bytes for the
       // group, 16 for its integer and 28 for the string (20 + 5, padded to a multiple of 4) make
       // 60, so the next structure starts at 36 + 60 = 96.
       m.beginGroup(10).integer(1, 2).string(2, 850, "hello").endGroup().integer(11, 3);
     },
     {"10 3 {1 1 2; 2 2 850 'hello'}", "11 1 3"}},
    {"SameSelectorTwice", [](PcfBuilder& m) { m.integer(7, 1).integer(7, 2); }, {"7 1 1", "7 1 2"}},
    {"IntegerListWithRoomToSpare",
     [](PcfBuilder& m) {
       // One value makes a structure of 16 + 4 = 20 bytes; the next line claims 24, one value more
       // than the count says.
       m.integerList(5, {4});
       m.setField(0, PcfBuilder::kLengthField, 24);  // the last 4 bytes are skipped
       // Supplies the 4 bytes the new length claims, without counting them as a parameter. They
       // must be added before the next integer, so that it starts at 36 + 24 = 60, where the
       // reader looks for it.
       m.trailing(s("\0\0\0\0", 4));
       m.integer(6, 9);
     },
     {"5 1 4", "6 1 9"}},
    {"BytesAfterTheLastParameter",
     [](PcfBuilder& m) { m.integer(1, 1).trailing("garbage after the parameters"); },
     {"1 1 1"}},
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages instead
// of the bytes of the struct.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class ReaderTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ReaderTypes, BecomeItemsOfTheirType) {
  PcfBuilder m;
  GetParam().build(m);
  ScopedBag bag;
  EXPECT_EQ(readInto(bag, m), kOk);
  // ElementsAreArray compares both the order and the number of items, so a surplus item fails the
  // row as well.
  EXPECT_THAT(userItems(bag), ElementsAreArray(GetParam().items));
}

INSTANTIATE_TEST_SUITE_P(Structures, ReaderTypes, ::testing::ValuesIn(kTypeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Reader, HeaderFieldsBecomeSystemItems) {
  // The values differ, except that type and version are both 2, so most mix-ups between two header
  // fields would show in the items below.
  PcfBuilder m({.type = 2,
                .version = 2,
                .command = 13,
                .msgSeqNumber = 4,
                .control = 0,
                .compCode = 1,
                .reason = 3008});
  ScopedBag bag(ZAI_OPT_ADMIN_BAG);
  EXPECT_EQ(readInto(bag, m), kOk);
  // The items -8 and -1 belong to the bag and not to the message. The other seven come from the
  // header: type in -2, version in -9, command in -3, sequence number in -4, control in -5,
  // completion code in -6 and reason in -7.
  EXPECT_THAT(systemItems(bag), ElementsAre("-8=15", "-1=0", "-2=2", "-9=2", "-3=13", "-4=4",
                                            "-5=0", "-6=1", "-7=3008"));
  EXPECT_THAT(userItems(bag), IsEmpty());
}

TEST(Reader, AnyHeaderTypeIsStoredUnchanged) {
  // No message type has this value; the reader does not judge the type, so even a negative number
  // must arrive in item -2, the third system item.
  PcfBuilder m({.type = -12345});
  ScopedBag bag;
  EXPECT_EQ(readInto(bag, m), kOk);
  EXPECT_EQ(systemItems(bag)[2], "-2=-12345");
}

TEST(Reader, EmptiesTheBagFirstAndKeepsItsCharacterSet) {
  ScopedBag bag;
  Codes c;
  zaiVXSetInteger(bag, ZAI_SEL_CCSID, ZAI_INDEX_ONLY, 1208, &c.cc, &c.rc);
  // An item from before the read; it must be missing from the list checked after it.
  zaiVXAddInteger(bag, 99, 1, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  PcfBuilder m;
  // The string brings its own character set, 850, which must win over the 1208 set on the bag.
  m.string(1, 850, "x");
  EXPECT_EQ(readInto(bag, m), kOk);
  EXPECT_THAT(userItems(bag), ElementsAre("1 2 850 'x'"));
  EXPECT_EQ(systemItems(bag)[1], "-1=1208");
  // A failing message leaves the character set too.
  EXPECT_EQ(readInto(bag, 10, m.data()), failed(ZAI_RC_PCF_HEADER));
  EXPECT_EQ(systemItems(bag)[1], "-1=1208");
  // The 'x' of the first read is gone although the second message is refused: the bag is emptied
  // before the header is tested.
  EXPECT_THAT(userItems(bag), IsEmpty());
}

// The bytes of read strings live as long as their items, whatever is done to the other items,
// and a second read into the same bag reuses the memory of the first. Strings of 700 bytes fill
// more than one block of the bag's byte store.
TEST(Reader, ReadStringsKeepTheirBytesThroughChangesAndTheNextRead) {
  const std::string big(700, 'b');
  PcfBuilder first;
  first.string(1, 850, "one").string(2, 850, big).string(3, 850, "three").string(4, 850, big);
  ScopedBag bag;
  ASSERT_EQ(readInto(bag, first), kOk);
  Codes c;
  // The new value has 15 bytes where the read one had 3, so it cannot simply overwrite it in
  // place. The length -1 stands for a zero-terminated value.
  zaiVXSetString(bag, 1, 0, -1, const_cast<char*>("longer than one"), &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  // The same length as the value read, 5 bytes, as the counterpart to the growing set above.
  zaiVXSetString(bag, 3, 0, 5, const_cast<char*>("THREE"), &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  // Removes one of the two big strings from between the others; the values read before and after
  // it must stay intact.
  zaiVXDeleteItem(bag, 2, 0, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  // A set stores the bag's character set.
  EXPECT_THAT(userItems(bag), ElementsAre("1 2 0 'longer than one'", "3 2 0 'THREE'",
                                          "4 2 850 '" + big + "'"));
  // New selectors, lengths and character set, so that a leftover of the first read would be seen
  // in the items.
  PcfBuilder second;
  second.string(5, 37, big).string(6, 37, "six");
  ASSERT_EQ(readInto(bag, second), kOk);
  EXPECT_THAT(userItems(bag), ElementsAre("5 2 37 '" + big + "'", "6 2 37 'six'"));
  zaiVXClearBag(bag, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  EXPECT_THAT(userItems(bag), IsEmpty());
}

TEST(Reader, ReadsAMessageAtAnyAddress) {
  PcfBuilder m;
  m.integer(1, 5).string(2, 850, "abcde").integer64(3, 7);
  // Three spare bytes in front shift the message off the alignment of the vector's memory, so the
  // 32-bit and 64-bit fields lie at odd addresses. A reader that loaded them through plain integer
  // pointers would rely on an alignment it does not have.
  std::vector<unsigned char> shifted(m.bytes().size() + 3);
  std::memcpy(shifted.data() + 3, m.data(), m.bytes().size());
  ScopedBag bag;
  EXPECT_EQ(readInto(bag, m.size(), shifted.data() + 3), kOk);
  EXPECT_THAT(userItems(bag), ElementsAre("1 1 5", "2 2 850 'abcde'", "3 7 7"));
}

// ---- Shapes refused ----------------------------------------------------------------------------

// A valid message of five structures: integer, group {integer, string}, string list; the damage
// of each case is applied to it.
PcfBuilder validMessage() {
  // The structures start at 36 (integer), 52 (group), 68 and 84 (the group's members) and 108
  // (list), and the message ends at 140. The header counts three parameters, because the members
  // of a group count only in their group.
  PcfBuilder m;
  m.integer(1, 10);                                                  // structure 0
  m.beginGroup(2).integer(3, 30).string(4, 850, "four").endGroup();  // 1, 2, 3
  // Two elements of 3 bytes make 24 + 6 = 30, padded to 32. The list so has 8 bytes of room, and
  // "de" is filled with a zero byte.
  m.stringList(5, 37, 3, {"abc", "de"});                             // 4
  return m;
}
// Indexes for setField in the order the structures were added, with the group and its members each
// taking one. A structure inserted into validMessage() moves the ones behind it.
constexpr size_t kIntegerAt = 0, kGroupAt = 1, kInnerStringAt = 3, kListAt = 4;
const std::vector<std::string> kAllItems = {"1 1 10", "2 3 {3 1 30; 4 2 850 'four'}",
                                            "5 2 37 'abc'", "5 2 37 'de\\x00'"};

struct ShapeCase {
  const char* name;
  // Changes a fresh copy of validMessage(), so the cases do not affect one another.
  std::function<void(PcfBuilder&)> damage;
  Codes codes;
  size_t itemsLeft;  // the first n items of kAllItems (a list counts per element)
};

// The numbers passed to setField are byte offsets in a structure: 8 is the selector, 12 a group's
// parameter count, 16 a string's length or a list's count, 20 a list's element length. The inner
// string has 24 - 20 = 4 bytes of room, so length 9 is refused. Damage inside the group costs the
// whole group and leaves one item, while damage in the list leaves two. A group count of 4 takes
// the list as the third member and then runs off the end.
const ShapeCase kShapeCases[] = {
    {"Intact", [](PcfBuilder&) {}, kOk, 4},
    {"Empty", [](PcfBuilder& m) { m.truncate(0); }, failed(ZAI_RC_PCF_HEADER), 0},
    {"ShorterThanAHeader", [](PcfBuilder& m) { m.truncate(35); }, failed(ZAI_RC_PCF_HEADER), 0},
    {"HeaderLength40", [](PcfBuilder& m) { m.set32(4, 40); }, failed(ZAI_RC_PCF_HEADER), 0},
    {"HeaderLength35", [](PcfBuilder& m) { m.set32(4, 35); }, failed(ZAI_RC_PCF_HEADER), 0},
    {"Version0", [](PcfBuilder& m) { m.set32(PcfBuilder::kVersionField, 0); },
     failed(ZAI_RC_PCF_HEADER), 0},
    {"Version4", [](PcfBuilder& m) { m.set32(PcfBuilder::kVersionField, 4); },
     failed(ZAI_RC_PCF_HEADER), 0},
    {"NegativeParameterCount", [](PcfBuilder& m) { m.set32(PcfBuilder::kCountField, -1); },
     failed(ZAI_RC_PCF_HEADER), 0},
    {"CountBeyondTheMessage", [](PcfBuilder& m) { m.set32(PcfBuilder::kCountField, 4); },
     failed(ZAI_RC_PCF_HEADER), 4},
    {"HugeCount", [](PcfBuilder& m) { m.set32(PcfBuilder::kCountField, INT32_MAX); },
     failed(ZAI_RC_PCF_HEADER), 4},
    {"CountBelowTheParameters", [](PcfBuilder& m) { m.set32(PcfBuilder::kCountField, 2); }, kOk, 2},
    {"LastStructureCutShort", [](PcfBuilder& m) { m.truncate(m.bytes().size() - 4); },
     failed(ZAI_RC_PCF_HEADER), 2},
    {"LastStructureLengthPastTheEnd",
     [](PcfBuilder& m) { m.setField(kListAt, PcfBuilder::kLengthField, 36); },
     failed(ZAI_RC_PCF_HEADER), 2},
    {"OnlyTypeAndLengthLeft", [](PcfBuilder& m) { m.truncate(m.start(kListAt) + 8); },
     failed(ZAI_RC_PCF_HEADER), 2},
    {"FourBytesLeft", [](PcfBuilder& m) { m.truncate(m.start(kListAt) + 4); },
     failed(ZAI_RC_PCF_HEADER), 2},
    {"IntegerLength20", [](PcfBuilder& m) { m.setField(kIntegerAt, PcfBuilder::kLengthField, 20); },
     failed(ZAI_RC_PCF_HEADER), 0},
    {"IntegerLength12", [](PcfBuilder& m) { m.setField(kIntegerAt, PcfBuilder::kLengthField, 12); },
     failed(ZAI_RC_PCF_HEADER), 0},
    {"NegativeLength", [](PcfBuilder& m) { m.setField(kIntegerAt, PcfBuilder::kLengthField, -16); },
     failed(ZAI_RC_PCF_HEADER), 0},
    {"MinimumLength",
     [](PcfBuilder& m) { m.setField(kIntegerAt, PcfBuilder::kLengthField, INT32_MIN); },
     failed(ZAI_RC_PCF_HEADER), 0},
    {"UnknownType", [](PcfBuilder& m) { m.setField(kListAt, PcfBuilder::kTypeField, 7); },
     failed(ZAI_RC_PCF_HEADER), 2},
    {"TypeZero", [](PcfBuilder& m) { m.setField(kIntegerAt, PcfBuilder::kTypeField, 0); },
     failed(ZAI_RC_PCF_HEADER), 0},
    {"GroupLength20", [](PcfBuilder& m) { m.setField(kGroupAt, PcfBuilder::kLengthField, 20); },
     failed(ZAI_RC_PCF_HEADER), 1},
    {"GroupNegativeCount", [](PcfBuilder& m) { m.setField(kGroupAt, 12, -1); },
     failed(ZAI_RC_PCF_HEADER), 1},
    {"GroupCountPastTheMessage", [](PcfBuilder& m) { m.setField(kGroupAt, 12, 4); },
     failed(ZAI_RC_PCF_HEADER), 1},
    {"InnerStringLengthAboveItsRoom", [](PcfBuilder& m) { m.setField(kInnerStringAt, 16, 9); },
     failed(ZAI_RC_PCF_HEADER), 1},
    {"InnerStringNegativeLength", [](PcfBuilder& m) { m.setField(kInnerStringAt, 16, -1); },
     failed(ZAI_RC_PCF_HEADER), 1},
    {"InnerStringLengthMaximum", [](PcfBuilder& m) { m.setField(kInnerStringAt, 16, INT32_MAX); },
     failed(ZAI_RC_PCF_HEADER), 1},
    {"InnerStringLengthNotAMultipleOf4",
     [](PcfBuilder& m) { m.setField(kInnerStringAt, PcfBuilder::kLengthField, 26); },
     failed(ZAI_RC_PCF_HEADER), 1},
    {"ListCountTooLargeForItsLength", [](PcfBuilder& m) { m.setField(kListAt, 16, 3); },
     failed(ZAI_RC_PCF_HEADER), 2},
    {"ListNegativeCount", [](PcfBuilder& m) { m.setField(kListAt, 16, -2); },
     failed(ZAI_RC_PCF_HEADER), 2},
    {"ListNegativeElementLength", [](PcfBuilder& m) { m.setField(kListAt, 20, -3); },
     failed(ZAI_RC_PCF_HEADER), 2},
    // 65536 * 65536 wraps to 0 in 32 bits.
    {"ListCountTimesLengthWrapping32Bits",
     [](PcfBuilder& m) {
       m.setField(kListAt, 16, 65536);
       // Multiplied in 64 bits the elements need 4294967296 bytes against 8 of room, so the shape
       // test refuses the list; a product of 0 would have let it through.
       m.setField(kListAt, 20, 65536);
     },
     failed(ZAI_RC_PCF_HEADER), 2},
    {"ListOfEmptyElementsAboveTheItemCap",
     [](PcfBuilder& m) {
       m.setField(kListAt, 16, kMaxListCount + 1);
       // Elements of length 0 fit whatever the count is, so only the cap on the count can refuse
       // this list.
       m.setField(kListAt, 20, 0);
     },
     failed(ZAI_RC_PCF_HEADER), 2},
    {"NegativeSelector", [](PcfBuilder& m) { m.setField(kListAt, 8, -1); },
     failed(ZAI_RC_SELECTOR_RANGE), 2},
    {"NegativeSelectorInAGroup", [](PcfBuilder& m) { m.setField(kInnerStringAt, 8, -5); },
     failed(ZAI_RC_SELECTOR_RANGE), 1},
    {"NegativeGroupSelector", [](PcfBuilder& m) { m.setField(kGroupAt, 8, INT32_MIN); },
     failed(ZAI_RC_SELECTOR_RANGE), 1},
    {"GroupSelectorMetBeforeWithAnotherType", [](PcfBuilder& m) { m.setField(kGroupAt, 8, 1); },
     failed(ZAI_RC_INCONSISTENT_TYPE), 1},
    {"StringSelectorMetBeforeAsInteger", [](PcfBuilder& m) { m.setField(kListAt, 8, 1); },
     failed(ZAI_RC_INCONSISTENT_TYPE), 2},
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class ReaderShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ReaderShapes, GiveTheirReasonAndKeepWhatWasReadBefore) {
  PcfBuilder m = validMessage();
  GetParam().damage(m);
  ScopedBag bag;
  Codes c;
  zaiVXAddInteger(bag, 77, 1, &c.cc, &c.rc);  // gone after any read
  // Taken after the bag is made, so its own handle is already in the number. The group is the
  // second of kAllItems, which is why a case leaving two or more items adds exactly one handle.
  int32_t handlesBefore = liveHandles();
  EXPECT_EQ(readInto(bag, m), GetParam().codes);
  std::vector<std::string> left(kAllItems.begin(), kAllItems.begin() + GetParam().itemsLeft);
  EXPECT_THAT(userItems(bag), ElementsAreArray(left));
  // Holds also for the cases whose header is refused: the emptied bag has the same type, 8, as the
  // message's header.
  EXPECT_EQ(systemItems(bag)[2], "-2=8");
  // Exactly the group bags nested in the bag hold handles: none was left behind.
  EXPECT_EQ(liveHandles(), handlesBefore + (GetParam().itemsLeft >= 2 ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Damaged, ReaderShapes, ::testing::ValuesIn(kShapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The markers a read adds to the thread's history.
std::vector<uint32_t> readHistory(int32_t bag, const PcfBuilder& m) {
  const xihTHREADBLOCK* tb = xihThreadBlock();
  // Remembered before the read, so that only markers written by this read are collected.
  const uint32_t from = tb->historyNext;
  readInto(bag, m);
  std::vector<uint32_t> markers;
  // The position runs on while the slot is taken modulo the capacity. The test is != and not <, so
  // the loop also ends when the counter passes the largest uint32_t and starts again at 0.
  for (uint32_t at = from; at != tb->historyNext; at++) {
    markers.push_back(tb->functionHistory[at % kXihHistoryCapacity]);
  }
  return markers;
}

// With trace off the reader writes its records and its adds' in runs of its own; they must be
// the records the calls they stand for write with trace on, also where an add cannot be done at
// once: the vector grows, a selector is met again, or met before with another type.
TEST(Reader, QuietReadsWriteTheRecordsOfTracedOnes) {
  PcfBuilder messages[3];
  // 70 integers over the 25 selectors 0 to 24: selector 0 comes at i = 0, 25 and 50, so the first
  // 25 adds meet new selectors and the others known ones, while the vector has to grow on the way.
  for (int32_t i = 0; i < 70; i++) messages[0].integer(i % 25, i);
  // The list meets selector 3 again with its own type, which is fine; the last integer meets
  // selector 4, known as a string, so the read ends in a failure whose exit records must match
  // too.
  messages[1].integer(3, 1).string(4, 850, "abc").integerList(3, {5, 6}).integer(4, 9);
  // Two strings under selector 5, one of them empty, then a string under selector 3, known as an
  // integer: the failure this time comes from a string add.
  messages[2].integer(3, 1).string(5, 850, "ab").string(5, 37, "").string(3, 850, "x");
  for (size_t i = 0; i < std::size(messages); i++) {
    const PcfBuilder* m = &messages[i];
    ScopedBag quiet;
    ScopedBag traced;
    xcsInitialize(48, 1031, 0, 0, 0);
    for (int32_t pass = 0; pass < 2; pass++) {  // the second into the bag of the first
      SCOPED_TRACE(testing::Message() << "message " << i << ", pass " << pass);
      // The lambda limits the life of the capture to the traced read; if it lived on, the read
      // into the quiet bag below would be traced as well and the test would compare the full path
      // with itself.
      const std::vector<uint32_t> expected = [&] {
        TraceCapture capture;
        return readHistory(traced, *m);
      }();
      EXPECT_EQ(readHistory(quiet, *m), expected);
      EXPECT_EQ(userItems(quiet), userItems(traced));
      EXPECT_EQ(systemItems(quiet), systemItems(traced));
    }
  }
}

TEST(Reader, AFortyByteMessageSayingOneParameterKeepsOnlyTheSystemItems) {
  PcfBuilder m;
  // Set by hand because trailing() does not count its bytes as a parameter.
  m.set32(PcfBuilder::kCountField, 1);
  // The first four bytes of a structure and no more: reading its type and length needs 36 + 8 = 44
  // bytes, and the message has 40.
  m.trailing(s("\3\0\0\0", 4));
  ASSERT_EQ(m.size(), 40);
  ScopedBag bag;
  Codes c;
  zaiVXAddInteger(bag, 1, 1, &c.cc, &c.rc);
  EXPECT_EQ(readInto(bag, m), failed(ZAI_RC_PCF_HEADER));
  EXPECT_THAT(userItems(bag), IsEmpty());
  // The header itself was valid, so the system items are complete even though the parameter behind
  // it failed.
  EXPECT_EQ(systemItems(bag).size(), 9u);
}

// A list of empty strings costs no message bytes per element; below the item cap it is read
// whole, and its items go with the bag.
TEST(Reader, ReadsALongListOfEmptyStrings) {
  constexpr int32_t kElements = 100000;
  PcfBuilder m;
  m.stringList(5, 850, 0, {});
  // Raises the count of a list built without elements. Its length stays that of the fixed part,
  // since 100000 elements of 0 bytes need no room.
  m.setField(0, 16, kElements);
  int32_t before = liveHandles();
  {
    ScopedBag bag;
    EXPECT_EQ(readInto(bag, m), kOk);
    Codes c;
    int32_t count = 0;
    zaiVXCountItems(bag, 5, &count, &c.cc, &c.rc);
    EXPECT_EQ(count, kElements);
  }
  EXPECT_EQ(liveHandles(), before);
}

// Each structure type refuses a length below its fixed part, and each length that is not a
// multiple of its unit.
TEST(Reader, EveryTypeRefusesALengthBelowItsFixedPart) {
  for (const PcfShape& shape : kPcfShapes) {
    // Two lengths below the fixed part and one half a unit above it. For the 64-bit integer list,
    // with 16 fixed bytes and a unit of 8, these are 12, 15 and 20.
    for (int32_t length : {shape.fixed - 4, shape.fixed - 1, shape.fixed + shape.multiple / 2}) {
      // Where half the unit is 0, the third length is the fixed part itself, which is valid for a
      // structure of exact length and so no case for this test.
      if (shape.exact && length == shape.fixed) continue;
      PcfBuilder m;
      // The message holds 8 bytes more than the fixed part, so it does not end before the claimed
      // length does; the refusal must come from the shape and not from the message's end.
      std::string body(static_cast<size_t>(shape.fixed + 8), '\0');
      // Type, length and selector, the first 12 bytes; what follows stays zero, so counts and
      // inner lengths are 0 and give no other reason to refuse.
      int32_t fields[] = {shape.type, length, 1};
      std::memcpy(body.data(), fields, sizeof fields);
      // Unlike trailing(), raw() counts the bytes as a parameter; without that the reader would
      // never look at them.
      m.raw(body);
      ScopedBag bag;
      EXPECT_EQ(readInto(bag, m), failed(ZAI_RC_PCF_HEADER))
          << "type " << shape.type << " length " << length;
      EXPECT_THAT(userItems(bag), IsEmpty());
    }
  }
}

TEST(Reader, SixtyFourBitListLengthMustBeAMultipleOf8) {
  PcfBuilder m;
  m.integer64List(4, {1});
  // 28 is a multiple of 4 but not of 8. One value needs 16 + 8 = 24 bytes, and the 4 bytes added
  // below keep the claimed length inside the message.
  m.setField(0, PcfBuilder::kLengthField, 28);
  m.trailing(s("\0\0\0\0", 4));
  ScopedBag bag;
  EXPECT_EQ(readInto(bag, m), failed(ZAI_RC_PCF_HEADER));
}

// ---- Selectors ---------------------------------------------------------------------------------

struct SelectorCase {
  std::function<void(PcfBuilder&)> build;
  Codes checking;  // into a bag that checks selectors
};

// The rows sit at the edges of the ranges: 2000 passes for an integer and 2001 does not, while
// 2001 passes for a string and 4001 does not. Lists and filters are held to the range of their
// value's type. Each row must build exactly one top-level item, as the loop below expects of the
// plain bag.
const SelectorCase kSelectorCases[] = {
    {[](PcfBuilder& m) { m.integer(2000, 1); }, kOk},
    {[](PcfBuilder& m) { m.integer(2001, 1); }, failed(ZAI_RC_SELECTOR_RANGE)},
    {[](PcfBuilder& m) { m.integer(0, 1); }, failed(ZAI_RC_SELECTOR_RANGE)},
    {[](PcfBuilder& m) { m.integerList(9000, {1}); }, failed(ZAI_RC_SELECTOR_RANGE)},
    {[](PcfBuilder& m) { m.string(2001, 1, "a"); }, kOk},
    {[](PcfBuilder& m) { m.string(4001, 1, "a"); }, failed(ZAI_RC_SELECTOR_RANGE)},
    {[](PcfBuilder& m) { m.stringList(1, 1, 1, {"a"}); }, failed(ZAI_RC_SELECTOR_RANGE)},
    {[](PcfBuilder& m) { m.byteString(6001, "a"); }, kOk},
    {[](PcfBuilder& m) { m.byteString(8001, "a"); }, failed(ZAI_RC_SELECTOR_RANGE)},
    {[](PcfBuilder& m) { m.integerFilter(2001, 1, 1); }, failed(ZAI_RC_SELECTOR_RANGE)},
    {[](PcfBuilder& m) { m.stringFilter(1, 1, 1, "a"); }, failed(ZAI_RC_SELECTOR_RANGE)},
    {[](PcfBuilder& m) { m.byteStringFilter(5999, 1, "a"); }, failed(ZAI_RC_SELECTOR_RANGE)},
    {[](PcfBuilder& m) { m.integer64(1, 1); }, kOk},
    {[](PcfBuilder& m) { m.integer64List(2001, {1}); }, failed(ZAI_RC_SELECTOR_RANGE)},
    // A group takes the selectors of a bag item read from a bag: 4001 to 6000, 8001 to 9000.
    {[](PcfBuilder& m) { m.beginGroup(4001).endGroup(); }, kOk},
    {[](PcfBuilder& m) { m.beginGroup(9000).endGroup(); }, kOk},
    {[](PcfBuilder& m) { m.beginGroup(7000).endGroup(); }, failed(ZAI_RC_SELECTOR_RANGE)},
    // Inside a group bag, which never checks selectors, any selector of 0 or more passes.
    {[](PcfBuilder& m) { m.beginGroup(8001).integer(5000, 1).endGroup(); }, kOk},
};

TEST(Reader, SelectorRangesHoldOnlyInBagsThatCheckSelectors) {
  for (size_t i = 0; i < std::size(kSelectorCases); i++) {
    PcfBuilder m;
    kSelectorCases[i].build(m);
    // The same message goes into both bags, so a refusal by this one can only come from its
    // checking of selectors.
    ScopedBag checking(ZAI_OPT_CHECK_SELECTORS);
    ScopedBag plain;
    EXPECT_EQ(readInto(checking, m), kSelectorCases[i].checking) << "case " << i;
    EXPECT_EQ(readInto(plain, m), kOk) << "case " << i;
    EXPECT_EQ(userItems(plain).size(), 1u) << "case " << i;
  }
}

// ---- Groups ------------------------------------------------------------------------------------

PcfBuilder nestedGroups(int levels) {
  PcfBuilder m;
  // Each group starts with an integer and then holds the next group, so the levels can be told
  // apart and every level has an item besides its group.
  for (int i = 0; i < levels; i++) m.beginGroup(i).integer(1000 + i, i);
  for (int i = 0; i < levels; i++) m.endGroup();
  // Lies at the top level behind the closed groups and is found only if the extents of the nested
  // groups add up correctly.
  m.integer(7, 7);
  return m;
}

int depthOf(const zaiBAG* bag) {
  int depth = 0;
  for (;;) {
    const zaiBAG* inner = nullptr;
    for (int32_t slot = 0; slot < itemCount(bag); slot++) {
      // Keeps the last group found on a level; nestedGroups() puts one on each, so the walk
      // follows the only chain there is. A bag without groups has depth 0.
      if (itemAt(bag, slot)->itemType == ZAI_ITEM_BAG) inner = nestedBag(*itemAt(bag, slot));
    }
    if (inner == nullptr) return depth;
    bag = inner;
    depth++;
  }
}

TEST(ReaderGroups, NestToTheBoundAndNoFurther) {
  int32_t before = liveHandles();
  {
    ScopedBag bag;
    EXPECT_EQ(readInto(bag, nestedGroups(kPcfMaxGroupDepth)), kOk);
    EXPECT_EQ(depthOf(resolveBag(bag)), kPcfMaxGroupDepth);
    EXPECT_EQ(userItems(bag).back(), "7 1 7");
    // One handle for the bag itself and one for each nested group bag.
    EXPECT_EQ(liveHandles(), before + 1 + kPcfMaxGroupDepth);
  }
  EXPECT_EQ(liveHandles(), before);
  {
    ScopedBag bag;
    PcfBuilder deep = nestedGroups(kPcfMaxGroupDepth + 1);
    EXPECT_EQ(readInto(bag, deep), failed(ZAI_RC_PCF_HEADER));
    // The fault lies in the innermost group but fails each group around it, so nothing is nested.
    // The integer 7 stands after the groups and is not reached.
    EXPECT_THAT(userItems(bag), IsEmpty());
    EXPECT_EQ(liveHandles(), before + 1);
  }
  EXPECT_EQ(liveHandles(), before);
}

TEST(ReaderGroups, AFailedInnerGroupLeavesNoHandleBehind) {
  PcfBuilder m;
  m.integer(1, 1);
  // When the fault in group 5 is met, group 3 is already read and nested in group 2. Its bag must
  // therefore go together with the bag of group 2, not only the one being filled.
  m.beginGroup(2).beginGroup(3).integer(4, 4).endGroup().beginGroup(5).integer(6, 6);
  m.raw(s("\x63\0\0\0\x10\0\0\0\0\0\0\0\0\0\0\0", 16));  // type 99
  m.endGroup().endGroup();
  int32_t before = liveHandles();
  ScopedBag bag;
  EXPECT_EQ(readInto(bag, m), failed(ZAI_RC_PCF_HEADER));
  EXPECT_THAT(userItems(bag), ElementsAre("1 1 1"));
  EXPECT_EQ(liveHandles(), before + 1);
}

TEST(ReaderGroups, ReplacedGroupsGoWhenTheBagIsReadAgain) {
  PcfBuilder m;
  m.beginGroup(1).beginGroup(2).endGroup().endGroup();
  int32_t before = liveHandles();
  ScopedBag bag;
  EXPECT_EQ(readInto(bag, m), kOk);
  EXPECT_EQ(readInto(bag, m), kOk);
  // The bag and the groups 1 and 2 of the second read; 5 more handles than before would mean that
  // the first read's groups were still alive.
  EXPECT_EQ(liveHandles(), before + 3);
  PcfBuilder empty;
  EXPECT_EQ(readInto(bag, empty), kOk);
  EXPECT_EQ(liveHandles(), before + 1);
}

// A group bag that cannot be entered into the handle table ends the read with the store's
// reason, and nothing is nested.
TEST(ReaderGroups, AFailedEntryIntoTheTableNestsNothing) {
  PcfBuilder m;
  m.integer(1, 1).beginGroup(2).integer(3, 3).endGroup();
  ScopedBag bag;
  int32_t before = liveHandles();
  Codes c;
  {
    FaultGuard guard;
    // Entering a group bag into the handle table takes a lock, so a failing lock request strikes
    // in the middle of the read, after integer 1 is in the bag. The block ends before the checks,
    // so they run without the fault.
    xcsTestFailAfter(XcsFault::kLockRequest, 1);
    c = readInto(bag, m);
  }
  EXPECT_EQ(c, failed(ZAI_RC_UNEXPECTED));
  EXPECT_THAT(userItems(bag), ElementsAre("1 1 1"));
  EXPECT_EQ(liveHandles(), before);
}

// ---- The call's own checks ---------------------------------------------------------------------

TEST(BufferToBag, RefusesANegativeLengthAndAnUnreadableBufferBeforeTheTrace) {
  ScopedBag bag;
  PcfBuilder m;
  Pages pages(1);
  pages.protect(0, PROT_NONE);
  struct {
    int32_t length;
    const void* buffer;
    Codes codes;
  } cases[] = {
      {-1, m.data(), failed(ZAI_RC_BUFFER_LENGTH)},
      {INT32_MIN, nullptr, failed(ZAI_RC_BUFFER_LENGTH)},
      {36, nullptr, failed(ZAI_RC_BUFFER_ADDRESS)},
      {36, pages.page(0), failed(ZAI_RC_BUFFER_ADDRESS)},
  };
  for (const auto& k : cases) {
    // Started before the call, so the empty list of texts shows that the refusal came before the
    // call wrote its entry.
    TraceCapture trace;
    EXPECT_EQ(readInto(bag, k.length, k.buffer), k.codes);
    EXPECT_THAT(trace.apiTexts(), IsEmpty());
  }
}

TEST(BufferToBag, LengthZeroIsNotLookedAtAndGives2303WithTheBagCleared) {
  ScopedBag bag;
  Codes c;
  zaiVXAddInteger(bag, 1, 1, &c.cc, &c.rc);
  // A null buffer of length 36 gives ZAI_RC_BUFFER_ADDRESS; with length 0 the address is not
  // tested, and the reader refuses the message for lacking a header.
  EXPECT_EQ(readInto(bag, 0, nullptr), failed(ZAI_RC_PCF_HEADER));
  EXPECT_THAT(userItems(bag), IsEmpty());
  char ten[10] = {};
  zaiVXAddInteger(bag, 1, 1, &c.cc, &c.rc);
  EXPECT_EQ(readInto(bag, 10, ten), failed(ZAI_RC_PCF_HEADER));
  EXPECT_THAT(userItems(bag), IsEmpty());
}

TEST(BufferToBag, ChecksTheBagsInOrderAndChangesNothingWhenOneFails) {
  PcfBuilder m;
  m.integer(5, 5);
  ScopedBag user;
  ScopedBag group(ZAI_OPT_GROUP_BAG);
  ScopedSystemBag system;
  ScopedSystemBag systemGroup(ZAI_OPT_SYSTEM_BAG | ZAI_OPT_GROUP_BAG);
  // Takes the handle of a bag that lives only in the block below, so a handle that was once valid
  // can be tried after its bag is gone.
  int32_t deleted = ZAI_NO_BAG;
  {
    ScopedBag gone;
    deleted = gone;
  }
  Codes c;
  // Gives the user bag an item, so that a refused call that emptied the bag all the same would be
  // noticed.
  zaiVXAddInteger(user, 1, 1, &c.cc, &c.rc);
  // Rows with two faults show the order of the checks: options 0 with no bag gives the options'
  // reason, and a bag that is both system and group gives ZAI_RC_BAG_KIND, so the group test comes
  // before the system one.
  struct {
    int32_t options;
    int32_t bag;
    Codes codes;
  } cases[] = {
      {0, user, failed(ZAI_RC_OPTIONS)},
      {user, user, failed(ZAI_RC_OPTIONS)},  // a live options bag is refused too
      {0, ZAI_NO_BAG, failed(ZAI_RC_OPTIONS)},
      {ZAI_NO_BAG, ZAI_NO_BAG, failed(ZAI_RC_BAG_HANDLE)},
      {ZAI_NO_BAG, deleted, failed(ZAI_RC_BAG_HANDLE)},
      {ZAI_NO_BAG, 3, failed(ZAI_RC_BAG_HANDLE)},
      {ZAI_NO_BAG, group, failed(ZAI_RC_BAG_KIND)},
      {ZAI_NO_BAG, system, failed(ZAI_RC_SYSTEM_BAG_READ_ONLY)},
      {ZAI_NO_BAG, systemGroup, failed(ZAI_RC_BAG_KIND)},
  };
  for (const auto& k : cases) {
    std::vector<std::string> before = userItems(user);
    EXPECT_EQ(readInto(k.bag, m.size(), m.data(), k.options), k.codes)
        << "options " << k.options << " bag " << k.bag;
    EXPECT_EQ(userItems(user), before);
  }
  for (int32_t options : {ZAI_OPT_NONE, ZAI_OPT_ADMIN_BAG, ZAI_OPT_COMMAND_BAG,
                          ZAI_OPT_CHECK_SELECTORS | ZAI_OPT_LIST_FORM | ZAI_OPT_REORDER}) {
    ScopedBag bag(options);
    EXPECT_EQ(readInto(bag, m), kOk) << "options " << options;
    EXPECT_THAT(userItems(bag), ElementsAre("5 1 5"));
  }
}

// The internal reader fills a system bag like any other (the replies of an execute).
TEST(BufferToBag, TheReaderItselfFillsSystemBags) {
  PcfBuilder m({.type = 2});
  m.integer(5, 5).beginGroup(8001).endGroup();
  // The exported call refuses a system bag as read-only, so this test resolves the handle and
  // calls the reader directly. The selectors 5 and 8001 lie in their ranges, as this bag checks
  // them.
  ScopedSystemBag system(ZAI_OPT_SYSTEM_BAG | ZAI_OPT_CHECK_SELECTORS);
  // Qualified to name the library's own Codes, which zaiPCFMsgToBag takes.
  zai::Codes c;
  zaiPCFMsgToBag(ByteView::checked(m.data(), m.size()), resolveBag(system), c);
  EXPECT_TRUE(c.ok()) << c.rc;
  EXPECT_THAT(userItems(system), ElementsAre("5 1 5", "8001 3 {}"));
}

// A message that ends at the end of a page, followed by a page that cannot be read: no fault
// reads past it, whatever its counts and lengths say.
TEST(BufferToBag, NeverReadsPastTheMessage) {
  Pages pages(2);
  pages.protect(1, PROT_NONE);
  PcfBuilder valid = validMessage();
  for (const ShapeCase& k : kShapeCases) {
    PcfBuilder m = valid;
    k.damage(m);
    // Puts the message's last byte on the last byte of the readable page, so reading even one byte
    // further faults. The message must fit into one page.
    char* at = pages.end(0) - m.bytes().size();
    std::memcpy(at, m.data(), m.bytes().size());
    ScopedBag bag;
    EXPECT_EQ(readInto(bag, m.size(), at), k.codes) << k.name;
  }
}

// Every prefix of a message of every structure type, and every field of it set to values at the
// edges, read from the end of a page before an unreadable one: each read ends in a bag or a
// reader's reason, and leaves exactly the handles of the group bags it nested.
TEST(BufferToBag, EveryPrefixAndEveryDamagedFieldIsReadSafely) {
  Pages pages(2);
  pages.protect(1, PROT_NONE);
  const PcfBuilder valid = everyStructure();
  auto readAtPageEnd = [&](const PcfBuilder& m, const std::string& what) {
    char* at = pages.end(0) - m.bytes().size();
    std::memcpy(at, m.data(), m.bytes().size());
    // Taken before the bag is made, hence the 1 added below for the bag's own handle.
    int32_t before = liveHandles();
    ScopedBag bag;
    Codes c = readInto(bag, m.size(), at);
    const bool reason = c.rc == ZAI_RC_PCF_HEADER || c.rc == ZAI_RC_SELECTOR_RANGE ||
                        c.rc == ZAI_RC_INCONSISTENT_TYPE;
    // Success is allowed as well, since some changed fields, such as an integer's value, leave the
    // message valid.
    EXPECT_TRUE(c == kOk || (c.cc == ZAI_CC_FAILED && reason)) << what << ": " << c;
    int32_t groups = 0;
    for (const std::string& item : userItems(bag)) {
      // A nested group shows as one '{' in the text of its item, at whatever depth, so the braces
      // count the group bags that must hold a handle.
      groups += static_cast<int32_t>(std::count(item.begin(), item.end(), '{'));
    }
    EXPECT_EQ(liveHandles(), before + 1 + groups) << what;
    return c;
  };
  for (int32_t n = 0; n < valid.size(); n++) {
    PcfBuilder m = valid;
    m.truncate(static_cast<size_t>(n));
    // Every strict prefix fails: below 36 bytes the header is short, and beyond that the header
    // still counts parameters that are cut or missing.
    EXPECT_EQ(readAtPageEnd(m, "prefix " + std::to_string(n)), failed(ZAI_RC_PCF_HEADER));
  }
  for (int32_t field = 0; field < valid.size(); field += 4) {
    // Changed in unsigned arithmetic: a field may hold any value.
    const auto original = static_cast<uint32_t>(valid.get32(static_cast<size_t>(field)));
    // The limits of a signed field (~0u is -1) and values close to the original: a length of 24
    // becomes 20, 28 and 48, which are plausible but wrong.
    for (uint32_t v :
         {0u, ~0u, 1u, 4u, 0x7fffffffu, 0x80000000u, original - 4, original + 4, original * 2}) {
      PcfBuilder m = valid;
      m.set32(static_cast<size_t>(field), static_cast<int32_t>(v));
      readAtPageEnd(m, "field " + std::to_string(field) + " = " + std::to_string(v));
    }
  }
}

// ---- Trace -------------------------------------------------------------------------------------

TEST(ReaderTrace, WritesTheHeaderTheOffsetsAndTheSwappedStringNumbers) {
  PcfBuilder m;
  // The string takes 20 + 1 bytes, padded to 24, so the list starts at 36 + 24 = 60, the second
  // offset expected in the lines below.
  m.string(1, 850, "a").stringList(2, 850, 1, {"b"});
  ScopedBag bag;
  TraceCapture trace;
  EXPECT_EQ(readInto(bag, m), kOk);
  std::vector<XcsTraceRecord> records = trace.take();
  std::vector<std::string> lines;
  std::vector<int32_t> entries;
  bool headerData = false;
  for (const XcsTraceRecord& r : records) {
    if (r.kind == XcsTraceRecord::Kind::kParms && r.function == fn::kReadPCFParm.function) {
      lines.push_back(r.text);
    }
    if (r.kind == XcsTraceRecord::Kind::kParms && r.text == "PCF Header") headerData = true;
    if (r.kind == XcsTraceRecord::Kind::kData && r.function == fn::kReadPCFHeader.function) {
      EXPECT_EQ(r.data, std::vector<unsigned char>(m.data(), m.data() + 36));
    }
    // Function numbers of the string list reader (148) and the string reader (149). The message
    // has the string first, so the entries must come as 149, 148.
    if (r.kind == XcsTraceRecord::Kind::kEntry && (r.function == 148 || r.function == 149)) {
      entries.push_back(r.function);
    }
  }
  EXPECT_TRUE(headerData);
  EXPECT_THAT(lines, ElementsAre("MsgOffset:36, *pParmType:4", "MsgOffset:60, *pParmType:6"));
  EXPECT_THAT(entries, ElementsAre(149, 148));
}

TEST(ReaderTrace, AFailingStructureWritesItsFixedFields) {
  PcfBuilder m;
  m.integer(-3, 1);
  ScopedBag bag;
  TraceCapture trace;
  EXPECT_EQ(readInto(bag, m), failed(ZAI_RC_SELECTOR_RANGE));
  bool dumped = false;
  for (const XcsTraceRecord& r : trace.take()) {
    // The dump covers the fixed part of the integer structure, 16 bytes from offset 36 up to 52.
    if (r.kind == XcsTraceRecord::Kind::kData && r.function == fn::kReadPCFIntParm.function) {
      EXPECT_EQ(r.data, std::vector<unsigned char>(m.data() + 36, m.data() + 52));
      dumped = true;
    }
  }
  // Without the flag the test would also pass if no dump had been written at all.
  EXPECT_TRUE(dumped);
}

TEST(ReaderTrace, TheExportedCallTracesItsParameters) {
  PcfBuilder m;
  ScopedBag bag;
  int32_t handle = bag;
  TraceCapture trace;
  EXPECT_EQ(readInto(bag, m), kOk);
  std::vector<std::string> texts = trace.apiTexts();
  // Stops the test here if there are too few texts, because the next lines index the first two
  // directly.
  ASSERT_GE(texts.size(), 6u);
  EXPECT_EQ(texts[0], "vxBufferToBag >>");
  EXPECT_EQ(texts[1], "OptionsBag:");
  // The lines expected one after another from the exit line on; the comparison starts where that
  // line is found, so the number of lines between entry and exit does not matter.
  std::vector<std::string> expected = {"vxBufferToBag <<",
                                       "OptionsBag    : Input  Parm",
                                       "BufferLength  : Input  Parm",
                                       "Buffer        : Input  Parm",
                                       "DataBag       : Input  Parm",
                                       "Compcode:"};
  auto exit = std::find(texts.begin(), texts.end(), "vxBufferToBag <<");
  ASSERT_NE(exit, texts.end());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), exit));
  (void)handle;
}

}  // namespace
}  // namespace zai::test
