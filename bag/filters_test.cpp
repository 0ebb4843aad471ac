// Filter items: the operator set on every add and set, the place of the operator among the
// checks, optional and required outputs of the inquires, types kept apart from plain items, the
// values kept, the trace names, and memory failures.
#include "bag/filters.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The tests drive the exported calls through a bag handle and judge them by their codes, their
// outputs and the text lines of dumpBag. The adds and sets are wrapped to one signature in a
// table, and two parameterized suites run over it, one for the operator checks and one for memory
// failures. Both suites start from filterBag, whose items sit on the selectors the table's sets
// change, so the table, that bag and the selector arithmetic in the tests have to change together.
// The other tests build their own bags, and the internal calls are reached directly in one of
// them.
constexpr int32_t kUntouched = -777;
// Five bytes of text, cast because the byte-string calls take unsigned char. Lengths passed with
// it stay at 5 or below.
const auto* kBytes = reinterpret_cast<const unsigned char*>("bytes");

// Drops the first nine dump lines, which the bags in these tests hold before a test adds anything.
// The minimum keeps the start within a shorter dump, which then gives an empty list.
std::vector<std::string> userItems(int32_t bag) {
  std::vector<std::string> all = dumpBag(bag);
  return std::vector<std::string>(all.begin() + std::min<size_t>(9, all.size()), all.end());
}

// The six exported adds and sets, each with the operator given, on selectors of their type's
// range: item index 0 for the sets.
struct FilterCall {
  // Names the generated test as well, and its beginning tells adds from sets in
  // OperatorIsTheLastArgumentTest, so an add has to start with "Add".
  const char* name;
  // For an add this selector is free in filterBag; for a set it holds the filter to be changed.
  int32_t selector;
  std::function<Codes(int32_t bag, int32_t selector, int32_t op)> call;
};

// Set selectors are one above those of the add of the same type: 10 and 11, 2010 and 2011, 6010
// and 6011. The two selectors of a pair lie in the same type range, as the bag's selector check
// requires.
const FilterCall kFilterCalls[] = {
    {"AddIntegerFilter", 10,
     [](int32_t b, int32_t s, int32_t op) {
       Codes c;
       zaiVXAddIntegerFilter(b, s, 42, op, &c.cc, &c.rc);
       return c;
     }},
    {"SetIntegerFilter", 11,
     [](int32_t b, int32_t s, int32_t op) {
       Codes c;
       zaiVXSetIntegerFilter(b, s, 0, 43, op, &c.cc, &c.rc);
       return c;
     }},
    {"AddStringFilter", 2010,
     [](int32_t b, int32_t s, int32_t op) {
       Codes c;
       zaiVXAddStringFilter(b, s, -1, "text", op, &c.cc, &c.rc);
       return c;
     }},
    {"SetStringFilter", 2011,
     [](int32_t b, int32_t s, int32_t op) {
       Codes c;
       // Three bytes replace the three of "old", while the byte-string set below puts two bytes
       // over three, so the table covers both an equal and a changed length.
       zaiVXSetStringFilter(b, s, 0, 3, "new", op, &c.cc, &c.rc);
       return c;
     }},
    {"AddByteStringFilter", 6010,
     [](int32_t b, int32_t s, int32_t op) {
       Codes c;
       zaiVXAddByteStringFilter(b, s, 5, kBytes, op, &c.cc, &c.rc);
       return c;
     }},
    {"SetByteStringFilter", 6011,
     [](int32_t b, int32_t s, int32_t op) {
       Codes c;
       zaiVXSetByteStringFilter(b, s, 0, 2, kBytes, op, &c.cc, &c.rc);
       return c;
     }},
};

