// Making and deleting bags: creation options and their system items, the checks of the handle
// address, system bags, growth of the item vector, and deletion of nested bags.
#include "bag/bag_life.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bag/bag_handles.h"
#include "bag/integers.h"
#include "bag/item_store.h"
#include "test_support.h"

namespace zai {
namespace {

using test::Codes;
using test::failed;
using test::kOk;
using test::liveHandles;
using test::ScopedBag;
using Items = std::vector<std::pair<int32_t, int32_t>>;  // selector, value of integer items

// Drives the exported create and delete calls and the store functions beneath them, then compares
// the bag records with expected item lists. An ordinary new bag holds nine system items in slots 0
// to 8, so the first item a test appends lands in slot 9; a group bag holds two. Several tests
// count live handles before and after, so that a bag left behind shows as a difference. Nested
// items are built directly by nest, which lets the tests form stale references and cycles.
Items itemsOf(const zaiBAG* bag) {
  Items items;
  for (int32_t i = 0; i < itemCount(bag); i++) {
    const zaiPROPERTY* item = itemAt(bag, i);
    EXPECT_EQ(std::string(item->eyeCatcher, 4), "ZAPR");
    EXPECT_EQ(item->itemType, ZAI_ITEM_INTEGER) << "slot " << i;
    items.emplace_back(item->selector, item->value.integer);
  }
  return items;
}

// The order is that in which zaiAddDefaultSystemItems appends. Only the options and type values
// vary; a group bag stops after the first two items, so this list does not fit it.
Items systemItems(int32_t options, int32_t type) {
  return {{-8, options}, {-1, 0}, {-2, type}, {-9, 1}, {-3, 0},
          {-4, 1},       {-5, 1}, {-6, 0},    {-7, 0}};
}

int32_t createBag(int32_t options) {
  // A creation that fails is reported but does not stop the test, which then goes on with whatever
  // value is left here.
  int32_t handle = -99;
  Codes c;
  zaiVXCreateBag(options, &handle, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk) << "options " << options;
  return handle;
}

// Returns the codes unchecked, since refusals are tested through it as well. The handle goes by
// address because a successful call rewrites it.
Codes deleteBag(int32_t* handle) {
  Codes c;
  zaiVXDeleteBag(handle, &c.cc, &c.rc);
  return c;
}

// Appends to parent an item of type 3 holding the bag that handle names, as a nested bag.
void nest(int32_t parent, int32_t handle, int32_t selector = 8001) {
  zaiBAG* outer = resolveBag(parent);
  zaiBAG* inner = resolveBag(handle);
  // A failed assertion here leaves only this helper; the calling test continues.
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(inner, nullptr);
  zaiPROPERTY item{{'Z', 'A', 'P', 'R'}, selector, ZAI_ITEM_BAG, {}};
  item.value.bag.handle = handle;
  // Deletion finds the nested bag only if this serial matches the record's; without it the bag
  // would be passed over and stay alive.
  item.value.bag.serial = inner->serial;
  ASSERT_EQ(appendItem(outer, item), 0);
}

// ---- Creation options ------------------------------------------------------------------------

struct OptionsCase {
  int32_t options;
  int32_t optionsItem;  // the value of item -8
  int32_t type;         // the value of item -2; 0 for a group bag, which has no such item
  int32_t admin, command, group, reorder, listForm, checkSelectors;
};

class CreateOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(CreateOptionsTest, GivesFlagsAndSystemItems) {
  const OptionsCase& o = GetParam();
  // Taken before the bag is made, so the comparison holds however many handles are already in use.
  const int32_t live = liveHandles();
  ScopedBag bag(o.options);
  const zaiBAG* rec = resolveBag(bag);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(liveHandles(), live + 1);
  EXPECT_EQ(std::string(rec->eyeCatcher, 4), "ZABG");
  EXPECT_EQ(rec->systemBag, 0);
  EXPECT_EQ(rec->adminBag, o.admin);
  EXPECT_EQ(rec->commandBag, o.command);
  EXPECT_EQ(rec->groupBag, o.group);
  EXPECT_EQ(rec->reorder, o.reorder);
  EXPECT_EQ(rec->listForm, o.listForm);
  EXPECT_EQ(rec->checkSelectors, o.checkSelectors);
  EXPECT_EQ(rec->items->capacity, 40);
  // A group bag has no type item, so the type column of its cases is not used.
  if (o.group) {
    EXPECT_EQ(itemsOf(rec), (Items{{-8, o.optionsItem}, {-1, 0}}));
  } else {
    EXPECT_EQ(itemsOf(rec), systemItems(o.optionsItem, o.type));
  }
  // The selector check shows in the calls: 9001 is outside every item type's range.
  Codes c;
  // Done after the item comparison, because on a bag that does not check selectors this call
  // succeeds and appends a tenth item.
  zaiVXAddInteger(bag, 9001, 1, &c.cc, &c.rc);
  EXPECT_EQ(c, o.checkSelectors ? failed(ZAI_RC_SELECTOR_RANGE) : kOk);
}

// The second column shows the flags the bag ended up with, not the options asked for. Option 1
// (admin) forces list form, reorder and selector checks, so item -8 reads 1 + 2 + 4 + 8 = 15.
// Option 72 is group 64 plus check 8: the check is dropped while list form and reorder are forced,
// giving 64 + 2 + 4 = 70. A command bag gets only what was asked, so 30 stays 30.
INSTANTIATE_TEST_SUITE_P(
    Options, CreateOptionsTest,
    ::testing::Values(
        //          options, -8, -2, adm, cmd, grp, reo, lst, chk
        OptionsCase{0, 0, 8, 0, 0, 0, 0, 0, 0}, OptionsCase{1, 15, 1, 1, 0, 0, 1, 1, 1},
        OptionsCase{2, 2, 8, 0, 0, 0, 0, 1, 0}, OptionsCase{4, 4, 8, 0, 0, 0, 1, 0, 0},
        OptionsCase{6, 6, 8, 0, 0, 0, 1, 1, 0}, OptionsCase{8, 8, 8, 0, 0, 0, 0, 0, 1},
        OptionsCase{9, 15, 1, 1, 0, 0, 1, 1, 1}, OptionsCase{16, 16, 1, 0, 1, 0, 0, 0, 0},
        OptionsCase{64, 70, 0, 0, 0, 1, 1, 1, 0}, OptionsCase{72, 70, 0, 0, 0, 1, 1, 1, 0},
        OptionsCase{7, 15, 1, 1, 0, 0, 1, 1, 1}, OptionsCase{15, 15, 1, 1, 0, 0, 1, 1, 1},
        OptionsCase{30, 30, 1, 0, 1, 0, 1, 1, 1}, OptionsCase{24, 24, 1, 0, 1, 0, 0, 0, 1},
        OptionsCase{78, 70, 0, 0, 0, 1, 1, 1, 0}),
    [](const ::testing::TestParamInfo<OptionsCase>& info) {
      // Test names may hold only letters, digits and underscores; this works because no value in
      // the list is negative.
      return "Options" + std::to_string(info.param.options);
    });

class RefusedOptionsTest : public ::testing::TestWithParam<int32_t> {};

TEST_P(RefusedOptionsTest, FailWith2046AndNoBag) {
  const int32_t live = liveHandles();
  // A recognisable value, to show that a refused call leaves the output alone.
  int32_t handle = 12345;
  Codes c;
  zaiVXCreateBag(GetParam(), &handle, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_OPTIONS));
  EXPECT_EQ(handle, 12345);
  EXPECT_EQ(liveHandles(), live);
}

// 17, 65 and 80 each pair two of admin (1), command (16) and group (64), and 81 has all three. The
// others carry a bit outside the accepted set: 40, for instance, is the valid 8 plus 32.
INSTANTIATE_TEST_SUITE_P(Options, RefusedOptionsTest,
                         ::testing::Values(32, 128, 17, 65, 80, 81, 33, 96, 40, 256, -1,
                                           INT32_MIN, 0x10000));

// ---- The handle address ----------------------------------------------------------------------

TEST(CreateBagTest, HandleAddressCheckedBeforeTheOptions) {
  Codes c;
  // Both arguments are wrong, so the reason returned tells which check came first.
  zaiVXCreateBag(ZAI_OPT_SYSTEM_BAG, nullptr, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_BAG_HANDLE));
}

