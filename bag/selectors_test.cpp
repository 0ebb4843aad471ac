// Counting, item information, the search by selector and item index, and the selector rules.
#include "bag/selectors.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bag/bag_handles.h"
#include "bag/integers.h"
#include "bag/item_store.h"
#include "bag/strings.h"
#include "frame/caller_memory.h"
#include "frame/records.h"
#include "test_support.h"
#include "zai.h"

namespace zai::test {
namespace {

// Preset for output variables. No count, selector, item type or item value expected in these tests
// equals it, so finding it after a call shows that the call did not write that output.
constexpr int32_t kUntouched = -777;

// Returns both codes as one value, so a test can compare the outcome with a single ==. Unqualified
// Codes is what the exported calls are wrapped in here; the internal functions take zai::Codes,
// which the tests spell out and compare field by field.
Codes countItems(int32_t bag, int32_t selector, int32_t* count) {
  Codes c;
  zaiVXCountItems(bag, selector, count, &c.cc, &c.rc);
  return c;
}

// Hands the output pointers on unchanged, null included, which lets the check-order cases below
// reach the output address checks.
Codes itemInfo(int32_t bag, int32_t selector, int32_t index, int32_t* outSelector,
               int32_t* itemType) {
  Codes c;
  zaiVXInquireItemInfo(bag, selector, index, outSelector, itemType, &c.cc, &c.rc);
  return c;
}

// ASSERT_EQ leaves only this helper, so a test whose setup fails here still runs on; the message
// names the selector that could not be added.
void addInteger(int32_t bag, int32_t selector, int32_t value) {
  Codes c;
  zaiVXAddInteger(bag, selector, value, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk) << "adding integer " << selector;
}

// Options 0 with user items after the nine system items (slots 0 to 8):
// slot 9: 7 (integer), 10: 8 (64-bit integer), 11: 7 (integer), 12: 9 (string), 13: 7 (integer).
class MixedBag : public ::testing::Test {
 protected:
  // The order of the adds fixes the slots that the expected tables below rely on. The three items
  // of selector 7 hold 70, 71 and 72, so a read value also tells which occurrence was found: index
  // 2 must give 72. An item added in between would shift the expected slots.
  void SetUp() override {
    Codes c;
    addInteger(bag_, 7, 70);
    zaiVXAddInteger64(bag_, 8, 80, &c.cc, &c.rc);
    ASSERT_EQ(c, kOk);
    addInteger(bag_, 7, 71);
    zaiVXAddString(bag_, 9, 3, "abc", &c.cc, &c.rc);
    ASSERT_EQ(c, kOk);
    addInteger(bag_, 7, 72);
    // Exported calls are tested through the handle bag_, internal functions through this record.
    record_ = resolveBag(bag_);
    ASSERT_NE(record_, nullptr);
  }
  ScopedBag bag_;
  // Borrowed from bag_, so it may be used only while the fixture's bag exists.
  zaiBAG* record_ = nullptr;
};

// ---- Counting -------------------------------------------------------------------------------

struct CountCase {
  int32_t options;
  std::vector<int32_t> userSelectors;  // integer items added in this order
  // Either one selector or a class such as ZAI_SEL_ALL_USER.
  int32_t selector;
  int32_t count;
};

class CountItemsTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountItemsTest, CountsTheItemsOfTheSelectorOrClass) {
  const CountCase& t = GetParam();
  ScopedBag bag(t.options);
  // The value plays no part in the count. A repeated selector adds a further item rather than
  // replacing the first: with {7, 8, 7} the bag holds 9 + 3 = 12 items, and 2 of them have
  // selector 7.
  for (int32_t s : t.userSelectors) addInteger(bag, s, s * 10);
  int32_t count = kUntouched;
  EXPECT_EQ(countItems(bag, t.selector, &count), kOk);
  EXPECT_EQ(count, t.count);
}

// A selector without items counts as 0 and is no error, even for a system selector: a new group
// bag has only two system items, and ZAI_SEL_TYPE is not among them. Group bags take the user
// selectors 0 and 9001, so {0, 9001, 0} gives 2 + 3 = 5 items. The bags that check selectors get
// integers within 1 to 2000 only, as the adds would fail otherwise.
INSTANTIATE_TEST_SUITE_P(Bags, CountItemsTest,
                         ::testing::Values(
                             // A new bag holds only its system items.
                             CountCase{ZAI_OPT_NONE, {}, ZAI_SEL_ALL, 9},
                             CountCase{ZAI_OPT_NONE, {}, ZAI_SEL_ALL_SYSTEM, 9},
                             CountCase{ZAI_OPT_NONE, {}, ZAI_SEL_ALL_USER, 0},
                             CountCase{ZAI_OPT_NONE, {}, 5, 0},
                             CountCase{ZAI_OPT_NONE, {}, ZAI_SEL_CCSID, 1},
                             CountCase{ZAI_OPT_NONE, {}, ZAI_SEL_BAG_OPTIONS, 1},
                             CountCase{ZAI_OPT_GROUP_BAG, {}, ZAI_SEL_ALL, 2},
                             CountCase{ZAI_OPT_GROUP_BAG, {}, ZAI_SEL_ALL_SYSTEM, 2},
                             CountCase{ZAI_OPT_GROUP_BAG, {}, ZAI_SEL_TYPE, 0},
                             CountCase{ZAI_OPT_ADMIN_BAG, {}, ZAI_SEL_ALL, 9},
                             // With user items.
                             CountCase{ZAI_OPT_NONE, {7, 8, 7}, ZAI_SEL_ALL, 12},
                             CountCase{ZAI_OPT_NONE, {7, 8, 7}, ZAI_SEL_ALL_USER, 3},
                             CountCase{ZAI_OPT_NONE, {7, 8, 7}, ZAI_SEL_ALL_SYSTEM, 9},
                             CountCase{ZAI_OPT_NONE, {7, 8, 7}, 7, 2},
                             CountCase{ZAI_OPT_NONE, {7, 8, 7}, 8, 1},
                             CountCase{ZAI_OPT_NONE, {0, 0}, 0, 2},
                             CountCase{ZAI_OPT_GROUP_BAG, {0, 9001, 0}, ZAI_SEL_ALL, 5},
                             CountCase{ZAI_OPT_GROUP_BAG, {0, 9001, 0}, ZAI_SEL_ALL_USER, 3},
                             CountCase{ZAI_OPT_CHECK_SELECTORS, {1, 2000, 1}, ZAI_SEL_ALL_USER, 3},
                             CountCase{ZAI_OPT_CHECK_SELECTORS, {1, 2000, 1}, 1, 2},
                             CountCase{ZAI_OPT_CHECK_SELECTORS, {1, 2000, 1}, 9000, 0}));

// ---- Item information -------------------------------------------------------------------------

struct InfoCase {
  int32_t selector;
  int32_t index;
  // The expected completion and reason codes; with kOk, the two fields after it are the values the
  // call must write.
  Codes codes;
  int32_t outSelector;  // kUntouched on failure
  int32_t itemType;
};

// WithParamInterface is used instead of TestWithParam because MixedBag already derives from
// ::testing::Test, and a second Test base would make the fixture ambiguous.
class ItemInfoTest : public MixedBag, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(ItemInfoTest, FindsTheItemOrLeavesTheOutputs) {
  const InfoCase& t = GetParam();
  // The dump taken here is compared with one taken after the call, so a lookup that alters the
  // dumped contents fails the case even when its outputs are right.
  std::vector<std::string> before = dumpBag(bag_);
  int32_t outSelector = kUntouched;
  int32_t itemType = kUntouched;
  EXPECT_EQ(itemInfo(bag_, t.selector, t.index, &outSelector, &itemType), t.codes);
  EXPECT_EQ(outSelector, t.outSelector);
  EXPECT_EQ(itemType, t.itemType);
  EXPECT_EQ(dumpBag(bag_), before);
}

// This reason means that nothing in the searched part matches the selector or class. kNoIndex
// means that there are matches, but not enough of them for the index.
constexpr Codes kNotPresent{ZAI_CC_FAILED, ZAI_RC_SELECTOR_NOT_PRESENT};
constexpr Codes kNoIndex{ZAI_CC_FAILED, ZAI_RC_INDEX_NOT_PRESENT};
// For ZAI_INDEX_ONLY with a selector that occurs more than once.
constexpr Codes kNotUnique{ZAI_CC_FAILED, ZAI_RC_SELECTOR_NOT_UNIQUE};
// For an index that the search does not take at all: ZAI_INDEX_ALL, -3, or ZAI_INDEX_ONLY together
// with a class. It is found before the items are looked at, so selector 99 with index -3 gives
// this and not kNotPresent.
constexpr Codes kBadIndex{ZAI_CC_FAILED, ZAI_RC_INDEX};

// Indexes count from 0 among the matching items, not among all slots. The bag has 14 items, so
// index 13 of ZAI_SEL_ALL is the last and 14 fails. The user class covers slots 9 to 13: its index
// 3 is slot 12, the string with selector 9, and its index 5 is one too far. Selector 7 has three
// items, so index 2 succeeds and 3 does not.
INSTANTIATE_TEST_SUITE_P(
    Lookups, ItemInfoTest,
    ::testing::Values(
        // Every item, in bag order.
        InfoCase{ZAI_SEL_ALL, 0, kOk, ZAI_SEL_BAG_OPTIONS, ZAI_ITEM_INTEGER},
        InfoCase{ZAI_SEL_ALL, 8, kOk, ZAI_SEL_REASON, ZAI_ITEM_INTEGER},
        InfoCase{ZAI_SEL_ALL, 10, kOk, 8, ZAI_ITEM_INTEGER64},
        InfoCase{ZAI_SEL_ALL, 12, kOk, 9, ZAI_ITEM_STRING},
        InfoCase{ZAI_SEL_ALL, 13, kOk, 7, ZAI_ITEM_INTEGER},
        InfoCase{ZAI_SEL_ALL, 14, kNoIndex, kUntouched, kUntouched},
        InfoCase{ZAI_SEL_ALL, ZAI_INDEX_ONLY, kBadIndex, kUntouched, kUntouched},
        InfoCase{ZAI_SEL_ALL, ZAI_INDEX_ALL, kBadIndex, kUntouched, kUntouched},
        // User items only.
        InfoCase{ZAI_SEL_ALL_USER, 0, kOk, 7, ZAI_ITEM_INTEGER},
        InfoCase{ZAI_SEL_ALL_USER, 1, kOk, 8, ZAI_ITEM_INTEGER64},
        InfoCase{ZAI_SEL_ALL_USER, 3, kOk, 9, ZAI_ITEM_STRING},
        InfoCase{ZAI_SEL_ALL_USER, 5, kNoIndex, kUntouched, kUntouched},
        InfoCase{ZAI_SEL_ALL_USER, ZAI_INDEX_ONLY, kBadIndex, kUntouched, kUntouched},
        // System items only.
        InfoCase{ZAI_SEL_ALL_SYSTEM, 1, kOk, ZAI_SEL_CCSID, ZAI_ITEM_INTEGER},
        InfoCase{ZAI_SEL_ALL_SYSTEM, 8, kOk, ZAI_SEL_REASON, ZAI_ITEM_INTEGER},
        InfoCase{ZAI_SEL_ALL_SYSTEM, 9, kNoIndex, kUntouched, kUntouched},
        InfoCase{ZAI_SEL_ALL_SYSTEM, ZAI_INDEX_ONLY, kBadIndex, kUntouched, kUntouched},
        // One selector.
        InfoCase{7, 2, kOk, 7, ZAI_ITEM_INTEGER}, InfoCase{7, 3, kNoIndex, kUntouched, kUntouched},
        InfoCase{7, ZAI_INDEX_ONLY, kNotUnique, kUntouched, kUntouched},
        InfoCase{8, ZAI_INDEX_ONLY, kOk, 8, ZAI_ITEM_INTEGER64},
        InfoCase{8, 1, kNoIndex, kUntouched, kUntouched},
        InfoCase{99, 0, kNotPresent, kUntouched, kUntouched},
        InfoCase{99, ZAI_INDEX_ONLY, kNotPresent, kUntouched, kUntouched},
        InfoCase{ZAI_SEL_CONTROL, ZAI_INDEX_ONLY, kOk, ZAI_SEL_CONTROL, ZAI_ITEM_INTEGER},
        InfoCase{ZAI_SEL_CONTROL, 1, kNoIndex, kUntouched, kUntouched},
        // Item indexes no search takes.
        InfoCase{7, ZAI_INDEX_ALL, kBadIndex, kUntouched, kUntouched},
        InfoCase{7, -3, kBadIndex, kUntouched, kUntouched},
        InfoCase{99, -3, kBadIndex, kUntouched, kUntouched},
        InfoCase{ZAI_SEL_ALL_USER, -3, kBadIndex, kUntouched, kUntouched}));

// Separates an empty class from an index that is too high. A new bag has no user item, so even
// index 0 of the user class reports the selector as not present, while ZAI_SEL_ALL has nine
// matches and index 9 fails as an index.
TEST(ItemInfoNewBagTest, UserClassIsEmptyUntilAUserItemExists) {
  ScopedBag bag;
  int32_t outSelector = kUntouched;
  int32_t itemType = kUntouched;
  EXPECT_EQ(itemInfo(bag, ZAI_SEL_ALL_USER, 0, &outSelector, &itemType), kNotPresent);
  EXPECT_EQ(itemInfo(bag, ZAI_SEL_ALL, 9, &outSelector, &itemType), kNoIndex);
  EXPECT_EQ(outSelector, kUntouched);
  EXPECT_EQ(itemType, kUntouched);
  // The first user item takes slot 9 but is index 0 of its class, so the same lookup that failed
  // above now succeeds.
  addInteger(bag, 3, 30);
  EXPECT_EQ(itemInfo(bag, ZAI_SEL_ALL_USER, 0, &outSelector, &itemType), kOk);
  EXPECT_EQ(outSelector, 3);
  EXPECT_EQ(itemType, ZAI_ITEM_INTEGER);
}

// ---- The search from a start slot -------------------------------------------------------------

struct FindCase {
  // The first slot to be searched. Matches before it are passed over and do not count towards
  // index.
  int32_t start;
  int32_t selector;
  int32_t index;
  int32_t reason;  // 0: found
  int32_t slot;    // the slot output afterwards (kUntouched: not written)
};

class FindSelectorTest : public MixedBag, public ::testing::WithParamInterface<FindCase> {};

// Calls the internal search on the record, because the exported calls offer no start slot.
TEST_P(FindSelectorTest, SearchesFromTheStartSlot) {
  const FindCase& t = GetParam();
  zai::Codes codes;
  int32_t slot = kUntouched;
  const zaiPROPERTY* item = zaiFindSelector(record_, t.start, t.selector, t.index, &slot, codes);
  if (t.reason == 0) {
    EXPECT_EQ(codes.cc, ZAI_CC_OK);
    EXPECT_EQ(codes.rc, 0);
    // Compares addresses: the search must return the very item at that slot, not another one with
    // the same selector.
    ASSERT_EQ(item, itemAt(record_, t.slot));
  } else {
    EXPECT_EQ(codes.cc, ZAI_CC_FAILED);
    EXPECT_EQ(codes.rc, t.reason);
  }
  // Checked after failures too. A search that ran and found nothing leaves the start slot here,
  // while a call refused for its index or for a repeated selector never gets that far and leaves
  // kUntouched.
  EXPECT_EQ(slot, t.slot);
}

// From slot 10, selector 7 has slots 11 and 13 left, so index 1 is slot 13 and index 2 fails. From
// slot 12 only one is left, yet ZAI_INDEX_ONLY still reports it as not unique, since that test
// covers all three. Starts at or past the end, such as 14 and 40, are accepted and match nothing.
// ZAI_SEL_CCSID from slot 5 is not found because its item lies in slot 1.
INSTANTIATE_TEST_SUITE_P(
    Starts, FindSelectorTest,
    ::testing::Values(
        // Selector 7 lies in slots 9, 11 and 13.
        FindCase{10, 7, 0, 0, 11}, FindCase{10, 7, 1, 0, 13},
        FindCase{10, 7, 2, ZAI_RC_INDEX_NOT_PRESENT, 10}, FindCase{13, 7, 0, 0, 13},
        FindCase{14, 7, 0, ZAI_RC_SELECTOR_NOT_PRESENT, 14},
        FindCase{40, 7, 0, ZAI_RC_SELECTOR_NOT_PRESENT, 40},
        // Selector 8 only in slot 10: none from slot 11 on.
        FindCase{11, 8, 0, ZAI_RC_SELECTOR_NOT_PRESENT, 11},
        // -1 tests uniqueness over the whole bag, then searches from the start slot.
        FindCase{10, 8, ZAI_INDEX_ONLY, 0, 10},
        FindCase{11, 8, ZAI_INDEX_ONLY, ZAI_RC_SELECTOR_NOT_PRESENT, 11},
        FindCase{12, 7, ZAI_INDEX_ONLY, ZAI_RC_SELECTOR_NOT_UNIQUE, kUntouched},
        FindCase{12, ZAI_SEL_ALL, ZAI_INDEX_ONLY, ZAI_RC_INDEX, kUntouched},
        FindCase{12, 7, -3, ZAI_RC_INDEX, kUntouched},
        // Classes counted from the start slot.
        FindCase{10, ZAI_SEL_ALL, 0, 0, 10}, FindCase{10, ZAI_SEL_ALL, 3, 0, 13},
        FindCase{10, ZAI_SEL_ALL, 4, ZAI_RC_INDEX_NOT_PRESENT, 10},
        FindCase{5, ZAI_SEL_ALL_SYSTEM, 0, 0, 5}, FindCase{5, ZAI_SEL_ALL_SYSTEM, 3, 0, 8},
        FindCase{5, ZAI_SEL_ALL_SYSTEM, 4, ZAI_RC_INDEX_NOT_PRESENT, 5},
        FindCase{9, ZAI_SEL_ALL_SYSTEM, 0, ZAI_RC_SELECTOR_NOT_PRESENT, 9},
        FindCase{3, ZAI_SEL_ALL_USER, 0, 0, 9}, FindCase{11, ZAI_SEL_ALL_USER, 1, 0, 12},
        FindCase{11, ZAI_SEL_ALL_USER, 3, ZAI_RC_INDEX_NOT_PRESENT, 11},
        FindCase{5, ZAI_SEL_CCSID, 0, ZAI_RC_SELECTOR_NOT_PRESENT, 5}));

// The markers that a call adds to the history of the calling thread.
template <typename Call>
std::vector<uint32_t> historyOf(xihTHREADBLOCK* tb, Call call) {
  // historyNext is a running position that is not reduced to the array size, so the difference
  // between its values before and after the call is the number of markers added.
  const uint32_t first = tb->historyNext;
  call();
  std::vector<uint32_t> added;
  // Oldest marker first. The call must add no more than kXihHistoryCapacity markers: beyond that
  // the first ones are overwritten, and this loop would read some entries twice.
  for (uint32_t pos = first; pos != tb->historyNext; pos++) {
    added.push_back(tb->functionHistory[pos % kXihHistoryCapacity]);
  }
  return added;
}

// The quiet lookup gives the full lookup's item, slot, codes and history markers.
TEST_F(MixedBag, QuietLookupMatchesTheFullLookup) {
  xihTHREADBLOCK* tb = callingThread();
  ASSERT_NE(tb, nullptr);
  // The quiet lookup may be used only on a thread whose records are quiet, so the test stops here
  // rather than compare results outside that condition.
  ASSERT_TRUE(recordsQuiet(tb));
  auto markers = [tb](auto lookup) { return historyOf(tb, lookup); };
  const int32_t selectors[] = {
      7, 8, 9, 99, ZAI_SEL_CCSID, ZAI_SEL_ALL, ZAI_SEL_ALL_USER, ZAI_SEL_ALL_SYSTEM};
  for (int32_t selector : selectors) {
    // Together with the selectors above, these reach every outcome. Index 5 exists only for
    // ZAI_SEL_ALL and the system class, 20 exceeds all 14 items, and -3 is never taken.
    // ZAI_INDEX_ONLY succeeds for 8, 9 and ZAI_SEL_CCSID, finds 7 not unique and 99 absent, and is
    // refused for the three classes.
    for (int32_t index : {0, 1, 2, 5, 20, ZAI_INDEX_ONLY, -3}) {
      SCOPED_TRACE(testing::Message() << "selector " << selector << ", index " << index);
      // Each lookup gets its own codes, slot and item, new for each pair, so neither can pass on
      // what the other left behind.
      zai::Codes full;
      zai::Codes quiet;
      int32_t fullSlot = kUntouched;
      int32_t quietSlot = kUntouched;
      const zaiPROPERTY* fullItem = nullptr;
      const zaiPROPERTY* quietItem = nullptr;
      const std::vector<uint32_t> fullMarkers = markers(
          [&] { fullItem = zaiFindSelector(record_, 0, selector, index, &fullSlot, full); });
      const std::vector<uint32_t> quietMarkers = markers([&] {
        quietItem = findSelectorQuietly(record_, selector, index, &quietSlot, tb, quiet);
      });
      EXPECT_EQ(quietMarkers, fullMarkers);
      EXPECT_EQ(quiet.cc, full.cc);
      EXPECT_EQ(quiet.rc, full.rc);
      EXPECT_EQ(quietSlot, fullSlot);
      // On failure the returned pointer has no meaning, so it is compared only when the lookup
      // succeeded; codes and slot must agree in both cases.
      if (full.ok()) {
        EXPECT_EQ(quietItem, fullItem);
      }
    }
  }
}

// Quiet inquiries, item information and sets that find their item write the full calls' markers.
TEST_F(MixedBag, QuietCallsThatFindTheirItemWriteTheMarkersOfTheFullCalls) {
  xihTHREADBLOCK* tb = callingThread();
  ASSERT_NE(tb, nullptr);
  ASSERT_TRUE(recordsQuiet(tb));
  // An entry marker is 0xF0000000 plus the function's id and an exit marker is the id alone, so
  // the expected lists below show the calls as nested pairs.
  auto entry = [](FnId f) { return 0xF0000000u + f.id(); };
  auto exit = [](FnId f) { return static_cast<uint32_t>(f.id()); };
  int32_t value = kUntouched;
  int64_t value64 = kUntouched;
  zai::Codes codes;
  // With an explicit index there is no uniqueness test, so only the search is nested in the
  // inquiry. Index 2 of selector 7 is slot 13, which holds 72.
  EXPECT_EQ(historyOf(tb, [&] { zaiInquireInteger(record_, 7, 2, &value, codes); }),
            (std::vector<uint32_t>{entry(fn::kInquireInteger), entry(fn::kFindSelector),
                                   exit(fn::kFindSelector), exit(fn::kInquireInteger)}));
  EXPECT_TRUE(codes.ok());
  EXPECT_EQ(value, 72);
  // ZAI_INDEX_ONLY adds the uniqueness test, whose two markers must lie inside those of the
  // search. Selector 8 occurs once, so the inquiry succeeds.
  EXPECT_EQ(
      historyOf(tb, [&] { zaiInquireInteger64(record_, 8, ZAI_INDEX_ONLY, &value64, codes); }),
      (std::vector<uint32_t>{entry(fn::kInquireInteger64), entry(fn::kFindSelector),
                             entry(fn::kCheckUniqueSelector), exit(fn::kCheckUniqueSelector),
                             exit(fn::kFindSelector), exit(fn::kInquireInteger64)}));
  EXPECT_TRUE(codes.ok());
  EXPECT_EQ(value64, 80);
  int32_t outSelector = kUntouched;
  int32_t itemType = kUntouched;
  // Index 3 of the user class is slot 12, hence selector 9 and the string type below.
  EXPECT_EQ(historyOf(tb,
                      [&] {
                        zaiInquireItemInfo(record_, ZAI_SEL_ALL_USER, 3, &outSelector, &itemType,
                                           codes);
                      }),
            (std::vector<uint32_t>{entry(fn::kInquireItemInfo), entry(fn::kFindSelector),
                                   exit(fn::kFindSelector), exit(fn::kInquireItemInfo)}));
  EXPECT_TRUE(codes.ok());
  EXPECT_EQ(outSelector, 9);
  EXPECT_EQ(itemType, ZAI_ITEM_STRING);
  // Selector 7 occurs three times and 8 is a 64-bit item, so a new integer item that occurs once
  // is needed for a set with ZAI_INDEX_ONLY. It is added outside historyOf, which keeps its own
  // markers out of the comparison.
  zaiAddInteger(record_, 5, 50, codes);
  ASSERT_TRUE(codes.ok());
  EXPECT_EQ(historyOf(tb, [&] { zaiSetInteger(record_, 5, ZAI_INDEX_ONLY, 55, codes); }),
            (std::vector<uint32_t>{entry(fn::kSetInteger), entry(fn::kFindSelector),
                                   entry(fn::kCheckUniqueSelector), exit(fn::kCheckUniqueSelector),
                                   exit(fn::kFindSelector), exit(fn::kSetInteger)}));
  EXPECT_TRUE(codes.ok());
  // Reads the item back, since the markers alone would not show that the new value was stored.
  zaiInquireInteger(record_, 5, ZAI_INDEX_ONLY, &value, codes);
  EXPECT_EQ(value, 55);
  // Selector 8 is found and unique, but its item is a 64-bit integer, which the 32-bit set does
  // not accept.
  zaiSetInteger(record_, 8, ZAI_INDEX_ONLY, 1, codes);
  EXPECT_EQ(codes.rc, ZAI_RC_WRONG_ITEM_TYPE);
  // The wrong type takes the full path and fails there.
  value = kUntouched;
  zaiInquireInteger(record_, 8, ZAI_INDEX_ONLY, &value, codes);
  EXPECT_EQ(codes.rc, ZAI_RC_WRONG_ITEM_TYPE);
  // value was reset just before the inquiry, so this shows that a refused type leaves the caller's
  // variable as it was.
  EXPECT_EQ(value, kUntouched);
}

struct CountFromCase {
  int32_t start;
  int32_t selector;
  int32_t count;
};

class CountFromTest : public MixedBag, public ::testing::WithParamInterface<CountFromCase> {};

TEST_P(CountFromTest, CountsFromTheStartSlot) {
  const CountFromCase& t = GetParam();
  // No codes are passed because counting cannot fail; a start past the end simply gives 0.
  EXPECT_EQ(zaiCountItems(record_, t.start, t.selector), t.count);
}

// The count covers the slots from start to the end of the bag: 14 - 10 = 4 items from slot 10, of
// which slots 11 and 13 have selector 7. The system items end at slot 8, so from slot 5 there are
// four and from slot 9 none. ZAI_SEL_BAG_OPTIONS lies in slot 0 and is already missed from slot 1.
INSTANTIATE_TEST_SUITE_P(
    Starts, CountFromTest,
    ::testing::Values(CountFromCase{0, ZAI_SEL_ALL, 14}, CountFromCase{10, ZAI_SEL_ALL, 4},
                      CountFromCase{14, ZAI_SEL_ALL, 0}, CountFromCase{50, ZAI_SEL_ALL, 0},
                      CountFromCase{10, 7, 2}, CountFromCase{13, 7, 1}, CountFromCase{14, 7, 0},
                      CountFromCase{11, 8, 0}, CountFromCase{10, ZAI_SEL_ALL_USER, 4},
                      CountFromCase{12, ZAI_SEL_ALL_USER, 2},
                      CountFromCase{5, ZAI_SEL_ALL_SYSTEM, 4},
                      CountFromCase{9, ZAI_SEL_ALL_SYSTEM, 0}, CountFromCase{0, 99, 0},
                      CountFromCase{1, ZAI_SEL_BAG_OPTIONS, 0}));

// ---- Selector rules ---------------------------------------------------------------------------

constexpr Codes kRange{ZAI_CC_FAILED, ZAI_RC_SELECTOR_RANGE};
// For negative selectors that are neither system selectors nor classes. kRange is for selectors of
// 0 or more outside what a checking bag allows.
constexpr Codes kNotSupported{ZAI_CC_FAILED, ZAI_RC_SELECTOR_NOT_SUPPORTED};

// Both calls apply the same selector rules and differ only for a permitted selector without an
// item: the count succeeds with 0, while the item information fails with kNotPresent.
struct RuleCase {
  int32_t options;
  int32_t selector;
  Codes count;  // what zaiVXCountItems gives
  Codes info;   // what zaiVXInquireItemInfo with item index 0 gives
};

class CallSelectorRulesTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(CallSelectorRulesTest, CountAndItemInfoHoldUserSelectorsToTheBagsRules) {
  const RuleCase& t = GetParam();
  ScopedBag bag(t.options);
  int32_t count = kUntouched;
  EXPECT_EQ(countItems(bag, t.selector, &count), t.count);
  if (t.count == kOk) {
    // System selectors -1 to -9 occur once each. The only lower selector that the table expects to
    // pass is ZAI_SEL_ALL_SYSTEM, which gives 9 on the admin bag used there. Selectors of 0 or
    // more give 0, as no user items are added. A new row with a class on a group bag would need
    // another number, because such a bag has two system items.
    EXPECT_EQ(count, t.selector < 0 && t.selector > -10 ? 1 : t.selector < 0 ? 9 : 0);
  } else {
    EXPECT_EQ(count, kUntouched);
  }
  int32_t outSelector = kUntouched;
  int32_t itemType = kUntouched;
  EXPECT_EQ(itemInfo(bag, t.selector, 0, &outSelector, &itemType), t.info);
}

// On a group bag ZAI_OPT_CHECK_SELECTORS does not bring in the range, so 0 and 9001 pass there,
// while an admin bag checks without that option. These calls name no item type, which is why the
// limit is 1 to 9000 and not the narrower range of one type. -30004 lies just below
// ZAI_SEL_ALL_SYSTEM, which is -30003.
INSTANTIATE_TEST_SUITE_P(
    Bags, CallSelectorRulesTest,
    ::testing::Values(
        // A bag that does not check selectors counts every selector of 0 or more.
        RuleCase{ZAI_OPT_NONE, 0, kOk, kNotPresent}, RuleCase{ZAI_OPT_NONE, 9001, kOk, kNotPresent},
        RuleCase{ZAI_OPT_NONE, 2000000000, kOk, kNotPresent},
        RuleCase{ZAI_OPT_GROUP_BAG | ZAI_OPT_CHECK_SELECTORS, 0, kOk, kNotPresent},
        RuleCase{ZAI_OPT_GROUP_BAG | ZAI_OPT_CHECK_SELECTORS, 9001, kOk, kNotPresent},
        // A bag that checks selectors holds them to 1 to 9000.
        RuleCase{ZAI_OPT_CHECK_SELECTORS, 0, kRange, kRange},
        RuleCase{ZAI_OPT_CHECK_SELECTORS, 9001, kRange, kRange},
        RuleCase{ZAI_OPT_CHECK_SELECTORS, 1, kOk, kNotPresent},
        RuleCase{ZAI_OPT_CHECK_SELECTORS, 9000, kOk, kNotPresent},
        RuleCase{ZAI_OPT_ADMIN_BAG, 0, kRange, kRange},
        RuleCase{ZAI_OPT_ADMIN_BAG, 9001, kRange, kRange},
        RuleCase{ZAI_OPT_ADMIN_BAG, 9000, kOk, kNotPresent},
        // Negative selectors, on any bag.
        RuleCase{ZAI_OPT_NONE, -10, kNotSupported, kNotSupported},
        RuleCase{ZAI_OPT_ADMIN_BAG, -10, kNotSupported, kNotSupported},
        RuleCase{ZAI_OPT_NONE, -30004, kNotSupported, kNotSupported},
        RuleCase{ZAI_OPT_CHECK_SELECTORS, -30000, kNotSupported, kNotSupported},
        RuleCase{ZAI_OPT_CHECK_SELECTORS, INT32_MIN, kNotSupported, kNotSupported},
        RuleCase{ZAI_OPT_CHECK_SELECTORS, -1, kOk, kOk},
        RuleCase{ZAI_OPT_CHECK_SELECTORS, -9, kOk, kOk},
        RuleCase{ZAI_OPT_ADMIN_BAG, ZAI_SEL_ALL_SYSTEM, kOk, kOk}));

// One selector and type, run by the test on several bags with and without force.
struct CheckCase {
  int32_t selector;
  int32_t itemType;
  bool addBag;
  int32_t reason;  // on a bag that checks selectors
};

class CheckSelectorTest : public ::testing::TestWithParam<CheckCase> {};

// A selector of 0 or more is held to its type's range on a bag that checks selectors and when the
// test is forced; otherwise it passes. Negative selectors are judged alike everywhere.
TEST_P(CheckSelectorTest, RangesApplyToCheckingBagsAndForcedTests) {
  const CheckCase& t = GetParam();
  ScopedBag checking(ZAI_OPT_CHECK_SELECTORS);
  ScopedBag admin(ZAI_OPT_ADMIN_BAG);
  ScopedBag plain(ZAI_OPT_NONE);
  ScopedBag group(ZAI_OPT_GROUP_BAG | ZAI_OPT_CHECK_SELECTORS);
  // What a bag that does not check selectors must answer. Negative selectors are judged the same
  // on every bag and keep their reason, others pass: 2001 as an integer gives 0 here, but -10
  // still gives ZAI_RC_SELECTOR_NOT_SUPPORTED.
  int32_t unchecked = t.selector < 0 ? t.reason : 0;
  // The group bag has ZAI_OPT_CHECK_SELECTORS set and is still expected to behave like the plain
  // one; only force makes the range apply to it.
  struct {
    int32_t handle;
    bool force;
    int32_t reason;
  } runs[] = {{checking, false, t.reason}, {admin, false, t.reason}, {plain, false, unchecked},
              {group, false, unchecked},   {plain, true, t.reason},  {group, true, t.reason}};
  for (const auto& run : runs) {
    zai::Codes codes;
    // Starts from failed codes, so a selector that passes must make the function set the codes
    // back to ok; a function that wrote nothing on success would fail the case.
    codes.fail(-1);
    zaiCheckSelector(resolveBag(run.handle), t.selector, t.itemType, t.addBag, run.force, codes);
    EXPECT_EQ(codes.rc, run.reason) << "bag " << run.handle << ", force " << run.force;
    EXPECT_EQ(codes.cc, run.reason == 0 ? ZAI_CC_OK : ZAI_CC_FAILED);
  }
}

// Ranges are tested at and just beyond their ends. Integers, filters and 64-bit ones included,
// take 1 to 2000, strings 2001 to 4000, byte strings 6001 to 8000. Nested bags take 4001 to 6000
// or 8001 to 9000, but with addBag only the second: 4001 passes without it and fails with it.
// Types 0 and 9 have no range, so 99999 passes even when forced. ZAI_SEL_ALL is refused here
// although counting accepts it.
INSTANTIATE_TEST_SUITE_P(
    Types, CheckSelectorTest,
    ::testing::Values(
        CheckCase{1, ZAI_ITEM_INTEGER, false, 0}, CheckCase{2000, ZAI_ITEM_INTEGER, false, 0},
        CheckCase{0, ZAI_ITEM_INTEGER, false, ZAI_RC_SELECTOR_RANGE},
        CheckCase{2001, ZAI_ITEM_INTEGER, false, ZAI_RC_SELECTOR_RANGE},
        CheckCase{2000, ZAI_ITEM_INTEGER_FILTER, false, 0},
        CheckCase{2001, ZAI_ITEM_INTEGER_FILTER, false, ZAI_RC_SELECTOR_RANGE},
        CheckCase{1, ZAI_ITEM_INTEGER64, false, 0},
        CheckCase{2001, ZAI_ITEM_INTEGER64, false, ZAI_RC_SELECTOR_RANGE},
        CheckCase{2001, ZAI_ITEM_STRING, false, 0}, CheckCase{4000, ZAI_ITEM_STRING, false, 0},
        CheckCase{2000, ZAI_ITEM_STRING, false, ZAI_RC_SELECTOR_RANGE},
        CheckCase{4001, ZAI_ITEM_STRING, false, ZAI_RC_SELECTOR_RANGE},
        CheckCase{4000, ZAI_ITEM_STRING_FILTER, false, 0},
        CheckCase{4001, ZAI_ITEM_STRING_FILTER, false, ZAI_RC_SELECTOR_RANGE},
        CheckCase{6001, ZAI_ITEM_BYTE_STRING, false, 0},
        CheckCase{8000, ZAI_ITEM_BYTE_STRING, false, 0},
        CheckCase{6000, ZAI_ITEM_BYTE_STRING, false, ZAI_RC_SELECTOR_RANGE},
        CheckCase{8001, ZAI_ITEM_BYTE_STRING_FILTER, false, ZAI_RC_SELECTOR_RANGE},
        CheckCase{6001, ZAI_ITEM_BYTE_STRING_FILTER, false, 0},
        // Nested bags: 4001 to 6000 only when not adding.
        CheckCase{4001, ZAI_ITEM_BAG, false, 0}, CheckCase{6000, ZAI_ITEM_BAG, false, 0},
        CheckCase{4001, ZAI_ITEM_BAG, true, ZAI_RC_SELECTOR_RANGE},
        CheckCase{6000, ZAI_ITEM_BAG, true, ZAI_RC_SELECTOR_RANGE},
        CheckCase{8001, ZAI_ITEM_BAG, false, 0}, CheckCase{8001, ZAI_ITEM_BAG, true, 0},
        CheckCase{9000, ZAI_ITEM_BAG, false, 0}, CheckCase{9000, ZAI_ITEM_BAG, true, 0},
        CheckCase{4000, ZAI_ITEM_BAG, false, ZAI_RC_SELECTOR_RANGE},
        CheckCase{6001, ZAI_ITEM_BAG, false, ZAI_RC_SELECTOR_RANGE},
        CheckCase{9001, ZAI_ITEM_BAG, true, ZAI_RC_SELECTOR_RANGE},
        // Item types outside 1 to 8 have no range.
        CheckCase{0, 0, false, 0}, CheckCase{99999, 9, false, 0},
        // System selectors pass for every type; other negative selectors never do.
        CheckCase{-1, ZAI_ITEM_STRING, false, 0}, CheckCase{-9, ZAI_ITEM_BAG, true, 0},
        CheckCase{-8, 0, false, 0},
        CheckCase{-10, ZAI_ITEM_INTEGER, false, ZAI_RC_SELECTOR_NOT_SUPPORTED},
        CheckCase{ZAI_SEL_ALL, ZAI_ITEM_INTEGER, false, ZAI_RC_SELECTOR_NOT_SUPPORTED}));

// ---- Order of checks and the exported-call trace ----------------------------------------------

struct OrderCase {
  const char* name;
  // A plain function pointer, so only lambdas that capture nothing fit; that is why the cases
  // write to the global gInt.
  Codes (*call)(int32_t bag);
  Codes codes;
  bool apiTrace;  // whether the exported-call trace is written
};

int32_t gInt = 0;

// Where a call breaks two rules at once, the expected reason shows which one is checked first.
// Handle 3 names no bag, so countItems(3, -10, &gInt) is wrong in handle and selector and must
// report the handle. Output addresses come first of all, and only those failures leave out the
// parameter trace.
const OrderCase kOrderCases[] = {
    {"count: handle before selector", [](int32_t) { return countItems(3, -10, &gInt); },
     failed(ZAI_RC_BAG_HANDLE), true},
    {"count: output before handle", [](int32_t) { return countItems(3, -10, nullptr); },
     failed(ZAI_RC_ITEM_COUNT), false},
    {"count: selector range on a checking bag",
     [](int32_t bag) { return countItems(bag, 0, &gInt); }, failed(ZAI_RC_SELECTOR_RANGE), true},
    {"info: OutSelector before ItemType",
     [](int32_t) { return itemInfo(3, 0, 0, nullptr, nullptr); },
     failed(ZAI_RC_OUT_SELECTOR_ADDRESS), false},
    {"info: ItemType before handle", [](int32_t) { return itemInfo(3, 0, 0, &gInt, nullptr); },
     failed(ZAI_RC_ITEM_TYPE_ADDRESS), false},
    {"info: handle before selector",
     [](int32_t) { return itemInfo(ZAI_NO_BAG, -10, -3, &gInt, &gInt); }, failed(ZAI_RC_BAG_HANDLE),
     true},
    {"info: selector before index",
     [](int32_t bag) { return itemInfo(bag, 9001, -3, &gInt, &gInt); },
     failed(ZAI_RC_SELECTOR_RANGE), true},
    {"info: unsupported selector before index",
     [](int32_t bag) { return itemInfo(bag, -10, -3, &gInt, &gInt); },
     failed(ZAI_RC_SELECTOR_NOT_SUPPORTED), true},
};

class LookupCheckOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(LookupCheckOrderTest, FirstFailingCheckDecidesAndEarlyChecksSkipTheTrace) {
  const OrderCase& t = GetParam();
  ScopedBag bag(ZAI_OPT_CHECK_SELECTORS);
  // The cases share gInt, so it is set again for each one; otherwise a value left by an earlier
  // case could hide or fake a write.
  gInt = kUntouched;
  // Created after the bag, so that the records of the exported create call do not count as texts
  // of the call under test.
  TraceCapture capture;
  EXPECT_EQ(t.call(bag), t.codes);
  EXPECT_EQ(gInt, kUntouched);
  std::vector<XcsTraceRecord> records = capture.take();
  bool entry = false;
  bool exit = false;
  bool texts = false;
  // Text and data records count whichever function wrote them, while entry and exit count only for
  // the two exported calls, as the internal functions they use write records of their own.
  for (const XcsTraceRecord& r : records) {
    if (r.kind == XcsTraceRecord::Kind::kText || r.kind == XcsTraceRecord::Kind::kDataApi) {
      texts = true;
    }
    // The exported calls are 102 (item info) and 107 (count).
    if (r.component == 25 && (r.function == 102 || r.function == 107)) {
      entry = entry || r.kind == XcsTraceRecord::Kind::kEntry;
      exit = exit || r.kind == XcsTraceRecord::Kind::kExit;
    }
  }
  // Entry and exit records are expected even when an output address is refused; only the parameter
  // texts depend on how far the call got.
  EXPECT_TRUE(entry);
  EXPECT_TRUE(exit);
  EXPECT_EQ(texts, t.apiTrace);
}

// GoogleTest does not allow spaces or colons in test names, so only letters and digits are kept:
// "count: output before handle" becomes countoutputbeforehandle. Case names must still differ
// after that.
INSTANTIATE_TEST_SUITE_P(Calls, LookupCheckOrderTest, ::testing::ValuesIn(kOrderCases),
                         [](const ::testing::TestParamInfo<OrderCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p != '\0'; p++) {
                             // The cast is needed because isalnum is undefined for negative char
                             // values.
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

TEST(LookupHandleTest, HandlesThatNameNoBagAreRefused) {
  int32_t gone = ZAI_NO_BAG;
  {
    ScopedBag bag;
    // Kept past the inner block, where the bag is destroyed, so the loop below also tries a handle
    // that once named a live bag.
    gone = bag.handle();
  }
  // The selector, index and output addresses are all valid, so the handle alone can cause the
  // failure.
  for (int32_t handle : {3, 0, -1, ZAI_NO_BAG, gone, 2 * 1000001}) {
    int32_t count = kUntouched;
    int32_t outSelector = kUntouched;
    int32_t itemType = kUntouched;
    EXPECT_EQ(countItems(handle, ZAI_SEL_ALL, &count), failed(ZAI_RC_BAG_HANDLE)) << handle;
    EXPECT_EQ(itemInfo(handle, ZAI_SEL_ALL, 0, &outSelector, &itemType), failed(ZAI_RC_BAG_HANDLE))
        << handle;
    EXPECT_EQ(count, kUntouched);
    EXPECT_EQ(outSelector, kUntouched);
    EXPECT_EQ(itemType, kUntouched);
  }
}

// The count and item-information calls work on system bags as on any other.
TEST(SystemBagLookupTest, CountAndItemInfoWork) {
  ScopedSystemBag bag;
  int32_t count = kUntouched;
  EXPECT_EQ(countItems(bag, ZAI_SEL_ALL, &count), kOk);
  EXPECT_EQ(count, 9);
  int32_t outSelector = kUntouched;
  int32_t itemType = kUntouched;
  EXPECT_EQ(itemInfo(bag, ZAI_SEL_ALL_SYSTEM, 0, &outSelector, &itemType), kOk);
  EXPECT_EQ(outSelector, ZAI_SEL_BAG_OPTIONS);
  int32_t options = kUntouched;
  Codes c;
  zaiVXInquireInteger(bag, ZAI_SEL_BAG_OPTIONS, 0, &options, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  // Confirms that the bag under test really has the system option, without which the checks above
  // would say nothing about system bags.
  EXPECT_EQ(options, ZAI_OPT_SYSTEM_BAG);
}

// ---- The selector test of group bags ----------------------------------------------------------

// A bag item built directly into the bag (the exported nesting call lies outside these tests);
// the outer bag then owns the nested one.
void nest(zaiBAG* outer, int32_t selector, int32_t handle) {
  // Appending directly goes round the selector and handle checks of the exported call, which lets
  // the tests build items that the group check has to refuse.
  zaiPROPERTY item{{'Z', 'A', 'P', 'R'}, selector, ZAI_ITEM_BAG, {}};
  item.value.bag.handle = handle;
  zaiBAG* inner = resolveBag(handle);
  // The item carries the serial of the bag next to its handle. A handle that names no bag gets 0,
  // so such an item can be built as well.
  item.value.bag.serial = inner != nullptr ? inner->serial : 0;
  ASSERT_EQ(appendItem(outer, item), 0);
}

// A new group bag in the handle table, not owned by a ScopedBag.
int32_t newGroupBag() {
  // EXPECT_EQ rather than ASSERT_EQ, because GoogleTest's fatal assertions work only in functions
  // that return void. The caller has to nest the bag, since no ScopedBag will delete it.
  int32_t handle = ZAI_NO_BAG;
  Codes c;
  zaiVXCreateBag(ZAI_OPT_GROUP_BAG, &handle, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  return handle;
}

// Describes a tree of bags of any depth, as inner holds items of the same type.
struct GroupItem {
  int32_t selector;
  int32_t type;  // 1, 2 or 7; 3 nests a new group bag holding `inner`; 0 nests no bag
  std::vector<GroupItem> inner;
};

// Adds the items in list order, so the list position decides which failure the check meets first.
void fill(int32_t handle, const std::vector<GroupItem>& items) {
  zaiBAG* bag = resolveBag(handle);
  for (const GroupItem& item : items) {
    zai::Codes codes;
    switch (item.type) {
      case ZAI_ITEM_INTEGER:
        zaiAddInteger(bag, item.selector, 1, codes);
        break;
      case ZAI_ITEM_STRING:
        zaiAddString(bag, item.selector, ByteView::checked("s", 1), 0, codes);
        break;
      case ZAI_ITEM_INTEGER64:
        zaiAddInteger64(bag, item.selector, 1, codes);
        break;
      case ZAI_ITEM_BAG: {
        int32_t inner = newGroupBag();
        // Fills the inner bag completely before it is nested, going down one level for each nested
        // list.
        fill(inner, item.inner);
        nest(bag, item.selector, inner);
        break;
      }
      default:
        // Handle 3 names no live bag, so this leaves an item whose nested bag cannot be resolved.
        nest(bag, item.selector, 3);
        break;
    }
    EXPECT_TRUE(codes.ok());
  }
}

struct GroupCase {
  const char* name;
  std::vector<GroupItem> items;
  int32_t reason;
};

class GroupSelectorsTest : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupSelectorsTest, EveryItemPassesTheForcedTestOfItsType) {
  const GroupCase& t = GetParam();
  // A group bag does not check ranges when items are added, so fill can store selectors such as 0
  // that only the forced test refuses.
  ScopedBag bag(ZAI_OPT_GROUP_BAG);
  fill(bag, t.items);
  zai::Codes codes;
  zaiCheckGroupSelectors(resolveBag(bag), codes);
  EXPECT_EQ(codes.rc, t.reason);
  EXPECT_EQ(codes.cc, t.reason == 0 ? ZAI_CC_OK : ZAI_CC_FAILED);
}

// NestedInRange goes down two levels, to string 3000 in bag 9000 in bag 8001.
// NestedAtInquirySelector fails because nested bags are tested with addBag set, which rules out
// 4001. In DeepItemOutOfRange the only fault is integer 4001, above 2000, two levels down. The
// last two cases hold the same two faults in opposite order, and the reason changes with the
// order.
INSTANTIATE_TEST_SUITE_P(
    Bags, GroupSelectorsTest,
    ::testing::Values(
        GroupCase{"InRange", {{5, 1, {}}, {2001, 2, {}}, {2000, 7, {}}, {-1, 1, {}}}, 0},
        GroupCase{"IntegerZero", {{5, 1, {}}, {0, 1, {}}}, ZAI_RC_SELECTOR_RANGE},
        GroupCase{"StringAsInteger", {{2001, 1, {}}}, ZAI_RC_SELECTOR_RANGE},
        GroupCase{"IntegerAsString", {{5, 2, {}}}, ZAI_RC_SELECTOR_RANGE},
        GroupCase{"NestedInRange", {{8001, 3, {{1, 1, {}}, {9000, 3, {{3000, 2, {}}}}}}}, 0},
        GroupCase{"NestedAtInquirySelector", {{4001, 3, {}}}, ZAI_RC_SELECTOR_RANGE},
        GroupCase{"DeepItemOutOfRange",
                  {{1, 1, {}}, {8001, 3, {{8002, 3, {{1, 1, {}}, {4001, 1, {}}}}}}},
                  ZAI_RC_SELECTOR_RANGE},
        GroupCase{"NestedHandleNamesNoBag", {{1, 1, {}}, {8001, 0, {}}}, ZAI_RC_BAG_HANDLE},
        // The first failure in slot order decides.
        GroupCase{"FirstFailureDecides", {{8001, 0, {}}, {0, 1, {}}}, ZAI_RC_BAG_HANDLE},
        GroupCase{"RangeBeforeHandle", {{0, 1, {}}, {8001, 0, {}}}, ZAI_RC_SELECTOR_RANGE}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return info.param.name; });

// The bag is its own nested item, so a check that followed nested handles without noting the bags
// already visited would never return.
TEST(GroupSelectorsTest, BagNestedInItselfIsCheckedOnce) {
  ScopedBag bag(ZAI_OPT_GROUP_BAG);
  zaiBAG* record = resolveBag(bag);
  nest(record, 8001, bag);
  zai::Codes codes;
  zaiCheckGroupSelectors(record, codes);
  EXPECT_TRUE(codes.ok());
  // Adds a bad item behind the nested one. The second check must look at the bag afresh and go on
  // past the self reference to find it, so the first run may not leave the bag marked as done.
  fill(bag, {{0, 1, {}}});
  zaiCheckGroupSelectors(record, codes);
  EXPECT_EQ(codes.rc, ZAI_RC_SELECTOR_RANGE);
}

// The item-information call records 0 in its exit records whatever it reports; counting records
// its reason.
TEST(LookupExitRecordTest, ItemInfoRecordsZero) {
  ScopedBag bag;
  int32_t outSelector = kUntouched;
  int32_t itemType = kUntouched;
  int32_t count = kUntouched;
  TraceCapture capture;
  // Two failures at different stages, one in the search and one at the output address, must both
  // be recorded as 0, although the caller receives the real reasons.
  EXPECT_EQ(itemInfo(bag, 99, 0, &outSelector, &itemType), kNotPresent);
  EXPECT_EQ(itemInfo(bag, 99, 0, nullptr, &itemType), failed(ZAI_RC_OUT_SELECTOR_ADDRESS));
  EXPECT_EQ(countItems(3, 1, &count), failed(ZAI_RC_BAG_HANDLE));
  std::vector<int32_t> infoExits;
  std::vector<int32_t> countExits;
  for (const XcsTraceRecord& r : capture.take()) {
    // Exit records of other components are dropped, and the function number then sorts the rest
    // into the two lists.
    if (r.kind != XcsTraceRecord::Kind::kExit || r.component != 25) continue;
    if (r.function == 102) infoExits.push_back(r.reason);
    if (r.function == 107) countExits.push_back(r.reason);
  }
  // One entry for each of the two calls; an empty list would mean that no exit record was written
  // at all.
  EXPECT_EQ(infoExits, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(countExits, (std::vector<int32_t>{ZAI_RC_BAG_HANDLE}));
}

// The parameter lines of the lookup functions, with their kinds (0 only for the count result).
TEST(LookupParameterLinesTest, LinesAndKinds) {
  ScopedBag bag;
  const zaiBAG* record = resolveBag(bag);
  char pointer[32];
  // The text that %p gives differs between platforms, so the expected pointer is formatted here
  // instead of being written out.
  std::snprintf(pointer, sizeof pointer, "%p", static_cast<const void*>(record));
  const std::string p = pointer;
  TraceCapture capture;
  // Slots 3 to 8 hold the remaining system items, hence the count of 6 in the expected lines.
  zaiCountItems(record, 3, ZAI_SEL_ALL_SYSTEM);
  zai::Codes codes;
  int32_t slot = 0;
  // Selector 99 does not exist, and the failure does not matter here: the line is written from the
  // arguments, and an index of 1 adds no line for a uniqueness test.
  zaiFindSelector(record, 2, 99, 1, &slot, codes);
  zaiCheckSelector(record, 7, ZAI_ITEM_BAG, true, false, codes);
  zaiCheckUniqueSelector(record, -5, codes);
  std::vector<std::pair<int32_t, std::string>> lines;
  for (const XcsTraceRecord& r : capture.take()) {
    if (r.kind == XcsTraceRecord::Kind::kParms) lines.emplace_back(r.parmKind, r.text);
  }
  // Lines stand in call order, each with its kind. Only counting adds a second line, for its
  // result, and that one has kind 0. Boolean addBag appears as 1.
  std::vector<std::pair<int32_t, std::string>> expected = {
      {2, "pBag:" + p + ", startIndex:3, selector:-30003"},
      {0, "Count (6)"},
      {2, "pBag:" + p + ", startIndex:2, selector:99, itemIndex:1"},
      {2, "pBag:" + p + ", selector:7, type: 3, addBag: 1"},
      {2, "pBag:" + p + ", selector:-5"},
  };
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace zai::test