// A bag that checks selectors, holding one filter of each type under the selectors that the sets
// change.
std::unique_ptr<ScopedBag> filterBag() {
  // The option makes selector 8500 fail with a range error. A plain ScopedBag does not hold types
  // to their ranges: other tests put a byte-string filter under selector 1.
  auto bag = std::make_unique<ScopedBag>(ZAI_OPT_CHECK_SELECTORS);
  Codes c;
  zaiVXAddIntegerFilter(*bag, 11, 1, ZAI_FILTER_EQUAL, &c.cc, &c.rc);
  // ASSERT macros need a function that returns void, so a failed setup is only recorded here and
  // the bag is still handed back.
  EXPECT_EQ(c, kOk);
  zaiVXAddStringFilter(*bag, 2011, 3, "old", ZAI_FILTER_EQUAL, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  zaiVXAddByteStringFilter(*bag, 6011, 3, kBytes, ZAI_FILTER_EQUAL, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  return bag;
}

// Adds nothing to the base class; it exists to carry a FilterCall as the parameter.
class FilterOperatorTest : public ::testing::TestWithParam<FilterCall> {};

TEST_P(FilterOperatorTest, TwelveOperatorsAcceptedOthersRefused) {
  const FilterCall& f = GetParam();
  for (int32_t op : {1, 2, 3, 4, 5, 6, 10, 13, 18, 21, 26, 29}) {
    // A new bag for each operator, so that an add leaves exactly one item under its selector and
    // the search below cannot meet one from an earlier round.
    auto bag = filterBag();
    EXPECT_EQ(f.call(*bag, f.selector, op), kOk) << op;
    // The blank ends the number, so "10 " does not match a longer selector such as 100.
    std::string prefix = std::to_string(f.selector) + " ";
    std::vector<std::string> items = userItems(*bag);
    auto item = std::find_if(items.begin(), items.end(),
                             [&](const std::string& s) { return s.starts_with(prefix); });
    ASSERT_NE(item, items.end());
    std::string shown = " op " + std::to_string(op);
    // An integer filter ends with its operator, as in "2 5 9 op 1", while a string filter has its
    // text behind it, as in "1 6 1208 op 13 'xyz'". Asking for the end or a blank also keeps "op
    // 1" from matching "op 10".
    EXPECT_TRUE(item->ends_with(shown) || item->find(shown + " ") != std::string::npos) << *item;
  }
  // One bag serves all refused operators, since none of the calls may change it; the dump is
  // compared after each.
  auto bag = filterBag();
  const std::vector<std::string> before = dumpBag(*bag);
  // Taken from around and between the accepted numbers: 7, 8 and 9 lie between 6 and 10, 11
  // follows 10, and 30 is one above the highest.
  for (int32_t op : {0, 7, 8, 9, 11, 30, -1, INT32_MIN}) {
    EXPECT_EQ(f.call(*bag, f.selector, op), failed(ZAI_RC_FILTER_OPERATOR)) << op;
    EXPECT_EQ(dumpBag(*bag), before) << op;
  }
}

// What comes before the operator test, and what comes after it.
TEST_P(FilterOperatorTest, OperatorIsTheLastArgumentTest) {
  const FilterCall& f = GetParam();
  auto bag = filterBag();
  ScopedSystemBag system(ZAI_OPT_SYSTEM_BAG | ZAI_OPT_CHECK_SELECTORS);
  // Operator 0 is wrong in each of these calls, so seeing another reason proves that the other
  // check came first.
  EXPECT_EQ(f.call(3, f.selector, 0), failed(ZAI_RC_BAG_HANDLE));
  EXPECT_EQ(f.call(system, f.selector, 0), failed(ZAI_RC_SYSTEM_BAG_READ_ONLY));
  EXPECT_EQ(f.call(*bag, 8500, 0), failed(ZAI_RC_SELECTOR_RANGE));
  // What the internal call would report comes after it: another type, a missing selector.
  Codes c;
  zaiVXAddInteger(*bag, 12, 1, &c.cc, &c.rc);
  zaiVXAddString(*bag, 2012, 1, "s", &c.cc, &c.rc);
  zaiVXAddByteString(*bag, 6012, 1, kBytes, &c.cc, &c.rc);
  bool add = std::string(f.name).starts_with("Add");
  // Leads to the plain items just added, which sit on 12, 2012 and 6012: an add goes from 10 to
  // 12, a set from 11 to 12.
  int32_t plain = f.selector + (add ? 2 : 1);
  EXPECT_EQ(f.call(*bag, plain, 0), failed(ZAI_RC_FILTER_OPERATOR));
  // Five higher is a selector without items, such as 16 for the integer set. A set with a good
  // operator would have to report that, but the operator is refused first.
  EXPECT_EQ(f.call(*bag, f.selector + 5, 0), failed(ZAI_RC_FILTER_OPERATOR));
  // With a good operator the type clash comes through, and its reason depends on the call: an add
  // does not fit the items already there, a set finds an item of another type.
  EXPECT_EQ(f.call(*bag, plain, ZAI_FILTER_LESS),
            failed(add ? ZAI_RC_INCONSISTENT_TYPE : ZAI_RC_WRONG_ITEM_TYPE));
}

// The suffix comes from the table, so a failure names its call. GoogleTest needs these names
// unique and without blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(Calls, FilterOperatorTest, ::testing::ValuesIn(kFilterCalls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FilterCheckTest, BufferChecksAndCharacterSetComeBeforeTheOperator) {
  ScopedBag bag;
  Codes c;
  // The operator stays 0 until the character set is -1 and both string calls have been tried, so
  // each reason shows a check that precedes it.
  zaiVXAddStringFilter(bag, 1, -2, "x", 0, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_BUFFER_LENGTH));
  zaiVXAddStringFilter(bag, 1, 3, nullptr, 0, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_BUFFER_ADDRESS));
  zaiVXSetStringFilter(bag, 1, 0, -1, nullptr, 0, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_BUFFER_ADDRESS));
  // For strings -1 means "up to the zero byte"; a byte string has no such end, so the same length
  // is an error here.
  zaiVXAddByteStringFilter(bag, 1, -1, kBytes, 0, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_BUFFER_LENGTH));
  zaiVXSetByteStringFilter(bag, 1, 0, 4, nullptr, 0, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_BUFFER_ADDRESS));
  // Puts the bag into the state where no string filter can take a character set from it.
  zaiVXSetInteger(bag, ZAI_SEL_CCSID, 0, -1, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  zaiVXAddStringFilter(bag, 1, -1, "x", 0, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_CCSID));
  // The set reads the character set in its internal call, after the operator.
  zaiVXSetStringFilter(bag, 1, 0, -1, "x", 0, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_FILTER_OPERATOR));
  // Selector 1 still holds nothing, as every earlier call on it failed, yet the character set is
  // what gets reported.
  zaiVXSetStringFilter(bag, 1, 0, -1, "x", ZAI_FILTER_LIKE, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_CCSID));
  // Byte-string filters have no character set.
  zaiVXAddByteStringFilter(bag, 1, 1, kBytes, ZAI_FILTER_LIKE, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
}