// How a page is made unusable for the handle: never written, no bag made.
class UnusableHandlePageTest : public ::testing::TestWithParam<int> {};

TEST_P(UnusableHandlePageTest, CreateFailsWith2320AndWritesNothing) {
  const int32_t live = liveHandles();
  test::Pages pages(2);
  auto* handle = reinterpret_cast<int32_t*>(pages.page(1));
  *handle = 4321;
  // Protection values are not negative, which leaves -1 free to select unmapping.
  if (GetParam() < 0) {
    pages.unmap(1);
  } else {
    pages.protect(1, GetParam());
  }
  Codes c;
  zaiVXCreateBag(ZAI_OPT_NONE, handle, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_BAG_HANDLE));
  EXPECT_EQ(liveHandles(), live);
  // The last 2 bytes of the first page and the first 2 of the refused one.
  zaiVXCreateBag(ZAI_OPT_NONE, reinterpret_cast<int32_t*>(pages.end(0) - 2), &c.cc, &c.rc);
  // The four bytes straddle both pages, so testing the first address alone would have let this
  // through.
  EXPECT_EQ(c, failed(ZAI_RC_BAG_HANDLE));
  EXPECT_EQ(liveHandles(), live);
  // Reading the value back would fault on a page that is unmapped or has no access.
  if (GetParam() == PROT_READ) {
    EXPECT_EQ(*handle, 4321);
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, UnusableHandlePageTest,
                         ::testing::Values(PROT_READ, PROT_NONE, -1 /* unmapped */));

