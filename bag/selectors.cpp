// Selector tests and lookups. Lookups go through the bag's selector index, so that they cost
// the same whatever the size of the bag; results are those of a walk over the slots.
#include "bag/selectors.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "bag/bag_handles.h"
#include "bag/item_store.h"
#include "frame/caller_memory.h"
#include "frame/function_ids.h"
#include "frame/records.h"

namespace zai {
namespace {

// Slot of the n-th (from 0) item of selector's class at or after start, or a reason.
int32_t nthSlot(const zaiBAG* bag, int32_t start, int32_t selector, int32_t n, int32_t* slot) {
  // Only the upper bound of n is tested, so callers must have refused a negative n. When too few
  // items remain, *slot is left alone, and zaiFindSelector relies on that to report start.
  int32_t available;
  if (selector == ZAI_SEL_ALL) {
    available = std::max(0, itemCount(bag) - start);
    if (n < available) *slot = start + n;
  } else {
    std::span<const int32_t> slots = slotsOf(bag, selector);
    // The binary search needs the slots in ascending order. With slots {2, 5, 9} and start 4,
    // first points at 5 and available is 2, so n = 1 gives slot 9 and n = 2 fails.
    auto first = std::lower_bound(slots.begin(), slots.end(), start);
    available = static_cast<int32_t>(slots.end() - first);
    if (n < available) *slot = first[n];
  }
  if (n < available) return 0;
  // The reason depends on whether the class has no item at or after start, or has some but fewer
  // than n + 1.
  return available == 0 ? ZAI_RC_SELECTOR_NOT_PRESENT : ZAI_RC_INDEX_NOT_PRESENT;
}

// nthSlot from slot 0.
int32_t nthSlotFromFirst(const zaiBAG* bag, int32_t selector, int32_t n, int32_t* slot) {
  int32_t available;
  if (selector == ZAI_SEL_ALL) {
    available = itemCount(bag);
    if (n < available) *slot = n;
  } else {
    // From slot 0 every occurrence counts, so n indexes the list directly and the binary search of
    // nthSlot is not needed.
    std::span<const int32_t> slots = slotsOf(bag, selector);
    available = static_cast<int32_t>(slots.size());
    if (n < available) *slot = slots[static_cast<size_t>(n)];
  }
  if (n < available) return 0;
  return available == 0 ? ZAI_RC_SELECTOR_NOT_PRESENT : ZAI_RC_INDEX_NOT_PRESENT;
}

}  // namespace

namespace {

// Why zaiCheckSelector refuses the selector, or 0.
int32_t selectorRefusal(const zaiBAG* bag, int32_t selector, int32_t itemType, bool addBag,
                        bool force) {
  // Negative selectors are settled here whatever the item type, checkSelectors or force: -9 to -1
  // pass and any other is refused.
  if (selector < 0) return isSystemSelector(selector) ? 0 : ZAI_RC_SELECTOR_NOT_SUPPORTED;
  // A bag that does not check selectors takes any selector of 0 or more unless force is set.
  // Otherwise an integer item with selector 2001 is refused, since its range ends at 2000, and
  // selector 0 fits none of the ranges. Item types outside 1 to 8 skip the test.
  if ((bag->checkSelectors || force) && itemType >= 1 && itemType <= 8 &&
      !selectorFitsType(selector, itemType, addBag)) {
    return ZAI_RC_SELECTOR_RANGE;
  }
  return 0;
}

}  // namespace

// A selector that passes with the thread's records quiet needs only the records of the pass.
void zaiCheckSelector(const zaiBAG* bag, int32_t selector, int32_t itemType, bool addBag,
                      bool force, Codes& codes) {
  codes.clear();
  xihTHREADBLOCK* tb = callingThread();
  // The reason is worked out before any record is written, because it decides between the fixed
  // pair of records and the full scope.
  const int32_t reason = selectorRefusal(bag, selector, itemType, addBag, force);
  if (reason == 0 && recordsQuiet(tb)) {
    static constexpr RecordStep kPassed[] = {entryStep(fn::kCheckSelector),
                                             exitStep(fn::kCheckSelector, 0)};
    return replayRecords<kPassed>(tb);
  }
  FunctionScope scope(fn::kCheckSelector, &codes.rc, tb);
  traceParms(fn::kCheckSelector, kParmKindEntry, "pBag:%p, selector:%d, type: %d, addBag: %d",
             static_cast<const void*>(bag), selector, itemType, addBag ? 1 : 0);
  if (reason != 0) codes.fail(reason);
}

// The slots come back even when the check fails, so the caller must look at codes before using
// them. The span does not own the slots it views.
std::span<const int32_t> zaiCheckUniqueSelector(const zaiBAG* bag, int32_t selector, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kCheckUniqueSelector, &codes.rc);
  traceParms(fn::kCheckUniqueSelector, kParmKindEntry, "pBag:%p, selector:%d",
             static_cast<const void*>(bag), selector);
  std::span<const int32_t> slots = slotsOf(bag, selector);
  if (slots.empty()) {
    codes.fail(ZAI_RC_SELECTOR_NOT_PRESENT);
  } else if (slots.size() > 1) {
    codes.fail(ZAI_RC_SELECTOR_NOT_UNIQUE);
  }
  return slots;
}

