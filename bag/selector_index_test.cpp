// The selector index against a plain walk over the bag's items: after every operation of a long
// random sequence, each lookup and count through the index gives what the walk gives.
#include "bag/selector_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "bag/bag_handles.h"
#include "bag/integers.h"
#include "bag/item_store.h"
#include "bag/removal.h"
#include "bag/selectors.h"
#include "bag/strings.h"
#include "test_support.h"
#include "zai.h"

namespace zai::test {
namespace {

constexpr int32_t kUntouched = -777;

bool inClass(int32_t selector, int32_t itemSelector) {
  switch (selector) {
    case ZAI_SEL_ALL:
      return true;
    case ZAI_SEL_ALL_USER:
      return itemSelector >= 0;
    case ZAI_SEL_ALL_SYSTEM:
      return itemSelector < 0;
    default:
      return itemSelector == selector;
  }
}

bool special(int32_t selector) {
  return selector == ZAI_SEL_ALL || selector == ZAI_SEL_ALL_USER || selector == ZAI_SEL_ALL_SYSTEM;
}

int32_t walkCount(const zaiBAG* bag, int32_t start, int32_t selector) {
  int32_t n = 0;
  for (int32_t slot = start; slot < itemCount(bag); slot++) {
    n += inClass(selector, itemAt(bag, slot)->selector) ? 1 : 0;
  }
  return n;
}

struct Found {
  int32_t reason;
  int32_t slot;
  bool operator==(const Found&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Found& f) {
  return os << "{reason " << f.reason << ", slot " << f.slot << "}";
}

// The search by selector and item index, slot by slot.
Found walkFind(const zaiBAG* bag, int32_t start, int32_t selector, int32_t index) {
  if (index < 0 && (index != ZAI_INDEX_ONLY || special(selector))) {
    return {ZAI_RC_INDEX, kUntouched};
  }
  if (index == ZAI_INDEX_ONLY) {
    int32_t n = walkCount(bag, 0, selector);
    if (n != 1)
      return {n == 0 ? ZAI_RC_SELECTOR_NOT_PRESENT : ZAI_RC_SELECTOR_NOT_UNIQUE, kUntouched};
  }
  if (start >= itemCount(bag)) return {ZAI_RC_SELECTOR_NOT_PRESENT, start};
  int32_t wanted = index == ZAI_INDEX_ONLY ? 1 : index + 1;
  int32_t seen = 0;
  for (int32_t slot = start; slot < itemCount(bag); slot++) {
    if (inClass(selector, itemAt(bag, slot)->selector) && ++seen == wanted) return {0, slot};
  }
  return {seen == 0 ? ZAI_RC_SELECTOR_NOT_PRESENT : ZAI_RC_INDEX_NOT_PRESENT, start};
}

// Selectors the random operations use, besides the system selectors.
const int32_t kUserSelectors[] = {0, 1, 2, 3, 4, 5, 6, 7, 1999, 2001, 2002, 3999};

// Compares every lookup that the bag's selectors, the classes and some absent selectors allow,
// from several start slots and for every item index that can matter.
void expectIndexMatchesWalk(const zaiBAG* bag, const std::string& where) {
  std::vector<int32_t> selectors(std::begin(kUserSelectors), std::end(kUserSelectors));
  for (int32_t s = -1; s >= -10; s--) selectors.push_back(s);
  selectors.insert(selectors.end(), {ZAI_SEL_ALL, ZAI_SEL_ALL_USER, ZAI_SEL_ALL_SYSTEM, 8888});
  int32_t n = itemCount(bag);
  std::vector<int32_t> starts = {0, 1, n / 3, n / 2, n - 2, n - 1, n, n + 1};
  for (int32_t selector : selectors) {
    int32_t total = walkCount(bag, 0, selector);
    if (!special(selector)) {
      zai::Codes codes;
      zaiCheckUniqueSelector(bag, selector, codes);
      int32_t unique = total == 0  ? ZAI_RC_SELECTOR_NOT_PRESENT
                       : total > 1 ? ZAI_RC_SELECTOR_NOT_UNIQUE
                                   : 0;
      ASSERT_EQ(codes.rc, unique) << where << ": unique " << selector;
    }
    for (int32_t start : starts) {
      if (start < 0) continue;
      ASSERT_EQ(zaiCountItems(bag, start, selector), walkCount(bag, start, selector))
          << where << ": count of " << selector << " from " << start;
      for (int32_t index : {-3, -2, -1, 0, 1, 2, total / 2, total - 1, total, total + 1}) {
        zai::Codes codes;
        int32_t slot = kUntouched;
        const zaiPROPERTY* item = zaiFindSelector(bag, start, selector, index, &slot, codes);
        Found expected = walkFind(bag, start, selector, index);
        ASSERT_EQ((Found{codes.rc, slot}), expected)
            << where << ": selector " << selector << ", start " << start << ", index " << index;
        ASSERT_EQ(codes.cc, expected.reason == 0 ? ZAI_CC_OK : ZAI_CC_FAILED);
        if (expected.reason == 0) {
          ASSERT_EQ(item, itemAt(bag, expected.slot)) << where;
        }
      }
    }
  }
}

// One random operation on the bag, through the exported calls or, for system items, the
// internal ones. Failures (another item type, an absent occurrence, a protected item) are part
// of the sequence. While growing, adds take the place of truncating and clearing and are more
// likely, so that the bag comes to need more than its first vector.
void randomOperation(std::mt19937& rng, bool growing, int32_t handle, zaiBAG* bag,
                     std::string* what) {
  auto pick = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
  int32_t selector = kUserSelectors[pick(std::size(kUserSelectors))];
  int32_t occurrences = walkCount(bag, 0, selector);
  int32_t index = pick(occurrences + 2) - 1;  // -1 to one past the last occurrence
  Codes c;
  zai::Codes internal;
  int32_t operation = pick(growing ? 24 : 16);
  if (operation >= 16 || (growing && operation >= 14)) operation %= 3;
  switch (operation) {
    case 0:
    case 1:
    case 2:
      zaiVXAddInteger(handle, selector, pick(1000), &c.cc, &c.rc);
      *what = "add integer " + std::to_string(selector);
      break;
    case 3:
      zaiVXAddInteger64(handle, selector, pick(1000), &c.cc, &c.rc);
      *what = "add 64-bit integer " + std::to_string(selector);
      break;
    case 4:
    case 5:
      zaiVXAddString(handle, selector, -1, "text", &c.cc, &c.rc);
      *what = "add string " + std::to_string(selector);
      break;
    case 6:
      zaiVXSetInteger(handle, selector, ZAI_INDEX_ALL, pick(1000), &c.cc, &c.rc);
      *what = "set all " + std::to_string(selector);
      break;
    case 7:
      zaiVXSetString(handle, selector, index, pick(6), "abcdef", &c.cc, &c.rc);
      *what = "set string " + std::to_string(selector) + " index " + std::to_string(index);
      break;
    case 8:
    case 9:
      zaiVXDeleteItem(handle, selector, index, &c.cc, &c.rc);
      *what = "delete " + std::to_string(selector) + " index " + std::to_string(index);
      break;
    case 10:
      zaiVXDeleteItem(handle, ZAI_SEL_ALL_USER, pick(walkCount(bag, 0, ZAI_SEL_ALL_USER) + 1),
                      &c.cc, &c.rc);
      *what = "delete a user item";
      break;
    case 11:
      zaiVXDeleteItem(handle, selector, ZAI_INDEX_ALL, &c.cc, &c.rc);
      *what = "delete all " + std::to_string(selector);
      break;
    case 12:
      zaiAddInteger(bag, -1 - pick(9), 5, internal);
      *what = "add a system item";
      break;
    case 13:
      zaiDeleteItem(bag, ZAI_SEL_ALL, pick(itemCount(bag) + 1), true, internal);
      *what = "delete any item";
      break;
    case 14:
      zaiVXTruncateBag(handle, pick(walkCount(bag, 0, ZAI_SEL_ALL_USER) + 2), &c.cc, &c.rc);
      *what = "truncate";
      break;
    case 15:
      if (pick(4) == 0) {
        zaiVXClearBag(handle, &c.cc, &c.rc);
        *what = "clear";
      } else {
        zaiSetInteger(bag, ZAI_SEL_CCSID, ZAI_INDEX_ALL, 850, internal);
        *what = "set all of the character-set item";
      }
      break;
  }
}

struct SequenceCase {
  int32_t options;
  uint32_t seed;
  bool faults;  // some operations run with an allocation failing
};

class SelectorIndexTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(SelectorIndexTest, IndexedLookupsMatchAWalkThroughARandomSequence) {
  const SequenceCase& t = GetParam();
  ScopedBag handle(t.options);
  zaiBAG* bag = resolveBag(handle);
  ASSERT_NE(bag, nullptr);
  std::mt19937 rng(t.seed);
  int32_t largest = 0;
  for (int step = 0; step < 1500; step++) {
    std::string what;
    {
      FaultGuard guard;
      if (t.faults && rng() % 4 == 0) {
        xcsTestFailAfter(rng() % 2 ? XcsFault::kMemory : XcsFault::kHeap, 1 + rng() % 4);
      }
      randomOperation(rng, step % 500 < 200, handle, bag, &what);
    }
    largest = std::max(largest, itemCount(bag));
    expectIndexMatchesWalk(bag, "step " + std::to_string(step) + " (" + what + ")");
    if (HasFatalFailure()) return;
  }
  // The sequence reached a bag whose vector had to grow.
  EXPECT_GT(largest, 40);
}

INSTANTIATE_TEST_SUITE_P(Sequences, SelectorIndexTest,
                         ::testing::Values(SequenceCase{ZAI_OPT_NONE, 20240601u, false},
                                           SequenceCase{ZAI_OPT_NONE, 7u, true},
                                           SequenceCase{ZAI_OPT_GROUP_BAG, 99u, false},
                                           SequenceCase{ZAI_OPT_CHECK_SELECTORS, 12345u, true}));

// Between removals only a few selectors are looked up, so that most of them fall behind and
// must catch up later, some after many removals and appends; every answer is the walk's.
TEST(SelectorIndexLazyTest, SelectorsLookedUpLateMatchAWalk) {
  ScopedBag handle;
  zaiBAG* bag = resolveBag(handle);
  std::mt19937 rng(31);
  auto pick = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
  Codes c;
  for (int i = 0; i < 600; i++) {
    zaiVXAddInteger(handle, 1 + pick(30), i, &c.cc, &c.rc);
    ASSERT_EQ(c, kOk);
  }
  auto expectSelector = [&](int32_t selector, const std::string& where) {
    int32_t total = walkCount(bag, 0, selector);
    for (int32_t start : {0, itemCount(bag) / 2}) {
      ASSERT_EQ(zaiCountItems(bag, start, selector), walkCount(bag, start, selector)) << where;
    }
    for (int32_t index = 0; index <= total; index++) {
      zai::Codes codes;
      int32_t slot = kUntouched;
      zaiFindSelector(bag, 0, selector, index, &slot, codes);
      ASSERT_EQ((Found{codes.rc, slot}), walkFind(bag, 0, selector, index))
          << where << ": selector " << selector << " index " << index;
    }
  };
  for (int step = 0; step < 2500; step++) {
    std::string where = "step " + std::to_string(step);
    int32_t selector = 1 + pick(30);
    int32_t operation = pick(10);
    if (operation < 4) {
      int32_t index = pick(20) == 0 ? ZAI_INDEX_ALL : pick(walkCount(bag, 0, selector) + 1);
      zaiVXDeleteItem(handle, selector, index, &c.cc, &c.rc);
    } else if (operation < 6 || itemCount(bag) < 100) {
      zaiVXAddInteger(handle, selector, step, &c.cc, &c.rc);
    } else {
      expectSelector(selector, where);
    }
    if (step % 250 == 0) {
      for (int32_t s = 1; s <= 30; s++) expectSelector(s, where + " (all)");
    }
    if (HasFatalFailure()) return;
  }
}

// Thousands of selectors, most of them once or twice: the table grows between removals, cells of
// selectors gone serve new ones, and between removals many selectors are looked up (more than
// the index renumbers at each removal). Every selector's slots are the walk's.
TEST(SelectorIndexLazyTest, ManySelectorsOfOneOrTwoOccurrencesMatchAWalk) {
  ScopedBag handle;
  zaiBAG* bag = resolveBag(handle);
  std::mt19937 rng(77);
  auto pick = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
  Codes c;
  auto expectAll = [&](const std::string& where) {
    std::map<int32_t, std::vector<int32_t>> walked;
    for (int32_t slot = 0; slot < itemCount(bag); slot++) {
      walked[itemAt(bag, slot)->selector].push_back(slot);
    }
    for (const auto& [selector, slots] : walked) {
      std::span<const int32_t> indexed = slotsOf(bag, selector);
      ASSERT_EQ(std::vector<int32_t>(indexed.begin(), indexed.end()), slots)
          << where << ": selector " << selector;
    }
    ASSERT_EQ(zaiCountItems(bag, 0, ZAI_SEL_ALL_USER), walkCount(bag, 0, ZAI_SEL_ALL_USER));
  };
  for (int32_t step = 0; step < 6000; step++) {
    int32_t selector = pick(step < 3000 ? 4000 : 8000) * 37;
    int32_t operation = pick(10);
    if (operation < 3 && itemCount(bag) > 20) {
      zaiVXDeleteItem(handle, ZAI_SEL_ALL_USER, pick(zaiCountItems(bag, 0, ZAI_SEL_ALL_USER)),
                      &c.cc, &c.rc);
      ASSERT_EQ(c, kOk);
    } else if (operation < 7) {
      zaiVXAddInteger(handle, selector, step, &c.cc, &c.rc);
      ASSERT_EQ(c, kOk);
    } else {
      for (int32_t i = 0; i < 40; i++) {
        int32_t slot = pick(itemCount(bag));
        zai::Codes codes;
        int32_t found = kUntouched;
        zaiFindSelector(bag, 0, itemAt(bag, slot)->selector, 0, &found, codes);
        ASSERT_EQ(codes.rc, 0);
        ASSERT_LE(found, slot);
      }
    }
    if (step % 500 == 0) expectAll("step " + std::to_string(step));
    if (HasFatalFailure()) return;
  }
  expectAll("end");
}

// Deleting from the middle moves every later item down one slot: the occurrences of each
// selector behind the gap must follow, and those in front must not move.
TEST(SelectorIndexMiddleTest, DeletesInTheMiddleRenumberLaterSlots) {
  ScopedBag handle;
  zaiBAG* bag = resolveBag(handle);
  Codes c;
  for (int32_t s : {1, 2, 1, 3, 2, 1, 3, 3, 2, 1}) {
    zaiVXAddInteger(handle, s, s, &c.cc, &c.rc);
    ASSERT_EQ(c, kOk);
  }
  expectIndexMatchesWalk(bag, "filled");
  for (auto [selector, index] : {std::pair{2, 1}, {1, 0}, {3, 2}, {1, 2}, {2, 0}, {3, 0}}) {
    zaiVXDeleteItem(handle, selector, index, &c.cc, &c.rc);
    ASSERT_EQ(c, kOk) << selector << " " << index;
    expectIndexMatchesWalk(
        bag, "deleted " + std::to_string(selector) + " index " + std::to_string(index));
  }
  // 1, 1, 3, 2 remain, after the system items.
  EXPECT_EQ(zaiCountItems(bag, 0, ZAI_SEL_ALL_USER), 4);
  int32_t values[4];
  for (int32_t i = 0; i < 4; i++) {
    zaiVXInquireInteger(handle, ZAI_SEL_ALL_USER, i, &values[i], &c.cc, &c.rc);
    EXPECT_EQ(c, kOk);
  }
  EXPECT_EQ(std::vector<int32_t>(values, values + 4), (std::vector<int32_t>{1, 1, 3, 2}));
}

// A bag of many items: the first user item and the last stay reachable by class and by
// selector after truncation and clearing.
TEST(SelectorIndexLargeTest, TruncateAndClearKeepTheIndexInStep) {
  ScopedBag handle;
  zaiBAG* bag = resolveBag(handle);
  Codes c;
  for (int32_t i = 0; i < 500; i++) {
    zaiVXAddInteger(handle, i % 7, i, &c.cc, &c.rc);
    ASSERT_EQ(c, kOk);
  }
  zaiVXTruncateBag(handle, 123, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  expectIndexMatchesWalk(bag, "truncated to 123");
  int32_t last = kUntouched;
  zaiVXInquireInteger(handle, ZAI_SEL_ALL_USER, 122, &last, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  EXPECT_EQ(last, 122);
  zaiVXClearBag(handle, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  expectIndexMatchesWalk(bag, "cleared");
  EXPECT_EQ(itemCount(bag), 9);
}

// Every selector with a list of its own, wherever its cell lies in the table (the clear looks at
// the cells eight at a time), gives its list back; the emptied index takes a refill. Under the
// leak checker a list kept would show.
TEST(SelectorIndexClearTest, ClearFreesEveryListAndTakesARefill) {
  SelectorIndex* index = SelectorIndex::create();
  ASSERT_NE(index, nullptr);
  for (int32_t round = 0; round < 3; round++) {
    int32_t slot = 0;
    for (int32_t selector = 0; selector < 61; selector++) {
      int32_t occurrences = selector % 3 == round % 3 ? 3 : 1;
      for (int32_t k = 0; k < occurrences; k++) {
        ASSERT_TRUE(index->reserve(selector));
        index->append(selector, slot++);
      }
    }
    EXPECT_EQ(index->slotsOf(round % 3).size(), 3u);
    EXPECT_EQ(index->slotsOf(ZAI_SEL_ALL_USER).size(), static_cast<size_t>(slot));
    index->clear();
    for (int32_t selector = 0; selector < 61; selector++) {
      EXPECT_TRUE(index->slotsOf(selector).empty()) << "selector " << selector;
    }
    EXPECT_TRUE(index->slotsOf(ZAI_SEL_ALL_USER).empty());
  }
  SelectorIndex::destroy(index);
}

// A list of slots holds two inline and moves them to a block for a third. In each fixture that
// move is the only allocation the add makes: when it fails, the add fails and the bag and its
// index stay as they were; when it succeeds, the lookups see all three.
struct MoveCase {
  const char* name;
  int32_t options;
  std::vector<int32_t> users;  // the selectors of the items added next, in order
  int32_t selector;            // of the added item
  int32_t fillers = kSmallIndexItems;  // items of other selectors added first
};

class SelectorIndexMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(SelectorIndexMoveTest, FailedMoveToABlockLeavesTheIndexAsItWas) {
  const MoveCase& t = GetParam();
  auto make = [&] {
    auto bag = std::make_unique<ScopedBag>(t.options);
    Codes c;
    // Enough other items first that the bag has outgrown its own lists.
    for (int32_t s = 1; s <= t.fillers; s++) {
      zaiVXAddInteger(*bag, 1000 + s, s, &c.cc, &c.rc);
      EXPECT_EQ(c, kOk);
    }
    for (int32_t s : t.users) {
      zai::Codes internal;
      zaiAddInteger(resolveBag(*bag), s, s, internal);
      EXPECT_EQ((Codes{internal.cc, internal.rc}), kOk);
    }
    return bag;
  };
  auto add = [&](ScopedBag& bag) {
    zai::Codes internal;
    zaiAddInteger(resolveBag(bag), t.selector, 70, internal);
    return Codes{internal.cc, internal.rc};
  };
  std::vector<std::string> before = dumpBag(*make());
  for (bool sticky : {false, true}) {
    int failures = sweepAllocations(XcsFault::kMemory, sticky, make, add,
                                    [&](ScopedBag& bag, int n, Codes codes) {
                                      EXPECT_EQ(codes, failed(ZAI_RC_NO_STORAGE)) << n;
                                      EXPECT_EQ(dumpBag(bag), before) << n;
                                      expectIndexMatchesWalk(resolveBag(bag), "failed add");
                                    });
    EXPECT_GT(failures, 0);
  }
  std::unique_ptr<ScopedBag> bag = make();
  ASSERT_EQ(add(*bag), kOk);
  expectIndexMatchesWalk(resolveBag(*bag), "added");
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SelectorIndexMoveTest,
    ::testing::Values(MoveCase{"OfASelector", ZAI_OPT_NONE, {3, 4, 3}, 3},
                      MoveCase{"OfASystemSelector", ZAI_OPT_GROUP_BAG, {ZAI_SEL_CCSID},
                               ZAI_SEL_CCSID},
                      // The bag's own lists are full: the add builds the selector index.
                      MoveCase{"IntoTheIndex", ZAI_OPT_NONE, {3, 4, 3}, 3, kSmallIndexItems - 12}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zai::test
