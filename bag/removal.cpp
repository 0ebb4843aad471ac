// Deleting, truncating and clearing. Every removal goes through zaiFreeItem, which also deletes
// the bag that a removed nested-bag item holds.
#include "bag/removal.h"

#include "bag/bag_handles.h"
#include "bag/bag_life.h"
#include "bag/byte_store.h"
#include "bag/item_store.h"
#include "bag/selectors.h"
#include "frame/function_ids.h"
#include "frame/records.h"

namespace zai {
namespace {

// Takes items out of a bag singly, from the tail or all together. Deletion looks an item up, asks
// the test below and frees it; truncating and clearing never ask that test. It shields items with
// a negative selector and nested bags marked as system bags, while a nested handle that resolves
// to nothing is not shielded. Truncating and clearing may drop the selector lists first, and then
// restore them on every path out.
bool protectedItem(const zaiPROPERTY& item) {
  if (item.selector < 0) return true;
  if (item.itemType != ZAI_ITEM_BAG) return false;
  const zaiBAG* nested = resolveNested(item);
  return nested != nullptr && nested->systemBag;
}

}  // namespace

void zaiDeleteItem(zaiBAG* bag, int32_t selector, int32_t itemIndex, bool allowSystem,
                   Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kDeleteItem, &codes.rc);
  traceParms(fn::kDeleteItem, kParmKindEntry, "pBag:%p, selector:%d, itemIndex:%d",
             static_cast<void*>(bag), selector, itemIndex);
  bool all = itemIndex == ZAI_INDEX_ALL;
  do {
    int32_t slot = 0;
    // Asking for occurrence 0 each time works because the next one takes its place. With three
    // occurrences, three passes free and the fourth finds none, which ends the loop.
    const zaiPROPERTY* item = zaiFindSelector(bag, 0, selector, all ? 0 : itemIndex, &slot, codes);
    if (codes.ok() && !allowSystem && protectedItem(*item)) codes.fail(ZAI_RC_SYSTEM_ITEM_DELETE);
    if (codes.ok()) zaiFreeItem(bag, slot, codes);
  } while (all && codes.ok());
  // Running out of occurrences is how deleting all of them ends, so that code is success here; for
  // a single index it stays a failure.
  if (all && codes.rc == ZAI_RC_SELECTOR_NOT_PRESENT) codes.clear();
}

void zaiTruncateBag(zaiBAG* bag, int32_t count, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kTruncateBag, &codes.rc);
  traceParms(fn::kTruncateBag, kParmKindEntry, "pBag:%p, ItemCount:%d", static_cast<void*>(bag),
             count);
  int32_t users = zaiCountItems(bag, 0, ZAI_SEL_ALL_USER);
  if (count > users) return codes.fail(ZAI_RC_ITEM_COUNT);
  int32_t freeing = users - count;
  if (freeing > 0 && itemCount(bag) - freeing <= kSmallIndexItems) {
    // Few items stay: the lists go at once and are built again from those.
    dropSelectorLists(bag);
    if (freeUserItemsDirectly(bag, freeing)) return restoreSelectorLists(bag);
    // Going backwards, a removal shifts only slots already visited.
    for (int32_t slot = itemCount(bag) - 1; slot >= 0 && freeing > 0 && codes.ok(); slot--) {
      if (itemAt(bag, slot)->selector < 0) continue;
      zaiFreeItem(bag, slot, codes);
      freeing--;
    }
    return restoreSelectorLists(bag);
  }
  // The user items from the last one back, which is what a walk from the last slot meets.
  for (int64_t freed = 0; freed < int64_t{users} - count && codes.ok(); freed++) {
    // Fetched anew on each pass, since freeing an item changes the slots.
    std::span<const int32_t> userSlots = slotsOf(bag, ZAI_SEL_ALL_USER);
    if (userSlots.empty()) break;
    zaiFreeItem(bag, userSlots.back(), codes);
  }
}

void zaiClearBag(zaiBAG* bag, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kClearBag, &codes.rc);
  traceParms(fn::kClearBag, kParmKindEntry, "pBag:%p", static_cast<void*>(bag));
  dropSelectorLists(bag);
  if (!freeItemsDirectly(bag)) {
    for (int32_t slot = itemCount(bag) - 1; slot >= 0 && codes.ok(); slot--) {
      zaiFreeItem(bag, slot, codes);
    }
  }
  // A failed free can leave items behind, and then the byte store is kept.
  if (bag->byteStore != nullptr && itemCount(bag) == 0) emptyByteStore(bag);
  restoreSelectorLists(bag);
  if (codes.ok()) zaiAddDefaultSystemItems(bag, codes);
}

}  // namespace zai