// ---- Inquires ---------------------------------------------------------------------------------

TEST(FilterInquireTest, IntegerFilterNeedsBothOutputs) {
  ScopedBag bag;
  Codes c;
  zaiVXAddIntegerFilter(bag, 10, -5, ZAI_FILTER_NOT_LESS, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  int32_t value = kUntouched;
  int32_t op = kUntouched;
  // Handle 3 is no bag, so these calls can only report an output while the outputs are tested
  // first. Each call mends what the previous one reported, until the handle is left.
  zaiVXInquireIntegerFilter(3, 10, 0, nullptr, nullptr, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_ITEM_VALUE));
  zaiVXInquireIntegerFilter(3, 10, 0, &value, nullptr, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_FILTER_OPERATOR));
  zaiVXInquireIntegerFilter(3, 10, 0, &value, &op, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_BAG_HANDLE));
  // A failed inquire must not have written anything, which the marker value shows.
  EXPECT_EQ(value, kUntouched);
  zaiVXInquireIntegerFilter(bag, 10, 0, &value, &op, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  EXPECT_EQ(value, -5);
  EXPECT_EQ(op, ZAI_FILTER_NOT_LESS);
}

TEST(FilterInquireTest, StringFilterKeepsTextCharacterSetAndOperator) {
  ScopedBag bag;
  Codes c;
  zaiVXSetInteger(bag, ZAI_SEL_CCSID, 0, 850, &c.cc, &c.rc);
  // The length -1 stops at the zero byte inside the literal, so only "ab" is stored.
  zaiVXAddStringFilter(bag, 2001, -1, "ab\0cd", ZAI_FILTER_CONTAINS, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  // Moves the bag to another character set after the add. The inquire must still give 850, which
  // shows that the item keeps its own.
  zaiVXSetInteger(bag, ZAI_SEL_CCSID, 0, 437, &c.cc, &c.rc);
  char buffer[5];
  int32_t length = kUntouched;
  int32_t ccsid = kUntouched;
  int32_t op = kUntouched;
  zaiVXInquireStringFilter(bag, 2001, 0, 5, buffer, &length, &ccsid, &op, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  // Two bytes of text and three blanks fill the buffer of five. No zero byte is added, so the
  // string is built with an explicit length.
  EXPECT_EQ(std::string(buffer, 5), "ab   ");
  EXPECT_EQ(length, 2);
  EXPECT_EQ(ccsid, 850);
  EXPECT_EQ(op, ZAI_FILTER_CONTAINS);
  // Null character set and operator outputs are not wanted, and not written.
  length = kUntouched;
  // One byte of room for two bytes of text: the call warns, and the length is that of the stored
  // text, not of the part copied.
  zaiVXInquireStringFilter(bag, 2001, 0, 1, buffer, &length, nullptr, nullptr, &c.cc, &c.rc);
  EXPECT_EQ(c, warned(ZAI_RC_STRING_TRUNCATED));
  EXPECT_EQ(length, 2);
}

TEST(FilterInquireTest, ByteStringFilterFillsWithZeroBytes) {
  ScopedBag bag;
  Codes c;
  zaiVXAddByteStringFilter(bag, 6001, 2, kBytes, ZAI_FILTER_EXCLUDES, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  unsigned char buffer[4];
  int32_t length = kUntouched;
  int32_t op = kUntouched;
  zaiVXInquireByteStringFilter(bag, 6001, 0, 4, buffer, &length, &op, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  // memcmp looks at all four bytes; a string comparison would stop at the first zero and miss the
  // padding.
  EXPECT_EQ(std::memcmp(buffer, "by\0\0", 4), 0);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(op, ZAI_FILTER_EXCLUDES);
  zaiVXInquireByteStringFilter(bag, 6001, 0, 4, buffer, &length, nullptr, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
}

TEST(FilterInquireTest, AllOutputsAreTestedBeforeTheBag) {
  char buffer[4];
  int32_t length = 0;
  // The address of a constant at namespace scope, which lies in memory that cannot be written. As
  // an ordinary variable it would pass the writable checks, and the expected failures would not
  // come.
  int32_t* readOnly = const_cast<int32_t*>(&kUntouched);
  Codes c;
  zaiVXInquireStringFilter(3, 2001, 0, -1, buffer, &length, nullptr, nullptr, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_BUFFER_LENGTH));
  zaiVXInquireStringFilter(3, 2001, 0, 4, nullptr, &length, nullptr, nullptr, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_BUFFER_ADDRESS));
  zaiVXInquireStringFilter(3, 2001, 0, 4, buffer, nullptr, nullptr, nullptr, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_STRING_LENGTH_ADDRESS));
  // Both optional outputs are bad here and the character set is reported. The next call passes
  // null for it, and the operator's turn comes.
  zaiVXInquireStringFilter(3, 2001, 0, 4, buffer, &length, readOnly, readOnly, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_CCSID));
  zaiVXInquireStringFilter(3, 2001, 0, 4, buffer, &length, nullptr, readOnly, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_FILTER_OPERATOR));
  auto* bytes = reinterpret_cast<unsigned char*>(buffer);
  zaiVXInquireByteStringFilter(3, 6001, 0, 4, bytes, nullptr, readOnly, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_STRING_LENGTH_ADDRESS));
  zaiVXInquireByteStringFilter(3, 6001, 0, 4, bytes, &length, readOnly, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_FILTER_OPERATOR));
  // With every output good the wrong handle is reached at last.
  zaiVXInquireByteStringFilter(3, 6001, 0, 4, bytes, &length, nullptr, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_BAG_HANDLE));
}