TEST(DeleteBagTest, HandleBecomesMinusOneAndASecondDeleteFails) {
  const int32_t live = liveHandles();
  int32_t handle = createBag(ZAI_OPT_NONE);
  const int32_t created = handle;
  EXPECT_EQ(deleteBag(&handle), kOk);
  EXPECT_EQ(handle, ZAI_DELETED_BAG);
  EXPECT_EQ(resolveBag(created), nullptr);
  EXPECT_EQ(liveHandles(), live);
  // This passes the -1 that the first deletion left in the variable.
  EXPECT_EQ(deleteBag(&handle), failed(ZAI_RC_BAG_HANDLE));
  EXPECT_EQ(handle, ZAI_DELETED_BAG);
  int32_t again = created;  // the old value, while its slot is not reused
  EXPECT_EQ(deleteBag(&again), failed(ZAI_RC_BAG_HANDLE));
  // A refused deletion does not write the handle, so the old value remains.
  EXPECT_EQ(again, created);
}

TEST(DeleteBagTest, HandlesThatNameNoBagAreRefused) {
  ScopedBag bag;
  const int32_t beyond = 2 * processHandleTable()->count.load();
  // INT32_MAX - 1 is even, so it has to be refused for its size and not for being odd.
  for (int32_t value : {3, 1, 0, -1, -2, -4, beyond, beyond + 2, INT32_MAX - 1, INT32_MIN}) {
    int32_t handle = value;
    EXPECT_EQ(deleteBag(&handle), failed(ZAI_RC_BAG_HANDLE)) << value;
    EXPECT_EQ(handle, value);
  }
  EXPECT_NE(resolveBag(bag), nullptr);
}

TEST(DeleteBagTest, UnusableHandleAddressIsRefusedAndTheBagLives) {
  Codes c;
  zaiVXDeleteBag(nullptr, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_BAG_HANDLE));

  ScopedBag bag;
  test::Pages pages(1);
  auto* handle = reinterpret_cast<int32_t*>(pages.page(0));
  *handle = bag.handle();
  // The handle could still be loaded from this page; the refusal comes from the write access that
  // the call demands before it looks the handle up.
  pages.protect(0, PROT_READ);  // readable but not changeable
  EXPECT_EQ(deleteBag(handle), failed(ZAI_RC_BAG_HANDLE));
  EXPECT_EQ(*handle, bag.handle());
  EXPECT_NE(resolveBag(bag), nullptr);
}

