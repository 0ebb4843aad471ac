// The writer: whole messages compared byte for byte, pad bytes included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pcf/format.h"
#include "pcf/writer.h"
#include "writer_test_util.h"

namespace zai::test {
namespace {

using H = PcfHeader;

// A length query followed by the write it is meant for: with no room the call ends with 2005 and
// reports 36, the size of the header, and a buffer of exactly that length is then enough. Fields
// left out of H take the defaults of PcfHeader.
TEST(PcfWriter, EmptyBagIsAHeaderAlone) {
  ScopedBag bag;
  Written asked = toBuffer(bag, 0);
  EXPECT_EQ(asked.codes, failed(ZAI_RC_BUFFER_LENGTH));
  EXPECT_EQ(asked.dataLength, 36);
  Written w = toBuffer(bag, 36);
  EXPECT_EQ(w.codes, kOk);
  EXPECT_MESSAGE(w, PcfBuilder(H{.version = 1}));
}

// One item of each kind, so that the fixed part and the padding of each structure are compared.
// The expected structures stand in the order of the adds, and the items of the group follow its
// structure directly.
TEST(PcfWriter, EveryStructureType) {
  ScopedBag bag;
  addInt(bag, 1, -7);
  addString(bag, 2, "abcde", 850);  // 3 pad bytes
  addString(bag, 3, "", 850);
  addBytes(bag, 4, "\x01\x02\x03");
  addIntFilter(bag, 5, 42, ZAI_FILTER_GREATER);
  addStringFilter(bag, 6, "x*", 1208, ZAI_FILTER_LIKE);
  // The length is given because the value holds a zero byte; made from the literal alone, the
  // string would end after its first byte.
  addBytesFilter(bag, 7, std::string("\xff\x00\xfe\x01\x02", 5), ZAI_FILTER_NOT_EQUAL);
  addInt64(bag, 8, int64_t{1} << 40);
  int32_t group = nestNew(bag, 9);
  addInt(group, 10, 1);
  addInt(group, 11, 2);
  Written w = writeAll(bag);
  // The bag was given no version, so the 3 is the writer's own raise from 1; a group alone is
  // enough to cause it.
  PcfBuilder m(H{.version = 3});
  m.integer(1, -7)
      .string(2, 850, "abcde")
      .string(3, 850, "")
      .byteString(4, "\x01\x02\x03")
      .integerFilter(5, ZAI_FILTER_GREATER, 42)
      .stringFilter(6, ZAI_FILTER_LIKE, 1208, "x*")
      .byteStringFilter(7, ZAI_FILTER_NOT_EQUAL, std::string("\xff\x00\xfe\x01\x02", 5))
      .integer64(8, int64_t{1} << 40)
      .beginGroup(9)
      .integer(10, 1)
      .integer(11, 2)
      .endGroup();
  EXPECT_MESSAGE(w, m);
  // The terms follow the adds: "abcde" takes 20 fixed bytes and 8 for 5 padded to a multiple of 4,
  // so 28, while the empty string is the bare 20. The three bytes under selector 4 take 16 + 4.
  // The group is counted with its contents, 16 + 16 + 16 = 48. The total is 268.
  EXPECT_EQ(w.dataLength, 36 + 16 + 28 + 20 + 20 + 20 + 28 + 28 + 24 + 48);
}

// The system items set here go into header fields and do not appear again as structures: the one
// parameter behind the header is the user item under selector 1.
TEST(PcfWriter, HeaderFromTheSystemItemsAndTheCommandItem) {
  ScopedBag bag;
  setInt(bag, ZAI_SEL_TYPE, 2);
  setInt(bag, ZAI_SEL_COMMAND, 42);
  setInt(bag, ZAI_SEL_MSG_SEQ_NUMBER, 7);
  setInt(bag, ZAI_SEL_CONTROL, 0);
  setInt(bag, ZAI_SEL_COMP_CODE, 2);
  setInt(bag, ZAI_SEL_REASON, 3008);
  addInt(bag, 1, 5);
  Written w = writeAll(bag);
  EXPECT_MESSAGE(w, PcfBuilder(H{.type = 2, .version = 1, .command = 42, .msgSeqNumber = 7,
                                 .control = 0, .compCode = 2, .reason = 3008})
                        .integer(1, 5));
}

// Three bags show the rule: a group lifts version 1 to 3, a byte string lifts it to 2, and a
// version the bag already holds above 1 is left as it is.
TEST(PcfWriter, VersionIsRaisedOnlyFromOne) {
  {
    ScopedBag bag;
    nestNew(bag, 1);
    EXPECT_MESSAGE(writeAll(bag), PcfBuilder(H{.version = 3}).beginGroup(1).endGroup());
  }
  {
    ScopedBag bag;
    addBytes(bag, 1, "ab");
    EXPECT_MESSAGE(writeAll(bag), PcfBuilder(H{.version = 2}).byteString(1, "ab"));
  }
  {
    ScopedBag bag;
    // With version 2 set beforehand the filter is still written, and the header keeps the 2.
    setInt(bag, ZAI_SEL_VERSION, 2);
    addIntFilter(bag, 1, 3, ZAI_FILTER_EQUAL);
    EXPECT_MESSAGE(writeAll(bag),
                   PcfBuilder(H{.version = 2}).integerFilter(1, ZAI_FILTER_EQUAL, 3));
  }
}

// The length reported is that of the whole message, 36 + 16 = 52, not of the part that would fit.
// A negative length is answered like any other that is too small.
TEST(PcfWriter, TooSmallBufferReportsTheLengthNeeded) {
  ScopedBag bag;
  addInt(bag, 1, 5);
  Written w = toBuffer(bag, 10);
  EXPECT_EQ(w.codes, failed(ZAI_RC_BUFFER_LENGTH));
  EXPECT_EQ(w.dataLength, 52);
  // Ten bytes could hold the start of a header, so finding the fill pattern in them shows that a
  // structure is not stored in part.
  EXPECT_EQ(w.bytes, std::vector<unsigned char>(10, kFill)) << "nothing stored";
  Written negative = toBuffer(bag, -1);
  EXPECT_EQ(negative.codes, failed(ZAI_RC_BUFFER_LENGTH));
  EXPECT_EQ(negative.dataLength, 52);
}

// Lists of integers under selector 5 at indexes 0, 1 and 3, selector 6 at index 2.
TEST(PcfWriter, IntegerListsWithAndWithoutReorder) {
  for (bool reorder : {false, true}) {
    ScopedBag bag(ZAI_OPT_LIST_FORM | (reorder ? ZAI_OPT_REORDER : 0));
    addInt(bag, 5, 10);
    addInt(bag, 5, 11);
    addInt(bag, 6, 12);
    addInt(bag, 5, 13);
    PcfBuilder m(H{.version = 1});
    if (reorder) {
      // With reorder the list stands where selector 5 first occurs and draws in the item from
      // index 3, ahead of selector 6.
      m.integerList(5, {10, 11, 13}).integer(6, 12);
    } else {
      // Without reorder a list takes neighbours alone: the item at index 3 is cut off by selector
      // 6 and becomes a single integer.
      m.integerList(5, {10, 11}).integer(6, 12).integer(5, 13);
    }
    EXPECT_MESSAGE(writeAll(bag), m) << "reorder " << reorder;
  }
}

// The same list rule for 64-bit items: two neighbours make a list and the lone one stays single.
// The values -1 and 2 to the power 33 show a sign and high bits that a 32-bit path would lose.
TEST(PcfWriter, Integer64Lists) {
  ScopedBag bag(ZAI_OPT_LIST_FORM);
  addInt64(bag, 5, -1);
  addInt64(bag, 5, int64_t{1} << 33);
  addInt64(bag, 6, 3);
  EXPECT_MESSAGE(writeAll(bag), PcfBuilder(H{.version = 3})
                                    .integer64List(5, {-1, int64_t{1} << 33})
                                    .integer64(6, 3));
}

// Each element of a string list has the same width, that of the longest, so the writer must have
// seen the last element before it can size the list.
TEST(PcfWriter, StringListTakesTheLongestElement) {
  ScopedBag bag(ZAI_OPT_LIST_FORM);
  addString(bag, 5, "abc", 850);
  addString(bag, 5, "defgh", 850);
  addString(bag, 5, "i", 850);
  Written w = writeAll(bag);
  PcfBuilder m(H{.version = 1});
  m.stringList(5, 850, {"abc", "defgh", "i"});
  EXPECT_MESSAGE(w, m);
  // Three elements of 5 bytes make 15, padded to 16; with the 24 fixed bytes of a string list that
  // gives 40.
  EXPECT_EQ(w.dataLength, 36 + 40);
}

// A string list carries one character set for its elements, so a string of another one cannot join
// even under the same selector.
TEST(PcfWriter, StringListsKeepToOneCharacterSet) {
  for (bool reorder : {false, true}) {
    ScopedBag bag(ZAI_OPT_LIST_FORM | (reorder ? ZAI_OPT_REORDER : 0));
    addString(bag, 5, "ab", 850);
    addString(bag, 5, "cde", 1208);
    addString(bag, 5, "fghi", 850);
    PcfBuilder m(H{.version = 1});
    if (reorder) {
      // Reorder skips over the 1208 string and gathers both 850 strings; the skipped one follows
      // as a single string.
      m.stringList(5, 850, {"ab", "fghi"}).string(5, 1208, "cde");
    } else {
      // Each neighbour differs in character set, so no list forms at all.
      m.string(5, 850, "ab")
          .string(5, 1208, "cde")
          .string(5, 850, "fghi");
    }
    EXPECT_MESSAGE(writeAll(bag), m) << "reorder " << reorder;
  }
}

// Some selectors are written as lists however many items they have. The strings check that such a
// list is sized by its longest element, as an ordinary one is.
TEST(PcfWriter, AlwaysListSelectorsAndTheirStrings) {
  ScopedBag bag(ZAI_OPT_LIST_FORM);
  addInt(bag, 1001, 7);  // once, still a list
  addString(bag, 1003, "ab", 850);
  addString(bag, 1003, "cdefg", 850);  // the forced list takes the longest element
  EXPECT_MESSAGE(writeAll(bag), PcfBuilder(H{.version = 1})
                                    .integerList(1001, {7})
                                    .stringList(1003, 850, {"ab", "cdefg"}));
}

// The list form option governs the always-list selector 1001 and the inquiry selector too. Without
// it inquiry items go out under their own selector, and no command is needed to map them.
TEST(PcfWriter, WithoutListFormEveryItemIsSingle) {
  ScopedBag bag;
  addInt(bag, 5, 1);
  addInt(bag, 5, 2);
  addInt(bag, 1001, 3);
  addInt(bag, ZAI_SEL_INQUIRY, 20);
  EXPECT_MESSAGE(writeAll(bag), PcfBuilder(H{.version = 1})
                                    .integer(5, 1)
                                    .integer(5, 2)
                                    .integer(1001, 3)
                                    .integer(ZAI_SEL_INQUIRY, 20));
}

// A command and the selector of the list that its inquiry items are written under.
struct InquiryCase {
  int32_t command;
  int32_t listSelector;
};

// The fixture has no set-up of its own; it carries the parameter type, and each InquiryCase below
// becomes a test.
class PcfInquiry : public ::testing::TestWithParam<InquiryCase> {};

// Commands with no required parameters but an inquiry mapping, in a list-form user bag of type
// 1 (required parameters come only with reorder).
TEST_P(PcfInquiry, InquiryItemsBecomeOneList) {
  const InquiryCase& c = GetParam();
  ScopedBag bag(ZAI_OPT_LIST_FORM);
  setInt(bag, ZAI_SEL_COMMAND, c.command);
  addInt(bag, ZAI_SEL_INQUIRY, 20);
  addInt(bag, ZAI_SEL_INQUIRY, 2016);
  addInt(bag, 3, 1);
  EXPECT_MESSAGE(writeAll(bag), PcfBuilder(H{.version = 1, .command = c.command})
                                    .integerList(c.listSelector, {20, 2016})
                                    .integer(3, 1));
}

INSTANTIATE_TEST_SUITE_P(Commands, PcfInquiry,
                         ::testing::Values(InquiryCase{2, 1001}, InquiryCase{13, 1002},
                                           InquiryCase{98, 1223}, InquiryCase{185, 1318}));

// The bag is created without naming ZAI_OPT_LIST_FORM, yet its inquiry items still come out as the
// list of command 2, and the header has type 1.
TEST(PcfWriter, AdministrationBagWithCommandTwo) {
  ScopedBag bag(ZAI_OPT_ADMIN_BAG);
  setInt(bag, ZAI_SEL_COMMAND, 2);
  addInquiry(bag, 20);
  addInquiry(bag, 2016);
  EXPECT_MESSAGE(writeAll(bag), PcfBuilder(H{.type = 1, .version = 1, .command = 2})
                                    .integerList(1001, {20, 2016}));
}

// In list form an inquiry item needs a command with a mapping, and none is set here. The buffer is
// large enough, so the failure is the item's and not the length's.
TEST(PcfWriter, InquiryWithoutMappingFails) {
  ScopedBag bag(ZAI_OPT_LIST_FORM);
  addInt(bag, 3, 1);
  addInt(bag, ZAI_SEL_INQUIRY, 20);
  Written w = toBuffer(bag, 4096);
  EXPECT_EQ(w.codes, failed(ZAI_RC_INQUIRY_COMMAND));
  EXPECT_EQ(w.dataLength, 36 + 16) << "counted up to the failing item";
}

// An inquiry item and a 64-bit integer meet under selector 1001 of command 2; only items of the
// list's type join it.
TEST(PcfWriter, ListMembersShareTheListsType) {
  for (bool reorder : {false, true}) {
    ScopedBag bag(ZAI_OPT_LIST_FORM | (reorder ? ZAI_OPT_REORDER : 0));
    setInt(bag, ZAI_SEL_COMMAND, 2);
    addInt(bag, ZAI_SEL_INQUIRY, 20);
    addInt64(bag, 1001, 5);
    addInt(bag, ZAI_SEL_INQUIRY, 30);
    PcfBuilder m(H{.version = 3, .command = 2});
    if (reorder) {
      // The 64-bit item is a list of one because 1001 is an always-list selector, so the message
      // has two lists under the same selector that differ in type.
      m.integerList(1001, {20, 30}).integer64List(1001, {5});
    } else {
      m.integerList(1001, {20})
          .integer64List(1001, {5})
          .integerList(1001, {30});
    }
    EXPECT_MESSAGE(writeAll(bag), m) << "reorder " << reorder;
  }
}

// The outer bag has no list form, but the group's repeated selector still becomes a list: the
// options of the nested bag decide how its own items are written. The integer added last follows
// the end of the group in the outer level.
TEST(PcfWriter, NestedGroupWithAListAndAString) {
  ScopedBag bag;
  int32_t group = nestNew(bag, 1);
  addInt(group, 2, 10);
  addInt(group, 2, 11);
  addString(group, 3, "xyz", 850);
  addInt(bag, 4, 5);
  EXPECT_MESSAGE(writeAll(bag), PcfBuilder(H{.version = 3})
                                    .beginGroup(1)
                                    .integerList(2, {10, 11})
                                    .string(3, 850, "xyz")
                                    .endGroup()
                                    .integer(4, 5));
}

// Three levels of groups with string lists inside: the length the first call reports is
// exactly what the second needs.
TEST(PcfWriter, GroupsThreeDeepSizeExactly) {
  ScopedBag bag(ZAI_OPT_LIST_FORM);
  int32_t g1 = nestNew(bag, 1);
  addString(g1, 2, "a", 850);
  addString(g1, 2, "bbbbbbb", 850);
  int32_t g2 = nestNew(g1, 3);
  addInt(g2, 4, 1);
  addInt(g2, 4, 2);
  int32_t g3 = nestNew(g2, 5);
  addString(g3, 6, "cc", 850);
  addString(g3, 6, "ddddd", 850);
  addString(g3, 6, "e", 850);
  addInt64(g3, 7, 9);
  addInt(g2, 8, 3);
  addInt(bag, 9, 4);
  PcfBuilder m(H{.version = 3});
  m.beginGroup(1)
      .stringList(2, 850, {"a", "bbbbbbb"})
      .beginGroup(3)
      .integerList(4, {1, 2})
      .beginGroup(5)
      .stringList(6, 850, {"cc", "ddddd", "e"})
      .integer64(7, 9)
      .endGroup()
      .integer(8, 3)
      .endGroup()
      .endGroup()
      .integer(9, 4);
  Written first = toBuffer(bag, 0);
  // By the sizes of the structures: header 36, groups 3 times 16, string lists 40 and 40, integer
  // list 24, 64-bit integer 24 and two integers of 16, together 244.
  EXPECT_EQ(first.dataLength, m.size());
  Written w = toBuffer(bag, first.dataLength);
  EXPECT_EQ(w.codes, kOk);
  EXPECT_MESSAGE(w, m);
  // One byte short: the group that no longer fits is counted by its exact size.
  Written shorter = toBuffer(bag, m.size() - 1);
  EXPECT_EQ(shorter.codes, failed(ZAI_RC_BUFFER_LENGTH));
  EXPECT_EQ(shorter.dataLength, m.size());
}

// Each failure is the nested item's own, as the buffer has room to spare. The reported length
// stops before that item: 52 where an integer was written first, 36 where the header is all there
// is.
TEST(PcfWriter, NestedBagsTheWriterCannotCarry) {
  {
    ScopedBag bag;
    addInt(bag, 1, 1);
    // Created with plain options instead of the default of nestNew, so the nested bag is not a
    // group.
    nestNew(bag, 2, ZAI_OPT_NONE);
    Written w = toBuffer(bag, 4096);
    EXPECT_EQ(w.codes, failed(ZAI_RC_NESTED_NOT_GROUP));
    EXPECT_EQ(w.dataLength, 52);
  }
  {
    ScopedBag bag;
    zai::Codes c;
    // The internal call is used to place a handle in the item that belongs to no bag, which the
    // writer then has to look up.
    zaiAddBag(record(bag), 2, 1000002, c);  // names no bag
    Written w = toBuffer(bag, 4096);
    EXPECT_EQ(w.codes, failed(ZAI_RC_BAG_HANDLE));
    EXPECT_EQ(w.dataLength, 36);
  }
  {
    ScopedBag bag;
    int32_t group = nestNew(bag, 1);
    addInt(group, ZAI_SEL_INQUIRY, 20);  // a nested bag has no command, so no inquiry mapping
    EXPECT_EQ(toBuffer(bag, 4096).codes, failed(ZAI_RC_INQUIRY_COMMAND));
  }
}

// Sizing a group counts what its items take; a failure of their writing is not the size's but
// the writing pass's: a length query gets 2005 and the length with the group counted, and the
// failure comes when the group is written.
TEST(PcfWriter, GroupSizeLeavesWritingFailuresToTheWriting) {
  // A way to fill the group, the length its message needs and the reason that comes once the room
  // is there.
  struct Case {
    const char* name;
    // A plain function pointer: the lambdas in the table capture nothing, so they convert to it.
    void (*fill)(int32_t group);
    // Header, group structure and contents together: the first case is 36 + 16 + 16 = 68, the last
    // 36 + 16 + 20 = 72, where two bytes are padded to 4 behind 16 fixed ones.
    int32_t needed;
    int32_t reason;  // of the writing into a buffer of the needed length
  };
  static const Case kCases[] = {
      {"inquiry item", [](int32_t g) { addInt(g, ZAI_SEL_INQUIRY, 20); }, 36 + 16 + 16,
       ZAI_RC_INQUIRY_COMMAND},
      {"inquiry item after a list",
       [](int32_t g) {
         addInt(g, 5, 1);
         addInt(g, 5, 2);
         addInt(g, ZAI_SEL_INQUIRY, 20);
       },
       36 + 16 + 24 + 16, ZAI_RC_INQUIRY_COMMAND},
      {"byte string under an always-list selector", [](int32_t g) { addBytes(g, 1001, "ab"); },
       36 + 16 + 20, ZAI_RC_WRONG_ITEM_TYPE},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedBag bag;
    c.fill(nestNew(bag, 1));
    // No room at all and one byte too few must answer alike, so that a caller who asks for the
    // length first learns the right one even for a group that will fail.
    for (int32_t length : {0, c.needed - 1}) {
      Written asked = toBuffer(bag, length);
      EXPECT_EQ(asked.codes, failed(ZAI_RC_BUFFER_LENGTH)) << length;
      EXPECT_EQ(asked.dataLength, c.needed) << length;
    }
    EXPECT_EQ(toBuffer(bag, c.needed).codes, failed(c.reason));
  }
}

// Groups nest as deep as a reader accepts them, and no deeper.
TEST(PcfWriter, GroupDepthIsBounded) {
  // The greatest depth accepted and the first one refused, each with a chain of groups that hold
  // nothing but the next group.
  for (int32_t depth : {kPcfMaxGroupDepth, kPcfMaxGroupDepth + 1}) {
    ScopedBag bag;
    int32_t inner = bag;
    PcfBuilder m(H{.version = 3});
    for (int32_t level = 1; level <= depth; level++) {
      inner = nestNew(inner, level);
      m.beginGroup(level);
    }
    if (depth == kPcfMaxGroupDepth) {
      EXPECT_MESSAGE(writeAll(bag), m);
    } else {
      // 65,536 bytes are given so that the depth is what fails; the 36 reported is the header,
      // with nothing of the refused chain counted.
      Written w = toBuffer(bag, 1 << 16);
      EXPECT_EQ(w.codes, failed(ZAI_RC_PCF_HEADER));
      EXPECT_EQ(w.dataLength, 36);
    }
  }
}

TEST(PcfWriter, StaleNestedHandle) {
  ScopedBag bag;
  int32_t group = ZAI_NO_BAG;
  Codes c;
  zaiVXCreateBag(ZAI_OPT_GROUP_BAG, &group, &c.cc, &c.rc);
  zai::Codes ic;
  // The internal call puts the group's handle in the bag, so that the bag can be deleted by that
  // handle afterwards and leave the item pointing at nothing.
  zaiAddBag(record(bag), 1, group, ic);
  int32_t gone = group;
  zaiVXDeleteBag(&gone, &c.cc, &c.rc);
  // Here c holds the codes of the delete. Where the delete is refused the handle cannot go stale,
  // and the test has nothing to check.
  if (c != kOk) GTEST_SKIP() << "a nested bag cannot be deleted by its handle";
  ScopedBag later(ZAI_OPT_GROUP_BAG);  // may take the freed handle; still not the nested bag
  EXPECT_EQ(toBuffer(bag, 4096).codes, failed(ZAI_RC_BAG_HANDLE));
}

// 41 items need an obtained control area; 100,000 items are written whole.
TEST(PcfWriter, LargeBags) {
  for (int32_t n : {41, 100000}) {
    ScopedBag bag(ZAI_OPT_LIST_FORM);
    PcfBuilder m(H{.version = 1});
    // Items go in by pairs under one selector. With 41 that is 20 lists and one string left over;
    // with 100,000 it is 50,000 lists and no string.
    for (int32_t i = 0; i + 1 < n; i += 2) {
      addInt(bag, 10000 + i, i);
      addInt(bag, 10000 + i, i + 1);
      m.integerList(10000 + i, {i, i + 1});
    }
    if (n % 2 != 0) {
      addString(bag, 10000 + n, "last", 850);
      m.string(10000 + n, 850, "last");
    }
    Written w = writeAll(bag);
    // Compared as one truth value, because a failed comparison of the vectors themselves would try
    // to print messages of over a million bytes.
    EXPECT_EQ(w.bytes == m.bytes(), true) << n << " items";
  }
}

// The bag itself is small, but each of the 100,000 elements is widened to the longest: 100,000
// times 30,000 is 3,000,000,000, beyond what an int32_t holds. The length reported stays at the
// greatest value instead of wrapping to a negative one.
TEST(PcfWriter, MessageBeyondTheGreatestLength) {
  ScopedBag bag(ZAI_OPT_LIST_FORM);
  addString(bag, 5, std::string(30000, 'x'), 850);
  for (int32_t i = 1; i < 100000; i++) addString(bag, 5, "y", 850);
  Written w = toBuffer(bag, 0);
  EXPECT_EQ(w.codes, failed(ZAI_RC_BUFFER_LENGTH));
  EXPECT_EQ(w.dataLength, INT32_MAX);
}

// A buffer whose last byte is followed by an inaccessible page: every too-small length stores
// nothing past its end.
TEST(PcfWriter, GuardPageAfterTheBuffer) {
  ScopedBag bag(ZAI_OPT_LIST_FORM);
  addInt(bag, 1, 1);
  addString(bag, 2, "abcdefg", 850);
  addString(bag, 2, "hi", 850);
  int32_t group = nestNew(bag, 3);
  addInt(group, 4, 4);
  addInt(group, 4, 5);
  addBytes(bag, 6, "12345");
  addInt64(bag, 7, 1);
  addInt64(bag, 7, 2);
  addString(bag, 8, "xyz", 850);
  const int32_t full = toBuffer(bag, 0).dataLength;
  // The buffer must lie within the first page, since the second is the one made inaccessible.
  ASSERT_LT(full, static_cast<int32_t>(Pages::size()));
  Pages pages(2);
  pages.protect(1, PROT_NONE);
  // Both ways of writing are run, as each stores the bytes by its own path.
  for (bool traced : {false, true}) {
    if (traced) xcsTestSetTrace({true, 0, -1, false, false});
    for (int32_t length = 0; length <= full; length++) {
      // The start moves with the length while the end stays at the page boundary, so a single byte
      // stored too far faults at once.
      char* buffer = pages.end(0) - length;
      int32_t dataLength = -1;
      Codes c;
      zaiVXBagToBuffer(ZAI_NO_BAG, bag, length, buffer, &dataLength, &c.cc, &c.rc);
      EXPECT_EQ(c, length < full ? failed(ZAI_RC_BUFFER_LENGTH) : kOk) << length;
      EXPECT_EQ(dataLength, full) << length;
    }
    // Done after the untraced round as well, which does no harm; after the traced one it keeps
    // tracing out of the tests that follow.
    xcsTestTraceOff();
  }
}

TEST(PcfWriter, ObtainedBufferTakesTwoAttemptsAtMost) {
  ScopedBag bag;
  for (int32_t i = 0; i < 300; i++) addInt(bag, i, i);
  // 300 integers of 16 bytes and the header make 4836 bytes.
  const int32_t needed = 36 + 300 * 16;
  // Starts as a pointer that is not null but names no storage: the call has to replace it, or
  // reading the bytes below would fault.
  void* buffer = reinterpret_cast<void*>(1);
  int32_t length = 0;
  int32_t msgType = 0;
  char format[8] = {};
  zai::Codes c;
  zaiBagToPCFInVXAIBuffer(record(bag), 0, &buffer, &length, &msgType, format, c);
  expectOk(c, "writing into an obtained buffer");
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(length, needed);
  EXPECT_EQ(msgType, 8);
  // The format is eight characters with no terminator, so the length has to be given.
  EXPECT_EQ(std::string(format, 8), "VXPCF   ");
  Written w = writeAll(bag);
  EXPECT_EQ(std::vector<unsigned char>(static_cast<unsigned char*>(buffer),
                                       static_cast<unsigned char*>(buffer) + length),
            w.bytes);
  // The caller owns the obtained buffer and gives it back through this call, which also clears the
  // pointer.
  zaiFreeVXAIBuffer(&buffer);
  EXPECT_EQ(buffer, nullptr);
}

// The message type and format returned beside the message follow from the type in the header
// alone; the bags hold no user items.
TEST(PcfWriter, MessageKindOfTheHeaderType) {
  struct Case {
    int32_t type;
    int32_t msgType;
    const char* format;
  };
  // The two results vary independently: types 10 and 12 share a format but differ in message type.
  // Type 99 comes out the same as type 8.
  static const Case kCases[] = {{1, 1, "VXADMIN "}, {2, 2, "VXADMIN "}, {7, 8, "VXEVENT "},
                                {8, 8, "VXPCF   "}, {10, 8, "VXADMIN "}, {12, 4, "VXADMIN "},
                                {99, 8, "VXPCF   "}};
  for (const Case& k : kCases) {
    ScopedBag bag;
    setInt(bag, ZAI_SEL_TYPE, k.type);
    int32_t dataLength = 0;
    int32_t msgType = 0;
    char format[8] = {};
    // Enough for the 36 bytes of a header, which is all these bags need.
    unsigned char buffer[64];
    zai::Codes c;
    zaiBagToPCFMsg(record(bag), 0, sizeof buffer, buffer, &dataLength, &msgType, format, c);
    expectOk(c, "writing");
    EXPECT_EQ(msgType, k.msgType) << k.type;
    EXPECT_EQ(std::string(format, 8), k.format) << k.type;
  }
}

}  // namespace
}  // namespace zai::test