// ---- Types, sets, values ----------------------------------------------------------------------

TEST(FilterTypeTest, PlainAndFilterTypesAreKeptApart) {
  ScopedBag bag;
  Codes c;
  zaiVXAddInteger(bag, 10, 1, &c.cc, &c.rc);
  zaiVXAddString(bag, 20, 1, "s", &c.cc, &c.rc);
  zaiVXAddByteString(bag, 30, 1, kBytes, &c.cc, &c.rc);
  // An add under a selector in use must match the type of the item there, even when the value
  // inside, here 1, is the same.
  zaiVXAddIntegerFilter(bag, 10, 1, ZAI_FILTER_LESS, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_INCONSISTENT_TYPE));
  zaiVXAddStringFilter(bag, 20, 1, "s", ZAI_FILTER_LESS, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_INCONSISTENT_TYPE));
  zaiVXAddByteStringFilter(bag, 30, 1, kBytes, ZAI_FILTER_LESS, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_INCONSISTENT_TYPE));
  int32_t value = 0;
  int32_t op = 0;
  char buffer[2];
  int32_t length = 0;
  // Reading names an existing item instead of adding one, so the same clash gives the wrong-type
  // reason.
  zaiVXInquireIntegerFilter(bag, 10, 0, &value, &op, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_WRONG_ITEM_TYPE));
  zaiVXInquireStringFilter(bag, 20, 0, 2, buffer, &length, nullptr, &op, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_WRONG_ITEM_TYPE));
  zaiVXInquireByteStringFilter(bag, 30, 0, 2, reinterpret_cast<unsigned char*>(buffer), &length,
                               &op, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_WRONG_ITEM_TYPE));
  zaiVXSetIntegerFilter(bag, 10, 0, 1, ZAI_FILTER_LESS, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_WRONG_ITEM_TYPE));
  // And the other way round: a filter is not a plain item.
  zaiVXAddIntegerFilter(bag, 11, 1, ZAI_FILTER_LESS, &c.cc, &c.rc);
  // Selector 11 now holds an integer filter, and the plain calls refuse it with the same two
  // reasons as above.
  zaiVXInquireInteger(bag, 11, 0, &value, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_WRONG_ITEM_TYPE));
  zaiVXAddInteger(bag, 11, 1, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_INCONSISTENT_TYPE));
}