// *slot has three outcomes: untouched when the index is invalid or the uniqueness check fails,
// start when the search from start finds nothing, and the item's slot on success.
zaiPROPERTY* zaiFindSelector(const zaiBAG* bag, int32_t start, int32_t selector, int32_t itemIndex,
                             int32_t* slot, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kFindSelector, &codes.rc);
  traceParms(fn::kFindSelector, kParmKindEntry, "pBag:%p, startIndex:%d, selector:%d, itemIndex:%d",
             static_cast<const void*>(bag), start, selector, itemIndex);
  if ((isSpecialSelector(selector) && itemIndex == ZAI_INDEX_ONLY) ||
      (itemIndex < 0 && itemIndex != ZAI_INDEX_ONLY)) {
    codes.fail(ZAI_RC_INDEX);
    return nullptr;
  }
  std::span<const int32_t> unique;
  if (itemIndex == ZAI_INDEX_ONLY) {
    // Uniqueness is judged over the whole bag, not from start. Two occurrences fail even if only
    // one lies at or after start.
    unique = zaiCheckUniqueSelector(bag, selector, codes);
    if (!codes.ok()) return nullptr;
  }
  *slot = start;
  // A start at or past the end means not present whatever the item index, and covers an empty bag
  // too.
  if (start >= itemCount(bag)) {
    codes.fail(ZAI_RC_SELECTOR_NOT_PRESENT);
    return nullptr;
  }
  int32_t reason = 0;
  if (itemIndex == ZAI_INDEX_ONLY) {
    // The one slot is known already (a special selector never gets here with index -1).
    if (unique.front() >= start) {
      *slot = unique.front();
    } else {
      // The single occurrence lies before start: with the item in slot 3 and start 5, the selector
      // is unique yet not present, and *slot stays 5.
      reason = ZAI_RC_SELECTOR_NOT_PRESENT;
    }
  } else {
    reason = nthSlot(bag, start, selector, itemIndex, slot);
  }
  if (reason != 0) {
    codes.fail(reason);
    return nullptr;
  }
  return itemAt(bag, *slot);
}

// Gives the result of zaiFindSelector from slot 0, but writes the entry and exit records itself
// and no parameter line. It is therefore meant for a thread whose records are quiet, which the
// caller tests first.
zaiPROPERTY* findSelectorQuietly(const zaiBAG* bag, int32_t selector, int32_t itemIndex,
                                 int32_t* slot, xihTHREADBLOCK* tb, Codes& codes) {
  codes.clear();
  const bool special = isSpecialSelector(selector);
  int32_t reason = 0;
  if ((special && itemIndex == ZAI_INDEX_ONLY) || (itemIndex < 0 && itemIndex != ZAI_INDEX_ONLY)) {
    reason = ZAI_RC_INDEX;
  } else if (special) {
    *slot = 0;
    reason = nthSlotFromFirst(bag, selector, itemIndex, slot);
  }
  // Special selectors and invalid indexes end here with one pair of records. What follows can
  // count on an ordinary selector and an index that is ZAI_INDEX_ONLY or at least 0.
  if (reason != 0 || special) {
    writeEntryRecord(tb, fn::kFindSelector);
    writeExitRecord(tb, fn::kFindSelector, reason);
    if (reason != 0) codes.fail(reason);
    return reason != 0 ? nullptr : itemAt(bag, *slot);
  }
  const std::span<const int32_t> slots = slotsOf(bag, selector);
  const auto n = static_cast<int32_t>(slots.size());
  if (itemIndex == ZAI_INDEX_ONLY) {
    // The records of zaiCheckUniqueSelector inside those of the lookup.
    reason = n == 0 ? ZAI_RC_SELECTOR_NOT_PRESENT : n > 1 ? ZAI_RC_SELECTOR_NOT_UNIQUE : 0;
    writeEntryRecord(tb, fn::kFindSelector);
    writeEntryRecord(tb, fn::kCheckUniqueSelector);
    writeExitRecord(tb, fn::kCheckUniqueSelector, reason);
    writeExitRecord(tb, fn::kFindSelector, reason);
    // *slot is not written on this failure, just as in zaiFindSelector when the uniqueness check
    // fails.
    if (reason != 0) codes.fail(reason);
    return reason != 0 ? nullptr : itemAt(bag, *slot = slots.front());
  }
  *slot = 0;
  if (itemIndex < n) {
    static constexpr RecordStep kFound[] = {entryStep(fn::kFindSelector),
                                            exitStep(fn::kFindSelector, 0)};
    replayRecords<kFound>(tb);
    return itemAt(bag, *slot = slots[static_cast<size_t>(itemIndex)]);
  }
  reason = n == 0 ? ZAI_RC_SELECTOR_NOT_PRESENT : ZAI_RC_INDEX_NOT_PRESENT;
  writeEntryRecord(tb, fn::kFindSelector);
  writeExitRecord(tb, fn::kFindSelector, reason);
  codes.fail(reason);
  return nullptr;
}