TEST(DeleteBagTest, SystemBagIsNotDeletedByItsHandle) {
  for (int32_t options : {ZAI_OPT_SYSTEM_BAG, ZAI_OPT_SYSTEM_BAG | ZAI_OPT_CHECK_SELECTORS}) {
    // The exported create call refuses the system option, so these bags come from a test helper.
    test::ScopedSystemBag system(options);
    const zaiBAG* rec = resolveBag(system);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->systemBag, 1);
    EXPECT_EQ(itemsOf(rec), systemItems(options, 8));
    int32_t handle = system.handle();
    EXPECT_EQ(deleteBag(&handle), failed(ZAI_RC_SYSTEM_BAG_DELETE));
    EXPECT_EQ(handle, system.handle());
    // Comparing the pointer shows that the same record is still there, not merely some bag at that
    // handle.
    EXPECT_EQ(resolveBag(system), rec);
  }
}

// ---- Items -----------------------------------------------------------------------------------

TEST(BagItemsTest, FortyFirstItemGrowsTheVectorKeepingOrder) {
  ScopedBag bag;
  zaiBAG* rec = resolveBag(bag);
  ASSERT_NE(rec, nullptr);
  Items expected = systemItems(0, 8);
  auto add = [&](int32_t n) {
    for (int32_t i = 0; i < n; i++) {
      // Starts at 109, after nine system items, and rises by one per item. With the negated
      // selector as value, an item that is lost, doubled or moved while the vector grows shows up
      // in the comparison.
      const int32_t selector = 100 + static_cast<int32_t>(expected.size());
      zai::Codes codes;
      zaiAddInteger(rec, selector, -selector, codes);
      ASSERT_TRUE(codes.ok()) << codes.rc;
      expected.emplace_back(selector, -selector);
    }
  };
  // 9 + 31 = 40 fills the first capacity exactly, which must not grow it yet.
  add(31);
  EXPECT_EQ(itemCount(rec), 40);
  EXPECT_EQ(rec->items->capacity, 40);
  // Item 41 doubles the capacity to 80.
  add(1);
  EXPECT_EQ(rec->items->capacity, 80);
  EXPECT_EQ(itemsOf(rec), expected);
  // 41 + 40 = 81 items, one more than 80, so the vector doubles once more.
  add(40);
  EXPECT_EQ(rec->items->capacity, 160);
  EXPECT_EQ(itemsOf(rec), expected);
}

TEST(BagItemsTest, FreeItemRefusesSlotsOutsideTheBag) {
  ScopedBag bag;
  zaiBAG* rec = resolveBag(bag);
  // 9 is the first slot past the nine items, the closest value that must fail.
  for (int32_t slot : {-1, 9, 10, INT32_MIN, INT32_MAX}) {
    zai::Codes codes;
    zaiFreeItem(rec, slot, codes);
    EXPECT_EQ(codes.cc, ZAI_CC_FAILED) << slot;
    EXPECT_EQ(codes.rc, ZAI_RC_INDEX_NOT_PRESENT) << slot;
    EXPECT_EQ(itemsOf(rec), systemItems(0, 8));
  }
}

TEST(BagItemsTest, FreeItemReleasesByteCopiesAndKeepsTheRest) {
  ScopedBag bag;
  zaiBAG* rec = resolveBag(bag);
  for (int32_t type : {ZAI_ITEM_STRING, ZAI_ITEM_BYTE_STRING, ZAI_ITEM_STRING_FILTER,
                       ZAI_ITEM_BYTE_STRING_FILTER}) {
    zaiPROPERTY item{{'Z', 'A', 'P', 'R'}, 3000, type, {}};
    // The item must own a heap copy, because zaiFreeItem releases the data of any byte item whose
    // length is above 0.
    item.value.bytes.data = copyBytes(ByteView::checked("payload", 7));
    item.value.bytes.length = 7;
    ASSERT_EQ(appendItem(rec, item), 0);
    zai::Codes codes;
    // Slot 9 is right in each round, since the previous round's free brought the bag back to nine
    // items.
    zaiFreeItem(rec, 9, codes);  // ASan finds the copy if it is not released
    EXPECT_TRUE(codes.ok());
  }
  EXPECT_EQ(itemsOf(rec), systemItems(0, 8));
  zai::Codes codes;
  // Slot 0 holds the bag-options item: zaiFreeItem does not spare system items, and the items
  // behind it move down one slot.
  zaiFreeItem(rec, 0, codes);
  EXPECT_TRUE(codes.ok());
  Items rest = systemItems(0, 8);
  rest.erase(rest.begin());
  EXPECT_EQ(itemsOf(rec), rest);
}

