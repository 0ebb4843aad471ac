// Deleting items, truncating a bag to a number of user items, and clearing it.
#include "bag/removal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bag/bag_handles.h"
#include "bag/bag_life.h"
#include "bag/integers.h"
#include "bag/item_store.h"
#include "test_support.h"
#include "zai.h"

namespace zai::test {
namespace {

// Runs the exported removal calls on real bags and compares both the returned codes and a text
// dump of the bag, so a refused call must also leave the expected items behind. Thin wrappers hand
// the code fields to each call and return them by value. Tables of cases cover selectors, indexes,
// counts and kinds of bag; single tests add nested bags, failing allocations and the order of
// checks. Where a test needs an item that the exported calls are not used for, it resolves the
// handle and works on the record.
Codes deleteItem(int32_t bag, int32_t selector, int32_t index) {
  Codes c;
  zaiVXDeleteItem(bag, selector, index, &c.cc, &c.rc);
  return c;
}
Codes truncateBag(int32_t bag, int32_t count) {
  Codes c;
  zaiVXTruncateBag(bag, count, &c.cc, &c.rc);
  return c;
}
Codes clearBag(int32_t bag) {
  Codes c;
  zaiVXClearBag(bag, &c.cc, &c.rc);
  return c;
}
// ASSERT_EQ returns from this helper alone: after a failed add the test is marked as failed, but
// its caller carries on.
void addInteger(int32_t bag, int32_t selector, int32_t value) {
  Codes c;
  zaiVXAddInteger(bag, selector, value, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
}

// Integer entries read selector, item type, value. These nine system items fill slots 0 to 8 of a
// bag made without options, so its first user item lies in slot 9.
const std::vector<std::string> kNewBag = {"-8 1 0", "-1 1 0", "-2 1 8", "-9 1 1", "-3 1 0",
                                          "-4 1 1", "-5 1 1", "-6 1 0", "-7 1 0"};

// Fits only bags whose system items still have their first values, as the user entries are simply
// put after kNewBag.
std::vector<std::string> newBagWith(const std::vector<std::string>& user) {
  std::vector<std::string> items = kNewBag;
  items.insert(items.end(), user.begin(), user.end());
  return items;
}

// ---- Delete -----------------------------------------------------------------------------------

struct DeleteCase {
  int32_t selector;
  int32_t index;
  Codes codes;
  std::vector<std::string> user;  // the user items afterwards
};

// Options 0 with integer items of selectors 1, 2, 1, 3 (values 10, 20, 11, 30).
class DeleteItemTest : public ::testing::TestWithParam<DeleteCase> {
 protected:
  // The four items land in slots 9 to 12, so selector 1 has its occurrences in slots 9 and 11 with
  // another selector between them.
  void SetUp() override {
    for (auto [s, v] : {std::pair{1, 10}, {2, 20}, {1, 11}, {3, 30}}) addInteger(bag_, s, v);
  }
  ScopedBag bag_;
};

// The dump is compared for failing cases too, which shows that a refused delete removed nothing.
TEST_P(DeleteItemTest, RemovesWhatTheSelectorAndIndexName) {
  const DeleteCase& t = GetParam();
  EXPECT_EQ(deleteItem(bag_, t.selector, t.index), t.codes);
  EXPECT_EQ(dumpBag(bag_), newBagWith(t.user));
}

// The expected items wherever a delete fails or finds nothing to remove.
const std::vector<std::string> kAllFour = {"1 1 10", "2 1 20", "1 1 11", "3 1 30"};

// An index counts among the items that the selector matches. For selector 1, index 1 is the item
// with value 11 and index 2 is past the end. ZAI_SEL_ALL counts every slot: 8 is the last system
// item, 9 the first user item, 12 the last one and 13 is past the end. ZAI_SEL_ALL_USER starts at
// the first user item, so its valid indexes here are 0 to 3.
INSTANTIATE_TEST_SUITE_P(
    Selectors, DeleteItemTest,
    ::testing::Values(
        DeleteCase{1, ZAI_INDEX_ALL, kOk, {"2 1 20", "3 1 30"}},
        DeleteCase{1, 1, kOk, {"1 1 10", "2 1 20", "3 1 30"}},
        DeleteCase{1, 0, kOk, {"2 1 20", "1 1 11", "3 1 30"}},
        DeleteCase{3, ZAI_INDEX_ONLY, kOk, {"1 1 10", "2 1 20", "1 1 11"}},
        DeleteCase{1, ZAI_INDEX_ONLY, failed(ZAI_RC_SELECTOR_NOT_UNIQUE), kAllFour},
        DeleteCase{1, 2, failed(ZAI_RC_INDEX_NOT_PRESENT), kAllFour},
        DeleteCase{1, -3, failed(ZAI_RC_INDEX), kAllFour},
        DeleteCase{99, ZAI_INDEX_ALL, kOk, kAllFour},
        DeleteCase{99, 0, failed(ZAI_RC_SELECTOR_NOT_PRESENT), kAllFour},
        DeleteCase{99, ZAI_INDEX_ONLY, failed(ZAI_RC_SELECTOR_NOT_PRESENT), kAllFour},
        // The special selectors -30001 (every item) and -30002 (user items).
        DeleteCase{ZAI_SEL_ALL, 0, failed(ZAI_RC_SYSTEM_ITEM_DELETE), kAllFour},
        DeleteCase{ZAI_SEL_ALL, 8, failed(ZAI_RC_SYSTEM_ITEM_DELETE), kAllFour},
        DeleteCase{ZAI_SEL_ALL, 9, kOk, {"2 1 20", "1 1 11", "3 1 30"}},
        DeleteCase{ZAI_SEL_ALL, 12, kOk, {"1 1 10", "2 1 20", "1 1 11"}},
        DeleteCase{ZAI_SEL_ALL, 13, failed(ZAI_RC_INDEX_NOT_PRESENT), kAllFour},
        DeleteCase{ZAI_SEL_ALL, -3, failed(ZAI_RC_INDEX), kAllFour},
        DeleteCase{ZAI_SEL_ALL_USER, 0, kOk, {"2 1 20", "1 1 11", "3 1 30"}},
        DeleteCase{ZAI_SEL_ALL_USER, 2, kOk, {"1 1 10", "2 1 20", "3 1 30"}},
        DeleteCase{ZAI_SEL_ALL_USER, 4, failed(ZAI_RC_INDEX_NOT_PRESENT), kAllFour},
        DeleteCase{ZAI_SEL_ALL, ZAI_INDEX_ONLY, failed(ZAI_RC_INDEX), kAllFour},
        DeleteCase{ZAI_SEL_ALL, ZAI_INDEX_ALL, failed(ZAI_RC_INDEX), kAllFour},
        DeleteCase{ZAI_SEL_ALL_USER, ZAI_INDEX_ONLY, failed(ZAI_RC_INDEX), kAllFour},
        DeleteCase{ZAI_SEL_ALL_USER, ZAI_INDEX_ALL, failed(ZAI_RC_INDEX), kAllFour},
        // Every other negative selector, system selectors and -30003 included.
        DeleteCase{ZAI_SEL_ALL_SYSTEM, 0, failed(ZAI_RC_SELECTOR_RANGE), kAllFour},
        DeleteCase{ZAI_SEL_ALL_SYSTEM, ZAI_INDEX_ALL, failed(ZAI_RC_SELECTOR_RANGE), kAllFour},
        DeleteCase{ZAI_SEL_CONTROL, 0, failed(ZAI_RC_SELECTOR_RANGE), kAllFour},
        DeleteCase{ZAI_SEL_CCSID, ZAI_INDEX_ALL, failed(ZAI_RC_SELECTOR_RANGE), kAllFour},
        DeleteCase{ZAI_SEL_BAG_OPTIONS, ZAI_INDEX_ONLY, failed(ZAI_RC_SELECTOR_RANGE), kAllFour},
        DeleteCase{-10, 0, failed(ZAI_RC_SELECTOR_RANGE), kAllFour},
        DeleteCase{-30004, -3, failed(ZAI_RC_SELECTOR_RANGE), kAllFour}));

// Without user items, ZAI_SEL_ALL_USER matches nothing and reports an absent selector, whereas
// ZAI_SEL_ALL matches nine items and reports index 9 as absent.
TEST(DeleteItemNewBagTest, SpecialSelectorsNeverReachASystemItem) {
  ScopedBag bag;
  EXPECT_EQ(deleteItem(bag, ZAI_SEL_ALL, 0), failed(ZAI_RC_SYSTEM_ITEM_DELETE));
  EXPECT_EQ(deleteItem(bag, ZAI_SEL_ALL_USER, 0), failed(ZAI_RC_SELECTOR_NOT_PRESENT));
  EXPECT_EQ(deleteItem(bag, ZAI_SEL_ALL, 9), failed(ZAI_RC_INDEX_NOT_PRESENT));
  EXPECT_EQ(dumpBag(bag), kNewBag);
}

// Holds no expected items, because no case in this table removes anything, not even those that end
// with kOk.
struct DeleteRuleCase {
  int32_t options;
  int32_t selector;
  int32_t index;
  Codes codes;
};

class DeleteSelectorRulesTest : public ::testing::TestWithParam<DeleteRuleCase> {};

TEST_P(DeleteSelectorRulesTest, UserSelectorsLieIn1To9000OnCheckingBags) {
  const DeleteRuleCase& t = GetParam();
  ScopedBag bag(t.options);
  std::vector<std::string> before = dumpBag(bag);
  EXPECT_EQ(deleteItem(bag, t.selector, t.index), t.codes);
  EXPECT_EQ(dumpBag(bag), before);
}

// Selector 0 tells the kinds of bag apart. An admin bag refuses it as out of range even without
// ZAI_OPT_CHECK_SELECTORS, while a group bag merely finds it absent even with that option. 9000 is
// the last selector in range and 9001 the first outside it. A group bag has two system items, so
// with ZAI_SEL_ALL index 1 is protected and index 2 is past the end.
INSTANTIATE_TEST_SUITE_P(
    Bags, DeleteSelectorRulesTest,
    ::testing::Values(
        DeleteRuleCase{ZAI_OPT_CHECK_SELECTORS, 0, 0, failed(ZAI_RC_SELECTOR_RANGE)},
        DeleteRuleCase{ZAI_OPT_CHECK_SELECTORS, 9001, ZAI_INDEX_ALL, failed(ZAI_RC_SELECTOR_RANGE)},
        DeleteRuleCase{ZAI_OPT_ADMIN_BAG, 0, -3, failed(ZAI_RC_SELECTOR_RANGE)},
        DeleteRuleCase{ZAI_OPT_CHECK_SELECTORS, 9000, 0, failed(ZAI_RC_SELECTOR_NOT_PRESENT)},
        DeleteRuleCase{ZAI_OPT_CHECK_SELECTORS, 1, ZAI_INDEX_ALL, kOk},
        DeleteRuleCase{ZAI_OPT_CHECK_SELECTORS, ZAI_SEL_ALL, ZAI_INDEX_ONLY, failed(ZAI_RC_INDEX)},
        DeleteRuleCase{ZAI_OPT_NONE, 0, 0, failed(ZAI_RC_SELECTOR_NOT_PRESENT)},
        DeleteRuleCase{ZAI_OPT_NONE, 9001, ZAI_INDEX_ALL, kOk},
        DeleteRuleCase{ZAI_OPT_GROUP_BAG | ZAI_OPT_CHECK_SELECTORS, 0, 0,
                       failed(ZAI_RC_SELECTOR_NOT_PRESENT)},
        DeleteRuleCase{ZAI_OPT_GROUP_BAG, ZAI_SEL_ALL, 1, failed(ZAI_RC_SYSTEM_ITEM_DELETE)},
        DeleteRuleCase{ZAI_OPT_GROUP_BAG, ZAI_SEL_ALL, 2, failed(ZAI_RC_INDEX_NOT_PRESENT)}));

// ---- Nested bags in the way of a delete -------------------------------------------------------

// A bag-item built directly into the bag: the exported nesting call lies outside these tests.
// The outer bag then owns `inner` (null for a handle that names no bag).
void nest(zaiBAG* outer, int32_t selector, zaiBAG* inner, int32_t handle) {
  zaiPROPERTY item{{'Z', 'A', 'P', 'R'}, selector, ZAI_ITEM_BAG, {}};
  item.value.bag.handle = handle;
  // The serial is copied from the inner bag as it is now, so that bag must already have been
  // created; a null inner gives 0.
  item.value.bag.serial = inner != nullptr ? inner->serial : 0;
  ASSERT_EQ(appendItem(outer, item), 0);
}

// A new bag entered into the handle table, for nesting.
zaiBAG* innerBag(int32_t options, int32_t* handle) {
  // The qualified name picks the codes type that the internal calls take, not the pair compared
  // elsewhere in these tests.
  zai::Codes codes;
  zaiBAG* bag = nullptr;
  zaiCreateBag(options, &bag, codes);
  // EXPECT is needed here, since the ASSERT macros return without a value and this function
  // returns a pointer.
  EXPECT_TRUE(codes.ok());
  EXPECT_EQ(registerBag(bag, handle), 0);
  return bag;
}

// The user items lie in slots 9 to 13: group bag, unresolved handle, integer 70, system bag,
// integer 80. The protected item is therefore occurrence 2 of selector 4001 and also user item 3,
// and both ways of naming it must be refused.
TEST(DeleteNestedTest, NestedSystemBagsAreProtected) {
  ScopedBag outer;
  zaiBAG* record = resolveBag(outer);
  int32_t group = 0;
  int32_t system = 0;
  zaiBAG* groupBag = innerBag(ZAI_OPT_GROUP_BAG, &group);
  zaiBAG* systemBag = innerBag(ZAI_OPT_SYSTEM_BAG, &system);
  nest(record, 4001, groupBag, group);
  nest(record, 4001, nullptr, 3);  // a handle that names no bag is not a system bag
  addInteger(outer, 7, 70);
  nest(record, 4001, systemBag, system);
  addInteger(outer, 8, 80);
  const std::string groupItem = "4001 3 bag " + std::to_string(group);
  const std::string systemItem = "4001 3 bag " + std::to_string(system);
  const std::vector<std::string> all =
      newBagWith({groupItem, "4001 3 bag 3", "7 1 70", systemItem, "8 1 80"});
  ASSERT_EQ(dumpBag(outer), all);
  EXPECT_EQ(deleteItem(outer, 4001, 2), failed(ZAI_RC_SYSTEM_ITEM_DELETE));
  EXPECT_EQ(deleteItem(outer, ZAI_SEL_ALL_USER, 3), failed(ZAI_RC_SYSTEM_ITEM_DELETE));
  EXPECT_EQ(dumpBag(outer), all);
  // All occurrences: those in front of the protected one go, and the group bag with its item.
  EXPECT_EQ(deleteItem(outer, 4001, ZAI_INDEX_ALL), failed(ZAI_RC_SYSTEM_ITEM_DELETE));
  // Two passes freed the group bag's item and the one with handle 3; the third met the system bag
  // and stopped. The integers have another selector and were not touched.
  EXPECT_EQ(dumpBag(outer), newBagWith({"7 1 70", systemItem, "8 1 80"}));
  EXPECT_EQ(resolveBag(group), nullptr);
  int32_t value = 0;
  Codes c;
  // The handle of the deleted group bag must now be refused by an exported call as well.
  zaiVXInquireInteger(group, ZAI_SEL_ALL, 0, &value, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_BAG_HANDLE));
  // A set of all occurrences stops at it the same way.
  zaiVXSetInteger(outer, 4001, ZAI_INDEX_ALL, 1, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_SYSTEM_ITEM_DELETE));
  EXPECT_EQ(dumpBag(outer), newBagWith({"7 1 70", systemItem, "8 1 80"}));
  // Truncation frees user items whatever they hold; the system bag goes with its item.
  EXPECT_EQ(truncateBag(outer, 1), kOk);
  EXPECT_EQ(dumpBag(outer), newBagWith({"7 1 70"}));
  EXPECT_EQ(resolveBag(system), nullptr);
}

// ---- Truncate ---------------------------------------------------------------------------------

struct TruncateCase {
  int32_t count;
  Codes codes;
  std::vector<std::string> items;
};

// Three user items with a system item added after them (as a message reader may), which
// truncation passes over.
class TruncateBagTest : public ::testing::TestWithParam<TruncateCase> {
 protected:
  // The added items fill slots 9 to 12 as integer 10, string, system item 77, integer 11.
  // ZAI_SEL_REASON then occurs twice, once among the first nine items and once between user items.
  void SetUp() override {
    addInteger(bag_, 1, 10);
    Codes c;
    zaiVXAddString(bag_, 2, -1, "two", &c.cc, &c.rc);
    ASSERT_EQ(c, kOk);
    zai::Codes internal;
    // Goes in through the internal call on the resolved record, so the exported checks play no
    // part.
    zaiAddInteger(resolveBag(bag_), ZAI_SEL_REASON, 77, internal);
    ASSERT_TRUE(internal.ok());
    addInteger(bag_, 1, 11);
  }
  ScopedBag bag_;
};

TEST_P(TruncateBagTest, KeepsTheFirstUserItemsAndEverySystemItem) {
  const TruncateCase& t = GetParam();
  EXPECT_EQ(truncateBag(bag_, t.count), t.codes);
  EXPECT_EQ(dumpBag(bag_), newBagWith(t.items));
}

// Count 2 frees integer 11 behind the system item; count 1 also frees the string in front of it,
// and the system item moves down. Count 3 equals the number of user items and frees nothing. Count
// 4 is refused by zaiTruncateBag, the negative counts already by the exported call.
INSTANTIATE_TEST_SUITE_P(
    Counts, TruncateBagTest,
    ::testing::Values(
        TruncateCase{3, kOk, {"1 1 10", "2 2 0 'two'", "-7 1 77", "1 1 11"}},
        TruncateCase{2, kOk, {"1 1 10", "2 2 0 'two'", "-7 1 77"}},
        TruncateCase{1, kOk, {"1 1 10", "-7 1 77"}}, TruncateCase{0, kOk, {"-7 1 77"}},
        TruncateCase{4, failed(ZAI_RC_ITEM_COUNT), {"1 1 10", "2 2 0 'two'", "-7 1 77", "1 1 11"}},
        TruncateCase{-1, failed(ZAI_RC_ITEM_COUNT), {"1 1 10", "2 2 0 'two'", "-7 1 77", "1 1 11"}},
        TruncateCase{
            INT32_MIN, failed(ZAI_RC_ITEM_COUNT), {"1 1 10", "2 2 0 'two'", "-7 1 77", "1 1 11"}}));

// With no user items, 0 is not above the number held and succeeds with nothing to free, while 1 is
// refused. The system items do not count.
TEST(TruncateBagNewTest, EmptyBagTruncatesToZeroOnly) {
  ScopedBag bag(ZAI_OPT_GROUP_BAG);
  EXPECT_EQ(truncateBag(bag, 0), kOk);
  EXPECT_EQ(truncateBag(bag, 1), failed(ZAI_RC_ITEM_COUNT));
  EXPECT_EQ(dumpBag(bag), (std::vector<std::string>{"-8 1 70", "-1 1 0"}));
}

TEST(TruncateBagNewTest, ExitTraceBeginsWithTheSeparator) {
  ScopedBag bag;
  TraceCapture capture;
  EXPECT_EQ(truncateBag(bag, 5), failed(ZAI_RC_ITEM_COUNT));
  std::vector<std::string> texts = capture.apiTexts();
  auto exit = std::find(texts.begin(), texts.end(), "vxTruncateBag <<");
  // Both assertions must come before the step back: the end iterator would mean that the text is
  // absent, and the first position has no predecessor to read.
  ASSERT_NE(exit, texts.end());
  ASSERT_NE(exit, texts.begin());
  EXPECT_EQ(*(exit - 1), "__________");
}

// ---- Clear ------------------------------------------------------------------------------------

struct ClearCase {
  int32_t options;
  std::vector<std::string> items;  // the bag after clearing
};

class ClearBagTest : public ::testing::TestWithParam<ClearCase> {};

// Clearing has to undo a changed system item as well as remove user items, so the bag first gets
// another character set and then a string, an integer and a 64-bit integer.
TEST_P(ClearBagTest, BagIsAsNewWithItsFlags) {
  const ClearCase& t = GetParam();
  ScopedBag bag(t.options);
  Codes c;
  zaiVXSetInteger(bag, ZAI_SEL_CCSID, 0, 850, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  zaiVXAddString(bag, 2001, -1, "gone", &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  addInteger(bag, 1, 1);
  zaiVXAddInteger64(bag, 2, 2, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  EXPECT_EQ(clearBag(bag), kOk);
  EXPECT_EQ(dumpBag(bag), t.items);
  int32_t count = 0;
  zaiVXCountItems(bag, ZAI_SEL_ALL, &count, &c.cc, &c.rc);
  // Counting goes through an exported call and so checks the number of items separately from the
  // dump.
  EXPECT_EQ(count, static_cast<int32_t>(t.items.size()));
  // The bag works as before: its strings take the character set 0 again.
  zaiVXAddString(bag, 2002, 1, "x", &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  // Starts at -1 so that the 0 expected below can only come from the inquiry.
  int32_t ccsid = -1;
  int32_t length = 0;
  zaiVXInquireString(bag, 2002, 0, 0, nullptr, &length, &ccsid, &c.cc, &c.rc);
  EXPECT_EQ(ccsid, 0);
}

// The expected system items differ by kind: a group bag gets back two and the others nine, with
// their own values for -8 and -2. A clear that always restored the items of a plain bag would fail
// here.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ClearBagTest,
    ::testing::Values(ClearCase{ZAI_OPT_NONE, kNewBag},
                      ClearCase{ZAI_OPT_GROUP_BAG, {"-8 1 70", "-1 1 0"}},
                      ClearCase{ZAI_OPT_GROUP_BAG | ZAI_OPT_CHECK_SELECTORS, {"-8 1 70", "-1 1 0"}},
                      ClearCase{ZAI_OPT_ADMIN_BAG,
                                {"-8 1 15", "-1 1 0", "-2 1 1", "-9 1 1", "-3 1 0", "-4 1 1",
                                 "-5 1 1", "-6 1 0", "-7 1 0"}},
                      ClearCase{ZAI_OPT_COMMAND_BAG | ZAI_OPT_LIST_FORM,
                                {"-8 1 18", "-1 1 0", "-2 1 1", "-9 1 1", "-3 1 0", "-4 1 1",
                                 "-5 1 1", "-6 1 0", "-7 1 0"}}));

// Even a new bag is not skipped: its nine system items are freed and added again, and the result
// must look the same each time.
TEST(ClearBagTest, ClearingTwiceAndClearingANewBagChangeNothing) {
  ScopedBag bag;
  EXPECT_EQ(clearBag(bag), kOk);
  EXPECT_EQ(clearBag(bag), kOk);
  EXPECT_EQ(dumpBag(bag), kNewBag);
}

// ---- Memory ------------------------------------------------------------------------------------

// Removing items takes no memory: with every allocation failing, deletes and truncation work.
TEST(RemovalMemoryTest, DeleteAndTruncateNeedNoMemory) {
  ScopedBag bag;
  // Gives selectors 0 to 4 ten strings each, in turn.
  for (int32_t i = 0; i < 50; i++) {
    Codes c;
    zaiVXAddString(bag, i % 5, -1, "text", &c.cc, &c.rc);
    ASSERT_EQ(c, kOk);
  }
  FaultGuard guard;
  xcsTestFailAfter(XcsFault::kMemory, 1, true);
  xcsTestFailAfter(XcsFault::kHeap, 1, true);
  // The 50 items shrink to 40 when selector 3 goes, then to 39 and 38 with the two single deletes,
  // so the truncation to 20 still has 18 items to free.
  EXPECT_EQ(deleteItem(bag, 3, ZAI_INDEX_ALL), kOk);
  EXPECT_EQ(deleteItem(bag, ZAI_SEL_ALL_USER, 7), kOk);
  EXPECT_EQ(deleteItem(bag, 1, 2), kOk);
  EXPECT_EQ(truncateBag(bag, 20), kOk);
  // The faults end before the counting calls, which only inspect the result.
  xcsTestClearFaults();
  int32_t count = 0;
  Codes c;
  zaiVXCountItems(bag, ZAI_SEL_ALL_USER, &count, &c.cc, &c.rc);
  EXPECT_EQ(count, 20);
  zaiVXCountItems(bag, 3, &count, &c.cc, &c.rc);
  EXPECT_EQ(count, 0);
}

// A clear drops the selector index at once and adds the system items again into the bag's own
// lists: it needs no memory, even for a bag that had outgrown them.
TEST(RemovalMemoryTest, ClearOfALargeBagNeedsNoMemory) {
  for (bool sticky : {false, true}) {
    // The setup fills a bag with 45 user items of distinct selectors, the action clears it and
    // checks the dump, and the last callback reports a failed run with its number and reason code.
    // The expected total of 0 means that no clear failed.
    int failures = sweepAllocations(
        XcsFault::kMemory, sticky,
        [] {
          auto bag = std::make_unique<ScopedBag>();
          for (int32_t i = 0; i < 45; i++) addInteger(*bag, i, i);
          return bag;
        },
        [](ScopedBag& bag) {
          Codes codes = clearBag(bag);
          EXPECT_EQ(dumpBag(bag), kNewBag);
          return codes;
        },
        [&](ScopedBag&, int n, Codes codes) { ADD_FAILURE() << n << " " << codes.rc; });
    EXPECT_EQ(failures, 0);
  }
}

// ---- Bags that cannot be changed, and the order of checks -------------------------------------

TEST(RemovalCheckOrderTest, HandleThenSystemBagThenArguments) {
  ScopedSystemBag system;
  ScopedBag checking(ZAI_OPT_CHECK_SELECTORS);
  // All calls run while this array is being built, in the order written; the loop below only
  // compares their results. Many cases carry several faults at once, and the expected code shows
  // which check comes first.
  struct {
    const char* name;
    Codes codes;
    Codes expected;
  } cases[] = {
      {"delete, no bag", deleteItem(3, -10, -3), failed(ZAI_RC_BAG_HANDLE)},
      {"delete, no bag -2", deleteItem(ZAI_NO_BAG, 1, 0), failed(ZAI_RC_BAG_HANDLE)},
      {"delete, system bag", deleteItem(system, -10, -3), failed(ZAI_RC_SYSTEM_BAG_READ_ONLY)},
      {"delete, system bag, valid", deleteItem(system, ZAI_SEL_ALL_USER, 0),
       failed(ZAI_RC_SYSTEM_BAG_READ_ONLY)},
      {"delete, index before negative selector", deleteItem(checking, ZAI_SEL_ALL, ZAI_INDEX_ALL),
       failed(ZAI_RC_INDEX)},
      {"delete, negative selector before index", deleteItem(checking, ZAI_SEL_ALL_SYSTEM, -3),
       failed(ZAI_RC_SELECTOR_RANGE)},
      {"delete, range before index", deleteItem(checking, 9001, -3), failed(ZAI_RC_SELECTOR_RANGE)},
      {"truncate, no bag", truncateBag(0, -1), failed(ZAI_RC_BAG_HANDLE)},
      {"truncate, system bag", truncateBag(system, -1), failed(ZAI_RC_SYSTEM_BAG_READ_ONLY)},
      {"truncate, system bag, valid", truncateBag(system, 0), failed(ZAI_RC_SYSTEM_BAG_READ_ONLY)},
      {"clear, no bag", clearBag(-1), failed(ZAI_RC_BAG_HANDLE)},
      {"clear, system bag", clearBag(system), failed(ZAI_RC_SYSTEM_BAG_READ_ONLY)},
  };
  for (const auto& t : cases) EXPECT_EQ(t.codes, t.expected) << t.name;
  // None of the refused calls may have changed the system bag, including those whose arguments
  // were valid.
  EXPECT_EQ(dumpBag(system),
            (std::vector<std::string>{"-8 1 32", "-1 1 0", "-2 1 8", "-9 1 1", "-3 1 0", "-4 1 1",
                                      "-5 1 1", "-6 1 0", "-7 1 0"}));
}

}  // namespace
}  // namespace zai::test