int32_t zaiCountItems(const zaiBAG* bag, int32_t start, int32_t selector) {
  FunctionScope scope(fn::kCountItems, nullptr);
  traceParms(fn::kCountItems, kParmKindEntry, "pBag:%p, startIndex:%d, selector:%d",
             static_cast<const void*>(bag), start, selector);
  int32_t count = 0;
  if (selector == ZAI_SEL_ALL) {
    // A negative start counts as 0, and a start past the end gives 0 rather than a negative count:
    // 10 items from slot 12 count 0.
    count = std::max(0, itemCount(bag) - std::max(start, 0));
  } else {
    std::span<const int32_t> slots = slotsOf(bag, selector);
    count = static_cast<int32_t>(slots.end() - std::lower_bound(slots.begin(), slots.end(), start));
  }
  traceParms(fn::kCountItems, kParmKindExit, "Count (%d)", count);
  return count;
}

// A walk over a work list with a visited set: a bag reached twice (nested twice, or into
// itself through internal calls) is checked once, and no depth of nesting grows the stack.
// Each bag checked has its own entry and exit records and parameter line, one after another.
void zaiCheckGroupSelectors(const zaiBAG* bag, Codes& codes) {
  codes.clear();
  std::vector<const zaiBAG*> pending{bag};
  std::unordered_set<const zaiBAG*> seen{bag};
  // The first failure stops the walk, and its reason stays in codes for the caller.
  while (!pending.empty() && codes.ok()) {
    const zaiBAG* b = pending.back();
    pending.pop_back();
    // The scope lives for one pass of the loop, so a bag's exit record is written before the next
    // bag's entry.
    FunctionScope scope(fn::kCheckGroupSelectors, &codes.rc);
    traceParms(fn::kCheckGroupSelectors, kParmKindEntry, "pBag:%p", static_cast<const void*>(b));
    for (int32_t slot = 0; slot < itemCount(b) && codes.ok(); slot++) {
      const zaiPROPERTY* item = itemAt(b, slot);
      // Both flags are true, so ranges are enforced even in bags that do not check selectors
      // themselves, and a bag item must lie in 8001 to 9000; the reply bag range is refused. The
      // call clears codes, which loses nothing because the loop goes on only while they are ok.
      zaiCheckSelector(b, item->selector, item->itemType, true, true, codes);
      if (!codes.ok() || item->itemType != ZAI_ITEM_BAG) continue;
      const zaiBAG* nested = resolveNested(*item);
      if (nested == nullptr) return codes.fail(ZAI_RC_BAG_HANDLE);
      // A bag is marked as seen when it is queued, not when it is checked, so two items holding
      // the same bag queue it once.
      if (seen.insert(nested).second) pending.push_back(nested);
    }
  }
}

void zaiInquireItemInfo(const zaiBAG* bag, int32_t selector, int32_t itemIndex,
                        int32_t* outSelector, int32_t* itemType, Codes& codes) {
  codes.clear();
  xihTHREADBLOCK* tb = callingThread();
  int32_t slot = 0;
  // The index test must come first, since nthSlotFromFirst does not refuse a negative n. A failed
  // lookup has written no records yet, so the path below can repeat it and report the reason.
  if (itemIndex >= 0 && recordsQuiet(tb) &&
      nthSlotFromFirst(bag, selector, itemIndex, &slot) == 0) {
    // Found by index: the records of the call and its lookup in one run.
    static constexpr RecordStep kFound[] = {
        entryStep(fn::kInquireItemInfo), entryStep(fn::kFindSelector),
        exitStep(fn::kFindSelector, 0), exitStep(fn::kInquireItemInfo, 0)};
    replayRecords<kFound>(tb);
    const zaiPROPERTY* item = itemAt(bag, slot);
    storeTo(outSelector, item->selector);
    storeTo(itemType, item->itemType);
    return;
  }
  slot = 0;
  FunctionScope scope(fn::kInquireItemInfo, nullptr, tb);
  traceParms(fn::kInquireItemInfo, kParmKindEntry, "pBag:%p, selector:%d, itemIndex:%d",
             static_cast<const void*>(bag), selector, itemIndex);
  // Either lookup writes its records inside the scope opened above, which keeps the nesting that
  // the fixed run has.
  const zaiPROPERTY* item = recordsQuiet(tb)
                                ? findSelectorQuietly(bag, selector, itemIndex, &slot, tb, codes)
                                : zaiFindSelector(bag, 0, selector, itemIndex, &slot, codes);
  // On failure item is null and neither output is written.
  if (!codes.ok()) return;
  storeTo(outSelector, item->selector);
  storeTo(itemType, item->itemType);
}

}  // namespace zai