TEST(FilterSetTest, SameLengthChangesBytesCharacterSetAndOperatorInPlace) {
  ScopedBag bag;
  Codes c;
  zaiVXAddStringFilter(bag, 1, 3, "abc", ZAI_FILTER_EQUAL, &c.cc, &c.rc);
  zaiVXAddInteger(bag, 2, 7, &c.cc, &c.rc);
  zaiVXSetInteger(bag, ZAI_SEL_CCSID, 0, 1208, &c.cc, &c.rc);
  // New bytes of equal length, under a bag now at 1208: the dump must show the new text, 1208 and
  // operator 13, with the item still ahead of selector 2.
  zaiVXSetStringFilter(bag, 1, 0, 3, "xyz", ZAI_FILTER_NOT_LIKE, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  EXPECT_EQ(userItems(bag), (std::vector<std::string>{"1 6 1208 op 13 'xyz'", "2 1 7"}));
  // A longer text may need more room, but the item keeps its first place in the bag.
  zaiVXSetStringFilter(bag, 1, 0, -1, "longer", ZAI_FILTER_LIKE, &c.cc, &c.rc);
  // Selector 3 has no item, and setting with ZAI_INDEX_ALL creates one. On selector 2 it replaces
  // the plain integer by a filter of another type, which moves behind selector 3: the order
  // becomes 1, 3, 2.
  zaiVXSetByteStringFilter(bag, 3, ZAI_INDEX_ALL, 1, kBytes, ZAI_FILTER_GREATER, &c.cc, &c.rc);
  zaiVXSetIntegerFilter(bag, 2, ZAI_INDEX_ALL, 9, ZAI_FILTER_LESS, &c.cc, &c.rc);
  // Only the codes of the last set are tested; a failure of the two before it would show in the
  // dump.
  ASSERT_EQ(c, kOk);
  EXPECT_EQ(userItems(bag), (std::vector<std::string>{"1 6 1208 op 10 'longer'", "3 8 op 4 'b'",
                                                      "2 5 9 op 1"}));
}

TEST(FilterTraceTest, NamesAndOperatorAfterTheBuffer) {
  ScopedBag bag;
  Codes c;
  // The cases share the bag and run in order: the second changes the byte-string filter that the
  // first one added. The byte-string calls are expected under trace names without "Filter", so the
  // function number is compared as well.
  struct {
    std::function<void()> call;
    const char* name;
    uint16_t function;
  } cases[] = {
      {[&] { zaiVXAddByteStringFilter(bag, 1, 2, kBytes, 2, &c.cc, &c.rc); }, "vxAddByteString",
       249},
      {[&] { zaiVXSetByteStringFilter(bag, 1, 0, 2, kBytes, 2, &c.cc, &c.rc); }, "vxSetByteString",
       251},
      {[&] { zaiVXAddStringFilter(bag, 2, 2, "ab", 2, &c.cc, &c.rc); }, "vxAddStringFilter", 213},
  };
  for (const auto& t : cases) {
    // A new capture for each case, so that the first record belongs to this call.
    TraceCapture capture;
    t.call();
    ASSERT_EQ(c, kOk) << t.name;
    std::vector<XcsTraceRecord> records = capture.take();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().function, t.function) << t.name;
    std::vector<std::string> texts;
    for (const XcsTraceRecord& r : records) {
      if (r.kind == XcsTraceRecord::Kind::kText) texts.push_back(r.text);
    }
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), std::string(t.name) + " >>");
    auto buffer = std::find(texts.begin(), texts.end(), "Buffer:");
    ASSERT_NE(buffer, texts.end()) << t.name;
    // Only text records were kept, so the operator's label directly follows the buffer's when the
    // buffer was shown.
    EXPECT_EQ(*(buffer + 1), "Operator:") << t.name;
  }
  {
    TraceCapture capture;
    zaiVXSetStringFilter(bag, 2, 0, 2, "cd", 2, &c.cc, &c.rc);
    ASSERT_EQ(c, kOk);
    std::vector<std::string> texts = capture.apiTexts();
    auto buffer = std::find(texts.begin(), texts.end(), "Buffer:");
    ASSERT_NE(buffer, texts.end());
    // This set hides its buffer: the trace says NULL although a good address was passed, which
    // puts one more text before the operator.
    EXPECT_EQ(*(buffer + 1), "NULL");
    EXPECT_EQ(*(buffer + 2), "Operator:");
  }
  TraceCapture capture;
  int32_t length = 0;
  unsigned char out[2];
  zaiVXInquireByteStringFilter(bag, 1, 0, 2, out, &length, nullptr, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  std::vector<std::string> texts = capture.apiTexts();
  ASSERT_GE(texts.size(), 5u);
  EXPECT_EQ(texts.front(), "vxInquireByteString >>");
  // Counted from the end of the trace. The size test before it matters, because with fewer than
  // five texts the unsigned subtraction would wrap round.
  EXPECT_EQ(texts[texts.size() - 5], "Operator: NULL");
}

