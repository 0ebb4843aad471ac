// 32-bit and 64-bit integer items, the inquiry items, and what system bags refuse.
#include "bag/integers.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bag/bag_handles.h"
#include "frame/handle_table.h"
#include "test_support.h"
#include "zai.h"

namespace zai::test {
namespace {

// Outputs are preset to this value, so a failing inquire that writes to its output anyway is
// noticed.
constexpr int32_t kUntouched = -777;
// Lies outside the 32-bit range, so a write to just half of the 8 bytes also shows up as a change.
constexpr int64_t kUntouched64 = -777777777777;

// The wrappers from here on turn the two output codes into one returned value, so a test can
// compare completion code and reason in a single expectation.
Codes addInteger(int32_t bag, int32_t selector, int32_t value) {
  Codes c;
  zaiVXAddInteger(bag, selector, value, &c.cc, &c.rc);
  return c;
}
Codes addInteger64(int32_t bag, int32_t selector, int64_t value) {
  Codes c;
  zaiVXAddInteger64(bag, selector, value, &c.cc, &c.rc);
  return c;
}
Codes setInteger(int32_t bag, int32_t selector, int32_t index, int32_t value) {
  Codes c;
  zaiVXSetInteger(bag, selector, index, value, &c.cc, &c.rc);
  return c;
}
Codes setInteger64(int32_t bag, int32_t selector, int32_t index, int64_t value) {
  Codes c;
  zaiVXSetInteger64(bag, selector, index, value, &c.cc, &c.rc);
  return c;
}
Codes inquireInteger(int32_t bag, int32_t selector, int32_t index, int32_t* value) {
  Codes c;
  zaiVXInquireInteger(bag, selector, index, value, &c.cc, &c.rc);
  return c;
}
Codes inquireInteger64(int32_t bag, int32_t selector, int32_t index, int64_t* value) {
  Codes c;
  zaiVXInquireInteger64(bag, selector, index, value, &c.cc, &c.rc);
  return c;
}
Codes addInquiry(int32_t bag, int32_t selector) {
  Codes c;
  zaiVXAddInquiry(bag, selector, &c.cc, &c.rc);
  return c;
}
// The -1 takes the place of a length: callers pass ordinary literals, and the dumps show the text
// up to its terminator.
Codes addString(int32_t bag, int32_t selector, const char* text) {
  Codes c;
  zaiVXAddString(bag, selector, -1, text, &c.cc, &c.rc);
  return c;
}

// The dump of a new bag's nine system items, followed by the given user items.
std::vector<std::string> newBagWith(std::vector<std::string> user, int32_t ccsid = 0) {
  // An integer item is dumped as selector, type and value, so "-2 1 8" is selector -2 of type 1
  // with value 8. The order matters as well: these nine fill positions 0 to 8, and user items
  // start at position 9.
  std::vector<std::string> items = {"-8 1 0", "-1 1 " + std::to_string(ccsid),
                                    "-2 1 8", "-9 1 1",
                                    "-3 1 0", "-4 1 1",
                                    "-5 1 1", "-6 1 0",
                                    "-7 1 0"};
  items.insert(items.end(), user.begin(), user.end());
  return items;
}

// ---- Occurrences and item indexes -------------------------------------------------------------

TEST(IntegerOccurrencesTest, EachAddAppendsAnOccurrence) {
  // Selector 5 is added on both sides of selector 6, so its occurrences are not neighbours. The
  // dump must keep the order of the adds, while the index counts only the occurrences of one
  // selector.
  ScopedBag bag;
  ASSERT_EQ(addInteger(bag, 5, 10), kOk);
  ASSERT_EQ(addInteger(bag, 6, 60), kOk);
  ASSERT_EQ(addInteger(bag, 5, 20), kOk);
  ASSERT_EQ(addInteger64(bag, 7, 70), kOk);
  ASSERT_EQ(addInteger64(bag, 7, INT64_MIN), kOk);
  EXPECT_EQ(dumpBag(bag), newBagWith({"5 1 10", "6 1 60", "5 1 20", "7 7 70",
                                      "7 7 " + std::to_string(INT64_MIN)}));
  struct {
    int32_t index;
    Codes codes;
    int32_t value;
    int64_t value64;
  } cases[] = {
      {0, kOk, 10, 70},
      {1, kOk, 20, INT64_MIN},
      {2, failed(ZAI_RC_INDEX_NOT_PRESENT), kUntouched, kUntouched64},
      {ZAI_INDEX_ONLY, failed(ZAI_RC_SELECTOR_NOT_UNIQUE), kUntouched, kUntouched64},
      {ZAI_INDEX_ALL, failed(ZAI_RC_INDEX), kUntouched, kUntouched64},
      {-3, failed(ZAI_RC_INDEX), kUntouched, kUntouched64},
  };
  // One index table serves both widths because selectors 5 and 7 have two occurrences each. Index
  // 1 finds 20 and INT64_MIN, and index 2 is the first one past the end.
  for (const auto& t : cases) {
    int32_t value = kUntouched;
    int64_t value64 = kUntouched64;
    EXPECT_EQ(inquireInteger(bag, 5, t.index, &value), t.codes) << t.index;
    EXPECT_EQ(value, t.value) << t.index;
    EXPECT_EQ(inquireInteger64(bag, 7, t.index, &value64), t.codes) << t.index;
    EXPECT_EQ(value64, t.value64) << t.index;
  }
  int32_t value = kUntouched;
  // ZAI_INDEX_ONLY succeeds here because selector 6 occurs once; with the two occurrences of
  // selector 5 it failed as not unique.
  EXPECT_EQ(inquireInteger(bag, 6, ZAI_INDEX_ONLY, &value), kOk);
  EXPECT_EQ(value, 60);
  value = kUntouched;
  // A selector with no occurrence is reported as such for a plain index and for ZAI_INDEX_ONLY
  // alike, not as a missing index.
  EXPECT_EQ(inquireInteger(bag, 99, 0, &value), failed(ZAI_RC_SELECTOR_NOT_PRESENT));
  EXPECT_EQ(inquireInteger(bag, 99, ZAI_INDEX_ONLY, &value), failed(ZAI_RC_SELECTOR_NOT_PRESENT));
  EXPECT_EQ(value, kUntouched);
}

TEST(IntegerOccurrencesTest, SpecialSelectorsAddressTheNthItemOfTheirClass) {
  ScopedBag bag;
  int32_t value = kUntouched;
  int64_t value64 = kUntouched64;
  // The first item of a new bag is the bag-options item.
  EXPECT_EQ(inquireInteger(bag, ZAI_SEL_ALL, 0, &value), kOk);
  EXPECT_EQ(value, 0);
  // Indexes start at 0, so index 2 is the third system item, the -2 item with value 8.
  EXPECT_EQ(inquireInteger(bag, ZAI_SEL_ALL_SYSTEM, 2, &value), kOk);
  EXPECT_EQ(value, 8);
  value = kUntouched;
  // A class selector needs a real position. ZAI_INDEX_ONLY is refused as a bad index, although it
  // is accepted with an ordinary selector.
  EXPECT_EQ(inquireInteger(bag, ZAI_SEL_ALL, ZAI_INDEX_ONLY, &value), failed(ZAI_RC_INDEX));
  EXPECT_EQ(inquireInteger(bag, ZAI_SEL_ALL_USER, 0, &value), failed(ZAI_RC_SELECTOR_NOT_PRESENT));
  EXPECT_EQ(value, kUntouched);
  ASSERT_EQ(addInteger64(bag, 3, 33), kOk);
  ASSERT_EQ(addInteger(bag, 4, 44), kOk);
  // The item found must have the type asked for.
  EXPECT_EQ(inquireInteger(bag, ZAI_SEL_ALL_USER, 0, &value), failed(ZAI_RC_WRONG_ITEM_TYPE));
  // Position 0 of the whole bag is still the 32-bit bag-options item, so a 64-bit inquire fails
  // there even though the bag now holds a 64-bit user item.
  EXPECT_EQ(inquireInteger64(bag, ZAI_SEL_ALL, 0, &value64), failed(ZAI_RC_WRONG_ITEM_TYPE));
  EXPECT_EQ(value, kUntouched);
  EXPECT_EQ(value64, kUntouched64);
  EXPECT_EQ(inquireInteger64(bag, ZAI_SEL_ALL_USER, 0, &value64), kOk);
  EXPECT_EQ(value64, 33);
  // Nine system items take positions 0 to 8 and selector 3 takes 9, which puts selector 4 with
  // value 44 at 10.
  EXPECT_EQ(inquireInteger(bag, ZAI_SEL_ALL, 10, &value), kOk);
  EXPECT_EQ(value, 44);
  // The same two user items are positions 0 and 1 within their own class, so 2 is past the end.
  EXPECT_EQ(inquireInteger(bag, ZAI_SEL_ALL_USER, 2, &value), failed(ZAI_RC_INDEX_NOT_PRESENT));
}

// ---- The two integer types are kept apart -----------------------------------------------------

struct TypeClashCase {
  // Becomes the last part of the generated test name, so it must be unique in the suite and made
  // of letters and digits.
  const char* name;
  std::function<Codes(int32_t)> first;  // makes selector 5 of one type
  std::function<Codes(int32_t)> clash;  // an operation on selector 5 that needs another type
  Codes codes;
};

class IntegerTypesTest : public ::testing::TestWithParam<TypeClashCase> {};

TEST_P(IntegerTypesTest, NoConversionBetweenTypes) {
  const TypeClashCase& t = GetParam();
  ScopedBag bag;
  ASSERT_EQ(t.first(bag), kOk);
  // Taken after the first step, so the comparison below covers just what the refused operation may
  // have done.
  std::vector<std::string> before = dumpBag(bag);
  EXPECT_EQ(t.clash(bag), t.codes);
  EXPECT_EQ(dumpBag(bag), before);
}

// The case lambdas capture nothing and receive only the bag handle, so their inquiries need
// outputs that exist at namespace scope.
int32_t gValue = kUntouched;
int64_t gValue64 = kUntouched64;

// The reason depends on the call: an add that would mix types under one selector gives
// ZAI_RC_INCONSISTENT_TYPE, while an inquire or a set that finds an item of another type gives
// ZAI_RC_WRONG_ITEM_TYPE. The last case has an empty first step because a new bag already holds
// its character set item.
INSTANTIATE_TEST_SUITE_P(
    Clashes, IntegerTypesTest,
    ::testing::Values(
        TypeClashCase{"Add64AfterAdd", [](int32_t b) { return addInteger(b, 5, 1); },
                      [](int32_t b) { return addInteger64(b, 5, 2); },
                      failed(ZAI_RC_INCONSISTENT_TYPE)},
        TypeClashCase{"AddAfterAdd64", [](int32_t b) { return addInteger64(b, 5, 1); },
                      [](int32_t b) { return addInteger(b, 5, 2); },
                      failed(ZAI_RC_INCONSISTENT_TYPE)},
        TypeClashCase{"AddAfterString", [](int32_t b) { return addString(b, 5, "x"); },
                      [](int32_t b) { return addInteger(b, 5, 2); },
                      failed(ZAI_RC_INCONSISTENT_TYPE)},
        TypeClashCase{"Inquire64OfInteger", [](int32_t b) { return addInteger(b, 5, 1); },
                      [](int32_t b) { return inquireInteger64(b, 5, 0, &gValue64); },
                      failed(ZAI_RC_WRONG_ITEM_TYPE)},
        TypeClashCase{"InquireOfInteger64", [](int32_t b) { return addInteger64(b, 5, 1); },
                      [](int32_t b) { return inquireInteger(b, 5, 0, &gValue); },
                      failed(ZAI_RC_WRONG_ITEM_TYPE)},
        TypeClashCase{"InquireOfString", [](int32_t b) { return addString(b, 5, "x"); },
                      [](int32_t b) { return inquireInteger(b, 5, ZAI_INDEX_ONLY, &gValue); },
                      failed(ZAI_RC_WRONG_ITEM_TYPE)},
        TypeClashCase{"Set64OfInteger", [](int32_t b) { return addInteger(b, 5, 1); },
                      [](int32_t b) { return setInteger64(b, 5, 0, 2); },
                      failed(ZAI_RC_WRONG_ITEM_TYPE)},
        TypeClashCase{"SetOfInteger64", [](int32_t b) { return addInteger64(b, 5, 1); },
                      [](int32_t b) { return setInteger(b, 5, ZAI_INDEX_ONLY, 2); },
                      failed(ZAI_RC_WRONG_ITEM_TYPE)},
        TypeClashCase{"SetOfString", [](int32_t b) { return addString(b, 5, "x"); },
                      [](int32_t b) { return setInteger(b, 5, 0, 2); },
                      failed(ZAI_RC_WRONG_ITEM_TYPE)},
        TypeClashCase{"Set64OfCharacterSetItem", [](int32_t) { return kOk; },
                      [](int32_t b) { return setInteger64(b, ZAI_SEL_CCSID, 0, 2); },
                      failed(ZAI_RC_WRONG_ITEM_TYPE)}),
    [](const ::testing::TestParamInfo<TypeClashCase>& info) { return info.param.name; });

TEST(IntegerTypesTest, ExtremeValuesRoundTrip) {
  ScopedBag bag;
  for (int32_t v : {INT32_MIN, -1, 0, INT32_MAX}) ASSERT_EQ(addInteger(bag, 1, v), kOk);
  // INT32_MAX is widened before 1 is added; in 32-bit arithmetic the sum would overflow. The
  // result, 2147483648, is the smallest positive value that needs the 64-bit type.
  for (int64_t v : {INT64_MIN, int64_t{INT32_MAX} + 1, INT64_MAX}) {
    ASSERT_EQ(addInteger64(bag, 2, v), kOk);
  }
  EXPECT_EQ(dumpBag(bag),
            newBagWith({"1 1 -2147483648", "1 1 -1", "1 1 0", "1 1 2147483647",
                        "2 7 -9223372036854775808", "2 7 2147483648", "2 7 9223372036854775807"}));
}

// ---- Set ---------------------------------------------------------------------------------------

// Selector 5 three times (10, 20, 30) between other items.
class IntegerSetTest : public ::testing::Test {
 protected:
  // The order of these adds is part of the fixture: the tests compare whole dumps, so a moved or
  // extra item changes their expected lists.
  void SetUp() override {
    ASSERT_EQ(addInteger(bag_, 5, 10), kOk);
    ASSERT_EQ(addInteger(bag_, 6, 60), kOk);
    ASSERT_EQ(addInteger(bag_, 5, 20), kOk);
    ASSERT_EQ(addInteger64(bag_, 7, 70), kOk);
    ASSERT_EQ(addInteger(bag_, 5, 30), kOk);
    ASSERT_EQ(addString(bag_, 8, "s"), kOk);
  }
  // The framework builds a new fixture object for each test, so changes made to the bag by one
  // test do not reach the next.
  ScopedBag bag_;
};

TEST_F(IntegerSetTest, IndexChangesOneOccurrenceInPlace) {
  // Index 1 is the second occurrence of selector 5, although it is the third user item. It must
  // keep that place and change from 20 to -21.
  EXPECT_EQ(setInteger(bag_, 5, 1, -21), kOk);
  EXPECT_EQ(setInteger64(bag_, 7, ZAI_INDEX_ONLY, INT64_MAX), kOk);
  EXPECT_EQ(dumpBag(bag_), newBagWith({"5 1 10", "6 1 60", "5 1 -21",
                                       "7 7 " + std::to_string(INT64_MAX), "5 1 30", "8 2 0 's'"}));
}

TEST_F(IntegerSetTest, IndexAllLeavesOneOccurrenceAtTheEnd) {
  // The three occurrences 10, 20 and 30 go and a single 99 is appended behind the string, so the
  // item does not take over the place of the first occurrence.
  EXPECT_EQ(setInteger(bag_, 5, ZAI_INDEX_ALL, 99), kOk);
  EXPECT_EQ(dumpBag(bag_), newBagWith({"6 1 60", "7 7 70", "8 2 0 's'", "5 1 99"}));
  // Also when the selector is absent.
  EXPECT_EQ(setInteger64(bag_, 9, ZAI_INDEX_ALL, -9), kOk);
  EXPECT_EQ(dumpBag(bag_), newBagWith({"6 1 60", "7 7 70", "8 2 0 's'", "5 1 99", "9 7 -9"}));
}

// On a bag that does not check selectors, index -2 replaces occurrences of any type.
TEST_F(IntegerSetTest, IndexAllReplacesOccurrencesOfAnotherType) {
  // The three replacements build on each other. Selector 8 is rewritten at the end, then 5 is
  // moved behind it, then 7 behind both, which leaves the order 6, 8, 5, 7.
  EXPECT_EQ(setInteger(bag_, 8, ZAI_INDEX_ALL, 1), kOk);
  EXPECT_EQ(setInteger64(bag_, 5, ZAI_INDEX_ALL, 2), kOk);
  EXPECT_EQ(setInteger(bag_, 7, ZAI_INDEX_ALL, 3), kOk);
  EXPECT_EQ(dumpBag(bag_), newBagWith({"6 1 60", "8 1 1", "5 7 2", "7 1 3"}));
  // Each selector now has the new type only.
  EXPECT_EQ(addInteger(bag_, 5, 4), failed(ZAI_RC_INCONSISTENT_TYPE));
  // The 64-bit add now fits because the remaining occurrence of selector 5 is of type 7; before
  // the replacement it would have clashed with the 32-bit ones.
  EXPECT_EQ(addInteger64(bag_, 5, 4), kOk);
}

// The table pairs a 32-bit set with absent positions, ambiguous and invalid indexes, items of
// other types, and selectors that cannot be set. ZAI_SEL_ALL is among the last: it can be
// inquired, but a set does not accept it.
TEST_F(IntegerSetTest, FailedSetsChangeNothing) {
  std::vector<std::string> before = dumpBag(bag_);
  struct {
    int32_t selector;
    int32_t index;
    Codes codes;
  } cases[] = {
      {5, 3, failed(ZAI_RC_INDEX_NOT_PRESENT)},
      {5, ZAI_INDEX_ONLY, failed(ZAI_RC_SELECTOR_NOT_UNIQUE)},
      {5, -3, failed(ZAI_RC_INDEX)},
      {99, 0, failed(ZAI_RC_SELECTOR_NOT_PRESENT)},
      {8, 0, failed(ZAI_RC_WRONG_ITEM_TYPE)},
      {7, 0, failed(ZAI_RC_WRONG_ITEM_TYPE)},
      {-10, 0, failed(ZAI_RC_SELECTOR_NOT_SUPPORTED)},
      {ZAI_SEL_ALL, 0, failed(ZAI_RC_SELECTOR_NOT_SUPPORTED)},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(setInteger(bag_, t.selector, t.index, 1), t.codes) << t.selector << " " << t.index;
    // The dump is compared with the state before the first case, so a change left behind by one
    // refused set cannot go unnoticed.
    EXPECT_EQ(dumpBag(bag_), before);
  }
}

// ---- System items -----------------------------------------------------------------------------

TEST(IntegerSystemItemsTest, CharacterSetChangesForLaterStringsOnly) {
  ScopedBag bag;
  ASSERT_EQ(addString(bag, 1, "old"), kOk);
  // A string item keeps the character set that the bag had when the string was added. Here "old"
  // is stored with 0 and "new" with 850, and the later change to 1208 alters neither of them.
  EXPECT_EQ(setInteger(bag, ZAI_SEL_CCSID, 0, 850), kOk);
  ASSERT_EQ(addString(bag, 2, "new"), kOk);
  EXPECT_EQ(setInteger(bag, ZAI_SEL_CCSID, ZAI_INDEX_ONLY, 1208), kOk);
  EXPECT_EQ(dumpBag(bag), newBagWith({"1 2 0 'old'", "2 2 850 'new'"}, 1208));
}

TEST(IntegerSystemItemsTest, SystemItemsAreSetButNeverReplaced) {
  ScopedBag bag;
  ASSERT_EQ(setInteger(bag, ZAI_SEL_CCSID, 0, 850), kOk);
  std::vector<std::string> before = dumpBag(bag);
  // ZAI_INDEX_ALL works by deleting the occurrences and appending a new one. A system item must
  // not be deleted, so the call is refused and the 850 stays.
  EXPECT_EQ(setInteger(bag, ZAI_SEL_CCSID, ZAI_INDEX_ALL, 437), failed(ZAI_RC_SYSTEM_ITEM_DELETE));
  // This reason also wins over the type clash that a 64-bit value would cause on a 32-bit system
  // item.
  EXPECT_EQ(setInteger64(bag, ZAI_SEL_CONTROL, ZAI_INDEX_ALL, 1),
            failed(ZAI_RC_SYSTEM_ITEM_DELETE));
  EXPECT_EQ(dumpBag(bag), before);
  // The bag-options item is refused whatever the index, before anything else.
  for (int32_t index : {0, ZAI_INDEX_ONLY, ZAI_INDEX_ALL, 5, -3}) {
    // The loop mixes usable and invalid indexes and both widths; the reason stays the same, so
    // neither the index nor the item type is judged first.
    EXPECT_EQ(setInteger(bag, ZAI_SEL_BAG_OPTIONS, index, 1), failed(ZAI_RC_SYSTEM_ITEM_READ_ONLY));
    EXPECT_EQ(setInteger64(bag, ZAI_SEL_BAG_OPTIONS, index, 1),
              failed(ZAI_RC_SYSTEM_ITEM_READ_ONLY));
  }
  EXPECT_EQ(dumpBag(bag), before);
  // The other system items can be set one at a time.
  for (int32_t s : {-2, -3, -4, -5, -6, -7, -9}) EXPECT_EQ(setInteger(bag, s, 0, -s * 100), kOk);
  EXPECT_EQ(dumpBag(bag),
            (std::vector<std::string>{"-8 1 0", "-1 1 850", "-2 1 200", "-9 1 900", "-3 1 300",
                                      "-4 1 400", "-5 1 500", "-6 1 600", "-7 1 700"}));
}

struct SelectorRuleCase {
  // The creation options decide how the bag judges selectors, so the same selector can be accepted
  // in one row and refused in another.
  int32_t options;
  int32_t selector;
  Codes add;      // zaiVXAddInteger and zaiVXAddInteger64
  Codes set;      // zaiVXSetInteger with index 0
  Codes inquire;  // zaiVXInquireInteger with index 0
};

class IntegerSelectorRulesTest : public ::testing::TestWithParam<SelectorRuleCase> {};

TEST_P(IntegerSelectorRulesTest, SelectorsAreJudgedByCallAndBag) {
  const SelectorRuleCase& t = GetParam();
  ScopedBag bag(t.options);
  std::vector<std::string> before = dumpBag(bag);
  // The calls build on one another: the set and the inquire below work on the item that this add
  // leaves behind, if it succeeds.
  EXPECT_EQ(addInteger(bag, t.selector, 1), t.add);
  if (t.add == kOk) {
    // After a successful 32-bit add the 64-bit one can no longer succeed. Getting the type clash
    // instead of a range error shows that the selector itself was accepted.
    EXPECT_EQ(addInteger64(bag, t.selector, 1), failed(ZAI_RC_INCONSISTENT_TYPE));
  } else {
    // Where the selector is refused, both widths must give the same reason and leave the bag as it
    // was.
    EXPECT_EQ(addInteger64(bag, t.selector, 1), t.add);
    EXPECT_EQ(dumpBag(bag), before);
  }
  EXPECT_EQ(setInteger(bag, t.selector, 0, 2), t.set);
  int32_t value = kUntouched;
  EXPECT_EQ(inquireInteger(bag, t.selector, 0, &value), t.inquire);
  if (t.inquire == kOk) {
    // The value read back shows the last successful change: 2 from the set, or 1 from the add if
    // the set was refused.
    EXPECT_EQ(value, t.set == kOk ? 2 : 1);
  }
}

// Shared by the table below and by the single tests after it, to keep the expected codes short
// enough to read in columns.
constexpr Codes kRange{ZAI_CC_FAILED, ZAI_RC_SELECTOR_RANGE};
constexpr Codes kNotSupported{ZAI_CC_FAILED, ZAI_RC_SELECTOR_NOT_SUPPORTED};
constexpr Codes kNotPresent{ZAI_CC_FAILED, ZAI_RC_SELECTOR_NOT_PRESENT};

// The two rows with 2001 differ only in ZAI_OPT_CHECK_SELECTORS. With ZAI_OPT_GROUP_BAG added,
// even 9001 passes, and ZAI_OPT_ADMIN_BAG applies the range without the checking option being
// given. In the ZAI_SEL_ALL_USER row the add is refused, so the inquire finds no user item.
INSTANTIATE_TEST_SUITE_P(
    Selectors, IntegerSelectorRulesTest,
    ::testing::Values(
        // Adds refuse every negative selector with 2304, system selectors included.
        SelectorRuleCase{ZAI_OPT_NONE, -1, kRange, kOk, kOk},
        SelectorRuleCase{ZAI_OPT_NONE, -10, kRange, kNotSupported, kNotSupported},
        SelectorRuleCase{ZAI_OPT_CHECK_SELECTORS, -9, kRange, kOk, kOk},
        SelectorRuleCase{ZAI_OPT_NONE, ZAI_SEL_ALL_USER, kRange, kNotSupported, kNotPresent},
        // Ranges: 1 to 2000 on a bag that checks selectors, anything of 0 or more otherwise.
        SelectorRuleCase{ZAI_OPT_NONE, 0, kOk, kOk, kOk},
        SelectorRuleCase{ZAI_OPT_NONE, 2001, kOk, kOk, kOk},
        SelectorRuleCase{ZAI_OPT_GROUP_BAG | ZAI_OPT_CHECK_SELECTORS, 9001, kOk, kOk, kOk},
        SelectorRuleCase{ZAI_OPT_CHECK_SELECTORS, 0, kRange, kRange, kRange},
        SelectorRuleCase{ZAI_OPT_CHECK_SELECTORS, 2001, kRange, kRange, kRange},
        SelectorRuleCase{ZAI_OPT_ADMIN_BAG, 4001, kRange, kRange, kRange},
        SelectorRuleCase{ZAI_OPT_CHECK_SELECTORS, 1, kOk, kOk, kOk},
        SelectorRuleCase{ZAI_OPT_ADMIN_BAG, 2000, kOk, kOk, kOk}));

TEST(IntegerSelectorRulesTest, AbsentSelectorIsNotPresentOnlyWhereTheRangeAllowsIt) {
  ScopedBag plain;
  ScopedBag checking(ZAI_OPT_CHECK_SELECTORS);
  int32_t value = kUntouched;
  // Selector 0 is legal on the plain bag and merely absent; on the checking bag it is out of range
  // before any search for it.
  EXPECT_EQ(inquireInteger(plain, 0, 0, &value), kNotPresent);
  EXPECT_EQ(inquireInteger(checking, 0, 0, &value), kRange);
  EXPECT_EQ(inquireInteger(plain, -10, 0, &value), kNotSupported);
  // System selectors stay inquirable on a bag that checks selectors, and the options item returns
  // the options the bag was created with.
  EXPECT_EQ(inquireInteger(checking, ZAI_SEL_BAG_OPTIONS, 0, &value), kOk);
  EXPECT_EQ(value, ZAI_OPT_CHECK_SELECTORS);
}

// ---- Inquiry items ----------------------------------------------------------------------------

TEST(AddInquiryTest, AdministrationBagsTakeAttributeSelectorsUnder1074) {
  ScopedBag bag(ZAI_OPT_ADMIN_BAG);
  std::vector<std::string> before = dumpBag(bag);
  // These values sit around the edges of the accepted ranges: 4001, 5000 and 6000 fall in the gap
  // between two ranges, and 8001 lies just past the upper one.
  for (int32_t s : {0, -1, -10, 4001, 5000, 6000, 8001, 9000}) {
    EXPECT_EQ(addInquiry(bag, s), kRange) << s;
  }
  EXPECT_EQ(dumpBag(bag), before);
  // The accepted side of the same edges. 2001 and 4000 are beyond what an ordinary add allows on
  // an administration bag, which shows that inquiry items follow a wider rule.
  for (int32_t s : {1, 2000, 2001, 4000, 6001, 8000}) EXPECT_EQ(addInquiry(bag, s), kOk) << s;
  int32_t count = 0;
  Codes c;
  zaiVXCountItems(bag, ZAI_SEL_INQUIRY, &count, &c.cc, &c.rc);
  EXPECT_EQ(count, 6);
  // The same count for the whole user class shows that inquiry items are user items, and that the
  // refused calls above added none.
  zaiVXCountItems(bag, ZAI_SEL_ALL_USER, &count, &c.cc, &c.rc);
  EXPECT_EQ(count, 6);
  // The index runs along with the list, so the items must come back in the order in which they
  // were added, each with the requested selector as its value.
  for (int32_t i = 0; int32_t s : {1, 2000, 2001, 4000, 6001, 8000}) {
    int32_t value = kUntouched;
    EXPECT_EQ(inquireInteger(bag, ZAI_SEL_INQUIRY, i++, &value), kOk);
    EXPECT_EQ(value, s);
  }
}

TEST(AddInquiryTest, OtherBagKindsAreRefused) {
  ScopedSystemBag system;
  ScopedSystemBag systemAdmin(ZAI_OPT_ADMIN_BAG);
  struct {
    int32_t options;
    int32_t selector;
    Codes codes;
  } cases[] = {
      {ZAI_OPT_NONE, 1, failed(ZAI_RC_BAG_KIND)},
      {ZAI_OPT_NONE, -1, failed(ZAI_RC_BAG_KIND)},  // the bag's kind is tested first
      {ZAI_OPT_COMMAND_BAG, 1, failed(ZAI_RC_BAG_KIND)},
      {ZAI_OPT_GROUP_BAG, 1, failed(ZAI_RC_BAG_KIND)},
      {ZAI_OPT_CHECK_SELECTORS, 1, failed(ZAI_RC_BAG_KIND)},
  };
  for (const auto& t : cases) {
    // A new bag for each row, since the options under test are fixed when the bag is created.
    ScopedBag bag(t.options);
    std::vector<std::string> before = dumpBag(bag);
    EXPECT_EQ(addInquiry(bag, t.selector), t.codes) << t.options;
    EXPECT_EQ(dumpBag(bag), before);
  }
  // This system bag is not an administration bag either, so the result shows that the read-only
  // rule is tested before the bag's kind. The next line does the same for the selector, which
  // would be out of range.
  EXPECT_EQ(addInquiry(system, 1), failed(ZAI_RC_SYSTEM_BAG_READ_ONLY));
  EXPECT_EQ(addInquiry(systemAdmin, -1), failed(ZAI_RC_SYSTEM_BAG_READ_ONLY));
  EXPECT_EQ(addInquiry(ZAI_NO_BAG, 1), failed(ZAI_RC_BAG_HANDLE));
  EXPECT_EQ(addInquiry(3, -1), failed(ZAI_RC_BAG_HANDLE));
}

// ---- System bags ------------------------------------------------------------------------------

TEST(IntegerSystemBagTest, ChangesAreRefusedAndInquiresWork) {
  ScopedSystemBag bag(ZAI_OPT_CHECK_SELECTORS);
  zai::Codes internal;
  // The exported adds refuse a system bag, so the items are put in through the internal calls,
  // which take the resolved bag and do not make that check.
  zaiAddInteger(resolveBag(bag), 5, 50, internal);
  zaiAddInteger64(resolveBag(bag), 6, 60, internal);
  // Both adds report into the same object, so one test after them covers the two.
  ASSERT_TRUE(internal.ok());
  std::vector<std::string> before = dumpBag(bag);
  // Refused before the selector is looked at: 0 and -8 would fail otherwise.
  for (int32_t s : {5, 0, ZAI_SEL_BAG_OPTIONS, -10}) {
    EXPECT_EQ(addInteger(bag, s, 1), failed(ZAI_RC_SYSTEM_BAG_READ_ONLY)) << s;
    EXPECT_EQ(addInteger64(bag, s, 1), failed(ZAI_RC_SYSTEM_BAG_READ_ONLY)) << s;
    EXPECT_EQ(setInteger(bag, s, 0, 1), failed(ZAI_RC_SYSTEM_BAG_READ_ONLY)) << s;
    // With ZAI_INDEX_ALL this would otherwise delete and append, so the refusal has to come before
    // any occurrence is removed.
    EXPECT_EQ(setInteger64(bag, s, ZAI_INDEX_ALL, 1), failed(ZAI_RC_SYSTEM_BAG_READ_ONLY)) << s;
  }
  EXPECT_EQ(dumpBag(bag), before);
  int32_t value = kUntouched;
  int64_t value64 = kUntouched64;
  EXPECT_EQ(inquireInteger(bag, 5, 0, &value), kOk);
  EXPECT_EQ(value, 50);
  EXPECT_EQ(inquireInteger64(bag, 6, ZAI_INDEX_ONLY, &value64), kOk);
  EXPECT_EQ(value64, 60);
  EXPECT_EQ(inquireInteger(bag, ZAI_SEL_BAG_OPTIONS, 0, &value), kOk);
  // The options item shows the system bag flag along with the option that was asked for.
  EXPECT_EQ(value, ZAI_OPT_SYSTEM_BAG | ZAI_OPT_CHECK_SELECTORS);
}

// ---- Order of checks and the exported-call trace ----------------------------------------------

bool hasApiTrace(const std::vector<XcsTraceRecord>& records) {
  // Entry and exit records do not count here. A call can therefore have an exit record and still
  // be reported as having no API trace.
  for (const XcsTraceRecord& r : records) {
    if (r.kind == XcsTraceRecord::Kind::kText || r.kind == XcsTraceRecord::Kind::kDataApi) {
      return true;
    }
  }
  return false;
}

// The reason of the exit record of exported function `function`, or -1 if none was written.
int32_t exitReason(const std::vector<XcsTraceRecord>& records, int32_t function) {
  for (const XcsTraceRecord& r : records) {
    // Function numbers are compared together with the component, so an exit record of another
    // component with the same number is passed over.
    if (r.kind == XcsTraceRecord::Kind::kExit && r.component == 25 && r.function == function) {
      return r.reason;
    }
  }
  return -1;
}

TEST(IntegerCheckOrderTest, OutputBeforeHandleAndWithoutTrace) {
  // Two kinds of bad output: page 0 can be read but not written, and page 1 is not mapped at all.
  Pages pages(2);
  pages.protect(0, PROT_READ);
  pages.unmap(1);
  // Writable for 4 bytes but not for 8: the last 4 bytes of a writable page before a hole.
  Pages partial(2);
  partial.unmap(1);
  // The same address must pass for a 4-byte output and fail for an 8-byte one, whose second half
  // would lie in the hole.
  auto* lastFour = reinterpret_cast<int32_t*>(partial.end(0) - 4);
  *lastFour = kUntouched;
  ScopedBag bag;
  ScopedBag checking(ZAI_OPT_CHECK_SELECTORS);
  ScopedSystemBag system;
  // Most rows carry two or more faults, and the expected code names the one that must be found
  // first. A row with traced set to false fails at the output check, which runs before the trace
  // begins. The lambdas hold references to the bags and pages declared above, so those must
  // outlive the loop.
  struct {
    const char* name;
    std::function<Codes()> call;
    Codes codes;
    bool traced;
  } cases[] = {
      {"null value, bad handle", [] { return inquireInteger(3, 5, 0, nullptr); },
       failed(ZAI_RC_ITEM_VALUE), false},
      {"read-only value",
       [&] {
         return inquireInteger(bag, ZAI_SEL_ALL, 0, reinterpret_cast<int32_t*>(pages.page(0)));
       },
       failed(ZAI_RC_ITEM_VALUE), false},
      {"unmapped value 64",
       [&] {
         return inquireInteger64(bag, ZAI_SEL_ALL, 0, reinterpret_cast<int64_t*>(pages.page(1)));
       },
       failed(ZAI_RC_ITEM_VALUE), false},
      {"4 of 8 bytes writable",
       [&] { return inquireInteger64(bag, 5, 0, reinterpret_cast<int64_t*>(lastFour)); },
       failed(ZAI_RC_ITEM_VALUE), false},
      {"4 bytes writable", [&] { return inquireInteger(bag, ZAI_SEL_ALL, 0, lastFour); }, kOk,
       true},
      {"bad handle, bad selector", [] { return inquireInteger(ZAI_NO_BAG, -10, -3, &gValue); },
       failed(ZAI_RC_BAG_HANDLE), true},
      {"selector before index", [&] { return inquireInteger(bag, -10, -3, &gValue); },
       failed(ZAI_RC_SELECTOR_NOT_SUPPORTED), true},
      {"add: bad handle, bad selector", [] { return addInteger(3, -1, 0); },
       failed(ZAI_RC_BAG_HANDLE), true},
      {"add: system bag before selector", [&] { return addInteger64(system, -1, 0); },
       failed(ZAI_RC_SYSTEM_BAG_READ_ONLY), true},
      {"add: negative before range", [&] { return addInteger(checking, -10, 0); },
       failed(ZAI_RC_SELECTOR_RANGE), true},
      {"set: bad handle, options item", [] { return setInteger64(0, -8, -3, 0); },
       failed(ZAI_RC_BAG_HANDLE), true},
      {"set: system bag before options item", [&] { return setInteger(system, -8, 0, 0); },
       failed(ZAI_RC_SYSTEM_BAG_READ_ONLY), true},
      {"set: options item before index", [&] { return setInteger(checking, -8, -3, 0); },
       failed(ZAI_RC_SYSTEM_ITEM_READ_ONLY), true},
      {"set: range before index", [&] { return setInteger(checking, 0, -3, 0); },
       failed(ZAI_RC_SELECTOR_RANGE), true},
  };
  for (const auto& t : cases) {
    gValue = kUntouched;
    // Created inside the loop so that the records examined belong to this one call.
    TraceCapture capture;
    EXPECT_EQ(t.call(), t.codes) << t.name;
    std::vector<XcsTraceRecord> records = capture.take();
    EXPECT_EQ(hasApiTrace(records), t.traced) << t.name;
    // Some rows pass gValue as the output, so a refused inquire that still wrote a value would be
    // caught here.
    EXPECT_EQ(gValue, kUntouched) << t.name;
  }
  // Only the 4-byte row succeeds with this address. Its 0 replaces the kUntouched stored at the
  // start, which shows that the last writable bytes were really used.
  EXPECT_EQ(*lastFour, 0);  // the bag-options item of a new bag
}

TEST(IntegerCheckOrderTest, ExitRecordCarriesTheReason) {
  ScopedBag bag;
  TraceCapture capture;
  int32_t value = kUntouched;
  EXPECT_EQ(inquireInteger(bag, 99, 0, &value), kNotPresent);
  std::vector<XcsTraceRecord> records = capture.take();
  EXPECT_TRUE(hasApiTrace(records));
  // 100 is the function number under which the exit record of the 32-bit inquire is looked up.
  EXPECT_EQ(exitReason(records, 100), ZAI_RC_SELECTOR_NOT_PRESENT);
  EXPECT_EQ(inquireInteger(bag, 99, 0, nullptr), failed(ZAI_RC_ITEM_VALUE));
  // Taking the records also empties the capture: the API trace of the first call must not appear
  // in this second set.
  records = capture.take();
  EXPECT_FALSE(hasApiTrace(records));
  // A null output suppresses the API trace, but the exit record is still written and carries the
  // reason.
  EXPECT_EQ(exitReason(records, 100), ZAI_RC_ITEM_VALUE);
}

// Values as the exported-call trace shows them: 4 bytes, or 8 for 64-bit values.
TEST(IntegerTraceTest, ValuesHaveTheWidthOfTheirType) {
  ScopedBag bag;
  auto value = [](const std::vector<std::string>& texts, const std::string& label, int nth) {
    for (size_t i = 0; i + 1 < texts.size(); i++) {
      // The counter is lowered only when the label matches, because the left side is tested first.
      // The text after the label is the value, so the loop stops one short of the end, and an
      // empty string means that the label was not found.
      if (texts[i] == label && nth-- == 0) return texts[i + 1];
    }
    return std::string();
  };
  TraceCapture capture;
  ASSERT_EQ(addInteger64(bag, 5, -2), kOk);
  // The bytes appear in memory order with the lowest first, so -2 as a 64-bit value reads fe
  // followed by seven ff.
  EXPECT_EQ(value(capture.apiTexts(), "ItemValue:", 0), "#feffffffffffffff");
  ASSERT_EQ(setInteger(bag, 6, ZAI_INDEX_ALL, 0x01020304), kOk);
  // Four bytes for a 32-bit value, again lowest first. Label number 0 is already that of this
  // second call, so apiTexts returns just the texts since it was last called.
  EXPECT_EQ(value(capture.apiTexts(), "ItemValue:", 0), "#04030201");
  int64_t value64 = 0;
  ASSERT_EQ(inquireInteger64(bag, 5, 0, &value64), kOk);
  std::vector<std::string> texts = capture.apiTexts();
  // The value of an output parameter is unknown on entry, where the trace has only the "Output
  // Parm" line checked below.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "ItemValue:"), 1);  // on exit only
  EXPECT_EQ(value(texts, "ItemValue:", 0), "#feffffffffffffff");
  EXPECT_NE(std::find(texts.begin(), texts.end(), "ItemValue     : Output Parm"), texts.end());
  int32_t value32 = 0;
  ASSERT_EQ(inquireInteger(bag, 6, ZAI_INDEX_ONLY, &value32), kOk);
  EXPECT_EQ(value(capture.apiTexts(), "ItemValue:", 0), "#04030201");
}

// ---- Memory failures --------------------------------------------------------------------------

// A bag of the given options with `users` integer items: selector 1 + i % distinct, value i.
std::unique_ptr<ScopedBag> bagWith(int32_t options, int32_t users, int32_t distinct) {
  auto bag = std::make_unique<ScopedBag>(options);
  // With 31 users and 4 distinct selectors, the values 0 to 30 are spread over selectors 1 to 4,
  // and selector 2 gets 1, 5, 9 and so on up to 29. With 0 users the loop does not run and
  // distinct has no effect.
  for (int32_t i = 0; i < users; i++) EXPECT_EQ(addInteger(*bag, 1 + i % distinct, i), kOk);
  return bag;
}

struct SweepCase {
  const char* name;
  int32_t options;
  int32_t users;
  int32_t distinct;
  // Receives only the bag handle, so one case can be run again on a newly built bag for each
  // failure point.
  std::function<Codes(int32_t)> call;
  int32_t replaced;   // for a set with index -2: the selector whose occurrences may be gone
  bool mustAllocate;  // the fixture leaves the call no room: at least one allocation
};

// The bool is the sticky argument of the sweep, so each case runs in both modes.
class IntegerMemoryTest : public ::testing::TestWithParam<std::tuple<SweepCase, bool>> {};

TEST_P(IntegerMemoryTest, EveryFailedAllocationLeavesTheBagAsItWas) {
  const auto& [t, sticky] = GetParam();
  // The sweep gets three steps: build a bag, make the call under test on it, and judge the bag
  // after a failure. Its result is the number of failures, which the last check uses.
  int failures = sweepAllocations(
      XcsFault::kMemory, sticky, [&] { return bagWith(t.options, t.users, t.distinct); },
      [&](ScopedBag& bag) { return t.call(bag); },
      [&](ScopedBag& bag, int n, Codes codes) {
        EXPECT_EQ(codes, failed(ZAI_RC_NO_STORAGE)) << "allocation " << n;
        // A second bag built from the same numbers supplies the expected dump, so the bag under
        // test need not be read before the call.
        std::vector<std::string> expected = dumpBag(*bagWith(t.options, t.users, t.distinct));
        std::vector<std::string> after = dumpBag(bag);
        // A set with ZAI_INDEX_ALL has two acceptable outcomes after a failure: the bag is
        // unchanged, or the old occurrences are gone and nothing was appended. Any other
        // difference fails below.
        if (t.replaced != 0 && after != expected) {
          // The deletion went through and only the add failed: the selector is gone.
          std::string prefix = std::to_string(t.replaced) + " ";
          // The space at the end of the prefix keeps selector 2 from also matching 20, and system
          // items begin with a minus sign. For the case where the selector is absent nothing
          // matches, so the bag must be unchanged.
          std::erase_if(expected, [&](const std::string& s) { return s.starts_with(prefix); });
        }
        EXPECT_EQ(after, expected) << "allocation " << n;
      });
  if (t.mustAllocate) {
    // Without this, a call that no longer allocates would pass the sweep without a single failure
    // having been tried.
    EXPECT_GT(failures, 0);
  }
}

// The sizes include the nine system items: 31 users make 40 items and 71 make 80, the points at
// which the vector is full. In the same way, kSmallIndexItems - 9 users bring the bag to exactly
// kSmallIndexItems. SetOne changes an item in place, so it is not required to allocate.
INSTANTIATE_TEST_SUITE_P(
    Calls, IntegerMemoryTest,
    ::testing::Combine(
        ::testing::Values(
            // A small bag keeps its selector lists in its record: the add needs no memory.
            SweepCase{"AddNewSelector", ZAI_OPT_NONE, 0, 1,
                      [](int32_t b) { return addInteger(b, 7, 70); }, 0, false},
            // The bag outgrows its own lists and gets a selector index.
            SweepCase{"AddPastTheBagsOwnLists", ZAI_OPT_NONE, kSmallIndexItems - 9,
                      kSmallIndexItems - 9, [](int32_t b) { return addInteger(b, 7, 70); }, 0,
                      true},
            SweepCase{"AddToFullVector", ZAI_OPT_NONE, 31, 3,
                      [](int32_t b) { return addInteger(b, 2, 70); }, 0, true},
            SweepCase{"Add64ToFullVector", ZAI_OPT_NONE, 31, 31,
                      [](int32_t b) { return addInteger64(b, 40, 70); }, 0, true},
            // 32 occurrences fill their list in the selector index.
            SweepCase{"AddToFullSlotList", ZAI_OPT_NONE, 32, 1,
                      [](int32_t b) { return addInteger(b, 1, 70); }, 0, true},
            SweepCase{"AddToGrownVector", ZAI_OPT_NONE, 71, 5,
                      [](int32_t b) { return addInteger(b, 5, 70); }, 0, true},
            SweepCase{"SetAllPresent", ZAI_OPT_NONE, 31, 4,
                      [](int32_t b) { return setInteger(b, 2, ZAI_INDEX_ALL, 70); }, 2, true},
            SweepCase{"SetAllAbsent", ZAI_OPT_NONE, 31, 4,
                      [](int32_t b) { return setInteger64(b, 9, ZAI_INDEX_ALL, 70); }, 9, true},
            SweepCase{"SetOne", ZAI_OPT_NONE, 31, 4,
                      [](int32_t b) { return setInteger(b, 2, 1, 70); }, 0, false},
            SweepCase{"AddInquiry", ZAI_OPT_ADMIN_BAG, 31, 2,
                      [](int32_t b) { return addInquiry(b, 6001); }, 0, true}),
        ::testing::Bool()),
    [](const auto& info) {
      // The suffix keeps the two runs of a case apart, since test names within a suite must be
      // unique.
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "Sticky" : "Once");
    });

}  // namespace
}  // namespace zai::test
