// Nested bags: which bags nest into which, the order of zaiVXAddBag's checks, the group-selector
// check, ownership (the parent's deletion, reused handles, double nesting), cycles, very deep
// chains, the inquire, the trace, and memory failures.
#include "bag/nesting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bag/bag_handles.h"
#include "bag/bag_read.h"
#include "bag/selectors.h"
#include "test_support.h"
#include "zai.h"

namespace zai::test {
namespace {

// Goes through the exported call, so every check of zaiVXAddBag runs first. The internal zaiAddBag
// makes none of them.
Codes addBag(int32_t bag, int32_t selector, int32_t nested) {
  Codes c;
  zaiVXAddBag(bag, selector, nested, &c.cc, &c.rc);
  return c;
}
Codes inquireBag(int32_t bag, int32_t selector, int32_t index, int32_t* nested) {
  Codes c;
  zaiVXInquireBag(bag, selector, index, nested, &c.cc, &c.rc);
  return c;
}
Codes addInteger(int32_t bag, int32_t selector, int32_t value) {
  Codes c;
  zaiVXAddInteger(bag, selector, value, &c.cc, &c.rc);
  return c;
}
// Takes the handle's address because the exported call does. A test that needs the old number
// afterwards must copy it first.
Codes deleteBag(int32_t* handle) {
  Codes c;
  zaiVXDeleteBag(handle, &c.cc, &c.rc);
  return c;
}
// A handle counts as live when it resolves to a bag, so this is also true when the number has
// since been given to a different bag.
bool live(int32_t handle) { return resolveBag(handle) != nullptr; }

// A group bag handed over to a parent: the parent deletes it, so it is not deleted here.
int32_t newGroup() {
  // The group is made without selector checking, so tests can put items into it that a checking
  // receiver must refuse. A test that never nests the handle has to delete it itself.
  int32_t handle = ZAI_NO_BAG;
  Codes c;
  zaiVXCreateBag(ZAI_OPT_GROUP_BAG, &handle, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  return handle;
}

// Tries each kind of receiver with one group bag, which only user and group bags take, and one
// user bag, which none takes.
TEST(NestingTest, GroupBagsNestIntoUserAndGroupBagsOnly) {
  struct {
    const char* name;
    int32_t options;
    Codes codes;
  } receivers[] = {
      {"user", ZAI_OPT_NONE, kOk},
      {"user, checks selectors", ZAI_OPT_CHECK_SELECTORS, kOk},
      {"group", ZAI_OPT_GROUP_BAG, kOk},
      {"administration", ZAI_OPT_ADMIN_BAG, failed(ZAI_RC_BAG_KIND)},
      {"command", ZAI_OPT_COMMAND_BAG, failed(ZAI_RC_BAG_KIND)},
  };
  for (const auto& r : receivers) {
    ScopedBag receiver(r.options);
    ScopedBag group(ZAI_OPT_GROUP_BAG);
    EXPECT_EQ(addBag(receiver, 8001, group), r.codes) << r.name;
    // A bag that is not a group bag is refused by every receiver.
    ScopedBag user;
    // For the three accepting receivers the code comes from the nested bag's kind. For the
    // administration and command bags the receiver's own kind fails first, with the same code.
    EXPECT_EQ(addBag(receiver, 8001, user), failed(ZAI_RC_BAG_KIND)) << r.name;
    if (r.codes == kOk) *group.address() = ZAI_NO_BAG;  // the receiver owns it now
  }
  // A system bag is refused as a receiver too. It stands outside the table because it is made by
  // its own fixture rather than from an options value.
  ScopedSystemBag system;
  ScopedBag group(ZAI_OPT_GROUP_BAG);
  EXPECT_EQ(addBag(system, 8001, group), failed(ZAI_RC_BAG_KIND));
}

// Most rows break more than one rule at once, so the code returned shows which check ran first.
// With selector -1, for instance, a wrong nested bag must still be reported ahead of the selector
// range.
TEST(NestingTest, ChecksInOrder) {
  ScopedBag checking(ZAI_OPT_CHECK_SELECTORS);
  ScopedBag admin(ZAI_OPT_ADMIN_BAG);
  ScopedBag user;
  ScopedBag group(ZAI_OPT_GROUP_BAG);
  int32_t deleted = newGroup();
  // The deletion works on a copy, so that deleted keeps the number of a bag that no longer exists
  // for the table below.
  int32_t gone = deleted;
  ASSERT_EQ(deleteBag(&gone), kOk);
  struct {
    const char* name;
    int32_t bag;
    int32_t selector;
    int32_t nested;
    Codes codes;
  } cases[] = {
      {"same handle before bad handle", 3, -1, 3, failed(ZAI_RC_BAG_HANDLE)},
      {"same handle", group, 8001, group, failed(ZAI_RC_BAG_HANDLE)},
      {"bad receiver before bad nested", ZAI_NO_BAG, -1, 5, failed(ZAI_RC_BAG_HANDLE)},
      {"administration receiver before bad nested", admin, -1, ZAI_NO_BAG,
       failed(ZAI_RC_BAG_KIND)},
      {"nested -2", checking, -1, ZAI_NO_BAG, failed(ZAI_RC_ITEM_VALUE)},
      {"nested deleted", checking, -1, deleted, failed(ZAI_RC_ITEM_VALUE)},
      {"nested never made", checking, -1, 4000, failed(ZAI_RC_ITEM_VALUE)},
      {"nested not a group, before selector", checking, -1, user, failed(ZAI_RC_BAG_KIND)},
      {"negative selector", checking, -1, group, failed(ZAI_RC_SELECTOR_RANGE)},
      {"selector below the group range", checking, 8000, group, failed(ZAI_RC_SELECTOR_RANGE)},
      {"selector above the group range", checking, 9001, group, failed(ZAI_RC_SELECTOR_RANGE)},
      {"reply range is not for adds", checking, 4001, group, failed(ZAI_RC_SELECTOR_RANGE)},
  };
  for (const auto& t : cases) {
    // A refused add must leave the receiver untouched, so the dump is compared around each call.
    // Rows with another receiver simply compare an unchanged bag.
    std::vector<std::string> before = dumpBag(checking);
    EXPECT_EQ(addBag(t.bag, t.selector, t.nested), t.codes) << t.name;
    EXPECT_EQ(dumpBag(checking), before) << t.name;
  }
  // The group refused in the selector rows is accepted under 8001, so those refusals were due to
  // the selector alone and did not damage the group.
  EXPECT_EQ(addBag(checking, 8001, group), kOk);
  *group.address() = ZAI_NO_BAG;
  ScopedBag plain;
  int32_t second = newGroup();
  // A receiver that does not check selectors takes any selector that is not negative, even 0, for
  // a bag item. The test for negative selectors applies to every receiver.
  EXPECT_EQ(addBag(plain, 0, second), kOk);
}

// The group's contents are examined only when the receiver checks selectors and the group does
// not. Whatever code that examination gives, the caller sees ZAI_RC_NESTED_SELECTOR.
TEST(NestingTest, GroupSelectorsAreCheckedAgainstAReceiverThatChecks) {
  ScopedBag checking(ZAI_OPT_CHECK_SELECTORS);
  ScopedBag plain;
  int32_t group = newGroup();
  ASSERT_EQ(addInteger(group, 2500, 1), kOk);  // a string selector holding an integer
  EXPECT_EQ(addBag(checking, 8001, group), failed(ZAI_RC_NESTED_SELECTOR));
  // The refused add did not nest the group, so a receiver that does not check can still take it,
  // and from then on owns it.
  EXPECT_EQ(addBag(plain, 8001, group), kOk);
  // Deeper: the offending item sits in a group nested in the group to nest.
  int32_t outer = newGroup();
  int32_t inner = newGroup();
  ASSERT_EQ(addInteger(inner, 2500, 1), kOk);
  ASSERT_EQ(addBag(outer, 8001, inner), kOk);
  // The outer group's own item is within the range; only the integer under 2500 one level down is
  // wrong. The check therefore has to follow nested bags.
  EXPECT_EQ(addBag(checking, 8002, outer), failed(ZAI_RC_NESTED_SELECTOR));
  // A bag item of the group outside the group range.
  int32_t badBagItem = newGroup();
  int32_t leaf = newGroup();
  ASSERT_EQ(addBag(badBagItem, 10, leaf), kOk);
  EXPECT_EQ(addBag(checking, 8003, badBagItem), failed(ZAI_RC_NESTED_SELECTOR));
  // The two refused groups go to the plain bag, which gives them an owner that deletes them with
  // everything nested inside.
  ASSERT_EQ(addBag(plain, 8002, outer), kOk);
  ASSERT_EQ(addBag(plain, 8003, badBagItem), kOk);
  // A group that checks selectors itself is not checked again.
  int32_t good = newGroup();
  ASSERT_EQ(addInteger(good, 5, 1), kOk);
  // This group was also made without selector checking, so its items are examined, and they pass
  // because selector 5 may hold an integer.
  EXPECT_EQ(addBag(checking, 8004, good), kOk);
}

// One group is nested twice in the same parent. A walk that did not remember the bags it had seen
// would examine it twice and give three traced calls instead of two.
TEST(NestingTest, GroupSelectorCheckVisitsEachBagOnce) {
  int32_t parent = newGroup();
  int32_t shared = newGroup();
  ASSERT_EQ(addBag(parent, 8001, shared), kOk);
  ASSERT_EQ(addBag(parent, 8002, shared), kOk);
  TraceCapture capture;
  zai::Codes codes;
  // Called directly, so the result is the check's own code rather than the one zaiVXAddBag puts in
  // its place.
  zaiCheckGroupSelectors(resolveBag(parent), codes);
  EXPECT_TRUE(codes.ok());
  int lines = 0, entries = 0, exits = 0;
  for (const XcsTraceRecord& r : capture.take()) {
    // Only records of function 239 count, which this check traces once for each bag: one for
    // parent and one for shared.
    if (r.function != 239) continue;
    lines += r.kind == XcsTraceRecord::Kind::kParms;
    entries += r.kind == XcsTraceRecord::Kind::kEntry;
    exits += r.kind == XcsTraceRecord::Kind::kExit;
  }
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(entries, 2);
  EXPECT_EQ(exits, 2);
  ASSERT_EQ(deleteBag(&parent), kOk);
}

// The item holds a handle and not a copy of the bag. An integer added through the group's handle
// after nesting is therefore seen through the handle the inquire returns.
TEST(NestingTest, NestedBagStaysABagOfItsOwn) {
  ScopedBag parent;
  int32_t group = newGroup();
  ASSERT_EQ(addBag(parent, 8001, group), kOk);
  ASSERT_EQ(addInteger(group, 7, 70), kOk);
  int32_t found = 0;
  ASSERT_EQ(inquireBag(parent, 8001, 0, &found), kOk);
  EXPECT_EQ(found, group);
  int32_t value = 0;
  Codes c;
  zaiVXInquireInteger(found, 7, 0, &value, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  EXPECT_EQ(value, 70);
}

TEST(NestingTest, ParentsDeletionDeletesTheNestedBags) {
  int32_t parent = newGroup();
  int32_t child = newGroup();
  int32_t grandchild = newGroup();
  ASSERT_EQ(addBag(child, 8001, grandchild), kOk);
  ASSERT_EQ(addBag(parent, 8001, child), kOk);
  const int32_t before = liveHandles();
  ASSERT_EQ(deleteBag(&parent), kOk);
  // Three handles go at once: parent, child and grandchild. Ownership passes down through every
  // level.
  EXPECT_EQ(liveHandles(), before - 3);
  EXPECT_EQ(addInteger(child, 1, 1), failed(ZAI_RC_BAG_HANDLE));
  EXPECT_EQ(addInteger(grandchild, 1, 1), failed(ZAI_RC_BAG_HANDLE));
}

// Covers three ways an item can leave its parent: deletion by selector, truncation and clearing.
// Each must also delete the group the item holds.
TEST(NestingTest, RemovingTheItemDeletesTheGroup) {
  ScopedBag parent;
  int32_t a = newGroup();
  int32_t b = newGroup();
  int32_t c3 = newGroup();
  ASSERT_EQ(addBag(parent, 8001, a), kOk);
  ASSERT_EQ(addBag(parent, 8002, b), kOk);
  ASSERT_EQ(addBag(parent, 8003, c3), kOk);
  Codes c;
  zaiVXDeleteItem(parent, 8001, 0, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  EXPECT_FALSE(live(a));
  // After the first deletion b and c3 remain, in that order. Truncating to one item keeps b and
  // removes c3.
  zaiVXTruncateBag(parent, 1, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  EXPECT_TRUE(live(b));
  EXPECT_FALSE(live(c3));
  zaiVXClearBag(parent, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  EXPECT_FALSE(live(b));
}

// The caller may not remove a nested system bag by deleting its item or by its own handle, but
// clearing the parent still frees it.
TEST(NestingTest, NestedSystemBagProtectsItsItem) {
  ScopedBag parent;
  // A reply bag as the library makes one: the parent owns it from the start.
  zaiBAG* record = nullptr;
  zai::Codes internal;
  zaiCreateBag(ZAI_OPT_SYSTEM_BAG | ZAI_OPT_CHECK_SELECTORS, &record, internal);
  ASSERT_TRUE(internal.ok());
  int32_t handle = ZAI_NO_BAG;
  ASSERT_EQ(registerBag(record, &handle), 0);
  // The internal add is needed here: zaiVXAddBag would refuse this bag because it is not a group
  // bag.
  zaiAddBag(resolveBag(parent), 4001, handle, internal);
  ASSERT_TRUE(internal.ok());
  Codes c;
  zaiVXDeleteItem(parent, 4001, 0, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_SYSTEM_ITEM_DELETE));
  EXPECT_EQ(deleteBag(&handle), failed(ZAI_RC_SYSTEM_BAG_DELETE));
  int32_t found = 0;
  EXPECT_EQ(inquireBag(parent, 4001, 0, &found), kOk);
  EXPECT_EQ(found, handle);
  zaiVXClearBag(parent, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  EXPECT_FALSE(live(handle));
}

// Builds a holding b holding c3, then tries to close the loop from below. Selector 8002 is unused
// in each receiver, so only the containment test can refuse.
TEST(NestingTest, CycleIsRefusedAtAnyDepth) {
  int32_t a = newGroup();
  int32_t b = newGroup();
  int32_t c3 = newGroup();
  ASSERT_EQ(addBag(b, 8001, c3), kOk);
  ASSERT_EQ(addBag(a, 8001, b), kOk);
  EXPECT_EQ(addBag(b, 8002, a), failed(ZAI_RC_BAG_HANDLE));
  // Here the receiver lies two levels inside the bag to nest, so looking at a's direct items alone
  // would miss it.
  EXPECT_EQ(addBag(c3, 8002, a), failed(ZAI_RC_BAG_HANDLE));
  EXPECT_EQ(addBag(c3, 8002, b), failed(ZAI_RC_BAG_HANDLE));
  // Deleting a still frees all three bags, which shows that the refused adds left the chain as it
  // was.
  ASSERT_EQ(deleteBag(&a), kOk);
  EXPECT_FALSE(live(b));
  EXPECT_FALSE(live(c3));
}

TEST(NestingTest, DoubleNestingIsFreedOnce) {
  ScopedBag checking(ZAI_OPT_CHECK_SELECTORS);
  int32_t p1 = newGroup();
  int32_t p2 = newGroup();
  int32_t shared = newGroup();
  ASSERT_EQ(addBag(p1, 8001, shared), kOk);
  ASSERT_EQ(addBag(p1, 8002, shared), kOk);
  ASSERT_EQ(addBag(p2, 8001, shared), kOk);
  const int32_t before = liveHandles();
  ASSERT_EQ(deleteBag(&p1), kOk);
  // Two handles fewer: p1 and shared. The second item of p1 names a bag already deleted by then
  // and must not free it again.
  EXPECT_EQ(liveHandles(), before - 2);
  EXPECT_FALSE(live(shared));
  // The other parent now holds an item that names no bag: checks and deletion pass it by.
  EXPECT_EQ(addBag(checking, 8001, p2), failed(ZAI_RC_NESTED_SELECTOR));
  ASSERT_EQ(deleteBag(&p2), kOk);
  // Only p2 itself goes this time, because its item no longer resolves to a bag.
  EXPECT_EQ(liveHandles(), before - 3);
}

TEST(NestingTest, ReusedHandleSurvivesTheOldParent) {
  int32_t parent = newGroup();
  int32_t group = newGroup();
  ASSERT_EQ(addBag(parent, 8001, group), kOk);
  int32_t old = group;
  ASSERT_EQ(deleteBag(&group), kOk);  // deleted by its own handle while nested
  // The lowest free slot is the one just freed: the new bag takes the old handle.
  ScopedBag successor(ZAI_OPT_GROUP_BAG);
  // The rest of the test depends on this reuse: if the new bag had another handle, the serial in
  // the old item would never be put to the test.
  ASSERT_EQ(successor.handle(), old);
  ASSERT_EQ(addInteger(successor, 2500, 5), kOk);
  // The old item still names the handle, but not the bag: not checked, not deleted.
  ScopedBag checking(ZAI_OPT_CHECK_SELECTORS);
  EXPECT_EQ(addBag(checking, 8001, parent), failed(ZAI_RC_NESTED_SELECTOR));
  // The parent's first added item sits at slot 2, behind the two items a group bag starts with.
  // Its handle is in use again, but its serial is that of the deleted group, so it resolves to
  // null.
  EXPECT_EQ(nestedBag(*itemAt(resolveBag(parent), 2)), nullptr);
  ASSERT_EQ(deleteBag(&parent), kOk);
  // Had the deletion gone by handle alone, it would have destroyed this unrelated bag.
  EXPECT_TRUE(live(successor));
  EXPECT_EQ(addInteger(successor, 2501, 6), kOk);
  EXPECT_EQ(dumpBag(successor).size(), 4u);
}

// The chain is deep enough that a check, containment walk or deletion calling itself for each
// level would risk running out of stack.
TEST(NestingTest, DeepChainIsCheckedAndFreedWithoutRecursion) {
  constexpr int kDepth = 10000;
  const int32_t before = liveHandles();
  int32_t top = newGroup();
  int32_t current = top;
  for (int i = 0; i < kDepth; i++) {
    int32_t next = newGroup();
    ASSERT_EQ(addBag(current, 8001, next), kOk) << i;
    current = next;
  }
  ASSERT_EQ(addInteger(current, 2500, 1), kOk);  // breaks the ranges at the bottom
  ScopedBag checking(ZAI_OPT_CHECK_SELECTORS);
  EXPECT_EQ(addBag(checking, 8001, top), failed(ZAI_RC_NESTED_SELECTOR));
  zai::Codes codes;
  zaiCheckGroupSelectors(resolveBag(top), codes);
  // The direct call shows the underlying code, which zaiVXAddBag replaced with
  // ZAI_RC_NESTED_SELECTOR above.
  EXPECT_EQ(codes.rc, ZAI_RC_SELECTOR_RANGE);
  // The chain has kDepth + 1 groups, top included, and the checking bag makes it kDepth + 2. After
  // the deletion only the checking bag is left.
  EXPECT_EQ(liveHandles(), before + kDepth + 2);
  ASSERT_EQ(deleteBag(&top), kOk);
  EXPECT_EQ(liveHandles(), before + 1);
  // Built from the bottom up: each new group receives the chain so far.
  int32_t chain = newGroup();
  for (int i = 0; i < kDepth; i++) {
    int32_t outer = newGroup();
    // The receiver is new and has never been nested, so bagContains answers without a walk.
    // Walking the chain each time would visit 1 + 2 + ... + 10000 bags, about 50 million.
    ASSERT_EQ(addBag(outer, 8001, chain), kOk) << i;
    chain = outer;
  }
  ASSERT_EQ(deleteBag(&chain), kOk);
  EXPECT_EQ(liveHandles(), before + 1);
}

TEST(NestingTest, InquireBagChecksAndFindsByIndex) {
  ScopedBag checking(ZAI_OPT_CHECK_SELECTORS);
  int32_t g1 = newGroup();
  int32_t g2 = newGroup();
  ASSERT_EQ(addBag(checking, 8001, g1), kOk);
  ASSERT_EQ(addBag(checking, 8001, g2), kOk);
  ASSERT_EQ(addInteger(checking, 5, 1), kOk);
  // A value no handle here has, so that a failed inquire that wrote to the output would show.
  int32_t found = -777;
  // Handle 3 is bad as well, yet the null output pointer is reported, because it is tested before
  // the bag.
  EXPECT_EQ(inquireBag(3, 8001, 0, nullptr), failed(ZAI_RC_ITEM_VALUE));
  EXPECT_EQ(inquireBag(3, 8001, 0, &found), failed(ZAI_RC_BAG_HANDLE));
  EXPECT_EQ(inquireBag(checking, -20, 0, &found), failed(ZAI_RC_SELECTOR_NOT_SUPPORTED));
  EXPECT_EQ(inquireBag(checking, 10, 0, &found), failed(ZAI_RC_SELECTOR_RANGE));
  // Selector 4001 is refused for adds to a checking bag but allowed for inquires, so the answer is
  // that nothing is there and not a range error.
  EXPECT_EQ(inquireBag(checking, 4001, 0, &found), failed(ZAI_RC_SELECTOR_NOT_PRESENT));
  // Across all user selectors, index 2 is the integer added after the two groups. An item is
  // found, but of the wrong type.
  EXPECT_EQ(inquireBag(checking, ZAI_SEL_ALL_USER, 2, &found), failed(ZAI_RC_WRONG_ITEM_TYPE));
  EXPECT_EQ(found, -777);
  EXPECT_EQ(inquireBag(checking, 8001, 1, &found), kOk);
  EXPECT_EQ(found, g2);
  EXPECT_EQ(inquireBag(checking, ZAI_SEL_ALL_USER, 0, &found), kOk);
  EXPECT_EQ(found, g1);
  EXPECT_EQ(inquireBag(checking, 8001, 2, &found), failed(ZAI_RC_INDEX_NOT_PRESENT));
  // ZAI_INDEX_ONLY demands a single occurrence, and 8001 has two.
  EXPECT_EQ(inquireBag(checking, 8001, ZAI_INDEX_ONLY, &found), failed(ZAI_RC_SELECTOR_NOT_UNIQUE));
}

TEST(NestingTest, AddBagTracesUnderItsOwnNumberAndLabels) {
  ScopedBag parent;
  int32_t group = newGroup();
  TraceCapture capture;
  ASSERT_EQ(addBag(parent, 8001, group), kOk);
  std::vector<XcsTraceRecord> records = capture.take();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.front().function, 205);
  EXPECT_EQ(records.back().function, 205);
  std::vector<std::string> texts;
  for (const XcsTraceRecord& r : records) {
    if (r.kind == XcsTraceRecord::Kind::kText) texts.push_back(r.text);
  }
  // The nested handle is labelled "Bag:" on entry, like the receiver, but goes by its parameter
  // name ItemValue on exit. The order of the lines is part of what is tested.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "vxAddBag >>", "Bag:", "Selector:", "Bag:", "Compcode      : Output Parm",
                       "Reason        : Output Parm", "vxAddBag <<",
                       "Bag           : Input  Parm", "Selector      : Input  Parm",
                       "ItemValue     : Input  Parm", "Compcode:", "Reason:"}));
}

// Runs the add while memory requests fail, with a freshly filled receiver for each try. The group
// is made outside the sweep and shared by all tries, so a failed add must leave it fit for the
// next one.
TEST(NestingTest, FailedAddsLeaveBothBagsAsTheyWere) {
  int32_t group = newGroup();
  ASSERT_EQ(addInteger(group, 1, 1), kOk);
  const std::vector<std::string> groupBefore = dumpBag(group);
  int failures = sweepAllocations(
      XcsFault::kMemory, false,
      [] {
        auto bag = std::make_unique<ScopedBag>();
        for (int i = 0; i < 31; i++) EXPECT_EQ(addInteger(*bag, 1, i), kOk);
        return bag;
      },
      [&](ScopedBag& bag) { return addBag(bag, 8001, group); },
      [&](ScopedBag& bag, int n, Codes codes) {
        EXPECT_EQ(codes, failed(ZAI_RC_NO_STORAGE)) << n;
        EXPECT_EQ(dumpBag(bag).size(), 40u) << n;
        EXPECT_EQ(dumpBag(group), groupBefore) << n;
      });
  // Without at least one failure the checks above would never have run, and the test would pass
  // without proving anything.
  EXPECT_GT(failures, 0);
  EXPECT_FALSE(live(group));  // the last fixture, which took it, is gone
}

}  // namespace
}  // namespace zai::test