TEST(FilterInternalTest, InternalCallsStoreAnyOperator) {
  ScopedBag bag;
  // The internal calls take the bag record and not the handle, so the handle is resolved once and
  // used again for the dump.
  zaiBAG* record = resolveBag(bag);
  // Qualified because plain Codes means the test type with cc and rc in this namespace, while the
  // internal calls need the library's own.
  zai::Codes codes;
  zaiAddIntegerFilter(record, 5, 1, 99, codes);
  ASSERT_TRUE(codes.ok());
  // Character set 37 is given directly and must come back in the dump; the bag's own is not asked
  // for.
  zaiAddStringFilter(record, 6, ByteView::checked("abc", 3), 37, -4, codes);
  ASSERT_TRUE(codes.ok());
  // An empty view is a legal value and shows as '' in the dump, even with operator 0.
  zaiAddByteStringFilter(record, 7, ByteView{}, 0, codes);
  ASSERT_TRUE(codes.ok());
  EXPECT_EQ(userItems(bag),
            (std::vector<std::string>{"5 5 1 op 99", "6 6 37 op -4 'abc'", "7 8 op 0 ''"}));
  EXPECT_FALSE(isFilterOperator(99));
}

// ---- Memory failures --------------------------------------------------------------------------

class FilterMemoryTest : public ::testing::TestWithParam<std::tuple<FilterCall, XcsFault>> {};

TEST_P(FilterMemoryTest, EveryFailedAllocationLeavesTheBagAsItWas) {
  const auto& [f, fault] = GetParam();
  // Taken from a second bag built the same way, which works because two such bags give equal
  // dumps.
  const std::vector<std::string> original = dumpBag(*filterBag());
  // Runs the call on bags from filterBag with allocations made to fail. The operator is a valid
  // one, so lack of storage is the only failure expected, and the bag must then look as if the
  // call had not been made.
  sweepAllocations(
      fault, false, [&] { return filterBag(); },
      [&](ScopedBag& bag) { return f.call(bag, f.selector, ZAI_FILTER_LIKE); },
      [&](ScopedBag& bag, int n, Codes codes) {
        EXPECT_EQ(codes, failed(ZAI_RC_NO_STORAGE)) << "allocation " << n;
        EXPECT_EQ(dumpBag(bag), original) << "allocation " << n;
      });
}

// Six calls times two kinds of fault give twelve tests.
INSTANTIATE_TEST_SUITE_P(Calls, FilterMemoryTest,
                         ::testing::Combine(::testing::ValuesIn(kFilterCalls),
                                            ::testing::Values(XcsFault::kMemory, XcsFault::kHeap)),
                         [](const auto& info) {
                           // The parameter is a tuple, so name and fault are taken out by
                           // position: the first call gives AddIntegerFilterMemory and
                           // AddIntegerFilterHeap.
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == XcsFault::kHeap ? "Heap" : "Memory");
                         });

}  // namespace
}  // namespace zai::test