TEST(BagItemsTest, SystemItemsStopAtTheFirstFailureKeepingThoseAdded) {
  ScopedBag bag;
  zaiBAG* rec = resolveBag(bag);
  const Items all = systemItems(0, 8);
  bool succeeded = false;
  // Each round makes a later allocation fail, until n lies beyond the last one needed and the call
  // succeeds. The limit of 100 only keeps the loop finite.
  for (int n = 1; n <= 100 && !succeeded; n++) {
    zai::Codes codes;
    while (itemCount(rec) > 0) zaiFreeItem(rec, itemCount(rec) - 1, codes);
    {
      // The inner block ends the guard's life before the results are read.
      test::FaultGuard faults;
      xcsTestFailAfter(XcsFault::kMemory, n);
      zaiAddDefaultSystemItems(rec, codes);
    }
    Items got = itemsOf(rec);
    ASSERT_LE(got.size(), all.size());
    // Whatever was added before the failure must be an unbroken run from the start of the full
    // list.
    EXPECT_EQ(got, Items(all.begin(), all.begin() + static_cast<long>(got.size())));
    if (codes.ok()) {
      EXPECT_EQ(got, all);
      succeeded = true;
    } else {
      EXPECT_EQ(codes.rc, ZAI_RC_NO_STORAGE) << "allocation " << n;
      // A failure reported with all nine items present would be a contradiction.
      EXPECT_LT(got.size(), all.size());
    }
  }
  // Without this, a loop that ran to its limit and never succeeded would pass.
  EXPECT_TRUE(succeeded);
}

TEST(BagItemsTest, CreateWritesItsParameterLines) {
  test::TraceCapture capture;
  int32_t handle = createBag(ZAI_OPT_REORDER | ZAI_OPT_LIST_FORM);
  // The address has to be fetched while the bag lives; after the deletion the handle resolves to
  // null.
  zaiBAG* rec = resolveBag(handle);
  EXPECT_EQ(deleteBag(&handle), kOk);
  char record[40];
  std::snprintf(record, sizeof record, "%p", static_cast<void*>(rec));
  std::vector<std::string> lines;
  for (const XcsTraceRecord& r : capture.take()) {
    if (r.kind != XcsTraceRecord::Kind::kParms || r.component != 25) continue;
    if (r.function == 152 || r.function == 153) lines.push_back(r.text);
  }
  // 6 is reorder 4 plus list form 2. The trailing space belongs to the trace format, and the
  // address is the same in both later lines because deletion traces it before tearing the bag
  // down.
  EXPECT_EQ(lines, (std::vector<std::string>{"options:6 ", std::string("pBag:") + record,
                                             std::string("*ppBag:") + record}));
}

// ---- Nested bags -----------------------------------------------------------------------------

TEST(NestedBagTest, DeletingABagDeletesTheBagsNestedInIt) {
  const int32_t live = liveHandles();
  int32_t parent = createBag(ZAI_OPT_NONE);
  int32_t child = createBag(ZAI_OPT_GROUP_BAG);
  int32_t grandchild = createBag(ZAI_OPT_GROUP_BAG);
  int32_t sibling = createBag(ZAI_OPT_GROUP_BAG);
  nest(child, grandchild);
  nest(parent, child);
  nest(parent, sibling, 8002);
  EXPECT_EQ(liveHandles(), live + 4);
  // Items are freed from the last slot, so sibling goes first, then child. Freeing child's item
  // finds a deletion loop already running and only queues grandchild, which that loop deletes
  // next.
  EXPECT_EQ(deleteBag(&parent), kOk);
  EXPECT_EQ(parent, ZAI_DELETED_BAG);
  for (int32_t gone : {child, grandchild, sibling}) {
    int32_t count = -1;
    Codes c;
    zaiVXCountItems(gone, ZAI_SEL_ALL, &count, &c.cc, &c.rc);
    EXPECT_EQ(c, failed(ZAI_RC_BAG_HANDLE)) << gone;
    EXPECT_EQ(resolveBag(gone), nullptr);
  }
  EXPECT_EQ(liveHandles(), live);
}

TEST(NestedBagTest, LaterBagAtTheNestedHandleIsNotDeleted) {
  ScopedBag parent;
  int32_t child = createBag(ZAI_OPT_GROUP_BAG);
  const int32_t nestedHandle = child;
  nest(parent, child);
  // Deleting the child on its own leaves the parent's item behind, with a handle and serial that
  // no longer match a live bag.
  EXPECT_EQ(deleteBag(&child), kOk);
  // New bags take the lowest free slots: one of them gets the nested item's handle.
  std::vector<int32_t> made;
  int32_t impostor = ZAI_NO_BAG;
  // The cap ends the search if the slot is not handed out again; the assertion after the loop then
  // fails.
  while (impostor == ZAI_NO_BAG && made.size() < 600) {
    made.push_back(createBag(ZAI_OPT_GROUP_BAG));
    if (made.back() == nestedHandle) impostor = made.back();
  }
  ASSERT_EQ(impostor, nestedHandle);
  int32_t parentHandle = parent.handle();
  // This frees the stale item. Its handle now resolves to the later bag, but the serials differ,
  // so that bag is left alone.
  EXPECT_EQ(deleteBag(&parentHandle), kOk);
  *parent.address() = parentHandle;
  ASSERT_NE(resolveBag(impostor), nullptr);
  int32_t count = -1;
  Codes c;
  zaiVXCountItems(impostor, ZAI_SEL_ALL, &count, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  // The two system items of a group bag.
  EXPECT_EQ(count, 2);
  for (int32_t& h : made) EXPECT_EQ(deleteBag(&h), kOk);
}

TEST(NestedBagTest, NestedHandleThatNamesNoBagIsPassedOver) {
  const int32_t live = liveHandles();
  int32_t parent = createBag(ZAI_OPT_NONE);
  int32_t child = createBag(ZAI_OPT_GROUP_BAG);
  nest(parent, child);
  EXPECT_EQ(deleteBag(&child), kOk);  // the item now names a deleted bag
  int32_t other = createBag(ZAI_OPT_GROUP_BAG);
  nest(parent, other);
  // child's item sits in slot 9 and other's in slot 10.
  itemAt(resolveBag(parent), 10)->value.bag.handle = 3;  // and this one a handle that is no bag's
  EXPECT_EQ(deleteBag(&parent), kOk);
  // Its item no longer names it, so deleting the parent cannot reach it and the test has to delete
  // it itself.
  EXPECT_NE(resolveBag(other), nullptr);
  EXPECT_EQ(deleteBag(&other), kOk);
  EXPECT_EQ(liveHandles(), live);
}

TEST(NestedBagTest, FreeingANestedItemDeletesItsBag) {
  ScopedBag parent;
  int32_t child = createBag(ZAI_OPT_GROUP_BAG);
  nest(parent, child);
  zai::Codes codes;
  zaiFreeItem(resolveBag(parent), 9, codes);
  EXPECT_TRUE(codes.ok());
  EXPECT_EQ(resolveBag(child), nullptr);
  // itemsOf accepts integer items only, so this also proves that the nested item is gone.
  EXPECT_EQ(itemsOf(resolveBag(parent)), systemItems(0, 8));
}

TEST(NestedBagTest, BagThatHoldsItselfIsFreedOnce) {
  const int32_t live = liveHandles();
  int32_t a = createBag(ZAI_OPT_GROUP_BAG);
  int32_t b = createBag(ZAI_OPT_GROUP_BAG);
  nest(a, b);
  nest(b, a);
  nest(a, a, 8002);
  // The bag a leaves the handle table before its items are freed, so its reference to itself
  // resolves to null. Next b is deleted, and its item queues a again, which also resolves to null
  // and ends the cycle.
  EXPECT_EQ(deleteBag(&a), kOk);
  EXPECT_EQ(resolveBag(b), nullptr);
  EXPECT_EQ(liveHandles(), live);
}

}  // namespace
}  // namespace zai
