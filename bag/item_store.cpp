// The bag's vector and selector index, changed together.
#include "bag/item_store.h"

#include <cstdlib>
#include <cstring>

#include "bag/selector_index.h"
#include "bag/selector_ranges.h"
#include "frame/function_ids.h"
#include "frame/records.h"
#include "platform/xcs/xcs.h"

namespace zai {

namespace {

// The selector index of the bag's items, for a bag that outgrows its own lists; null when memory
// is lacking.
SelectorIndex* indexOfItems(const zaiBAG* bag) {
  SelectorIndex* index = SelectorIndex::create();
  if (index == nullptr) return nullptr;
  for (int32_t slot = 0; slot < itemCount(bag); slot++) {
    const zaiPROPERTY* item = itemAt(bag, slot);
    if (!index->reserve(item->selector)) {
      SelectorIndex::destroy(index);
      return nullptr;
    }
    index->append(item->selector, slot);
  }
  return index;
}

}  // namespace

int32_t appendItem(zaiBAG* bag, const zaiPROPERTY& item) {
  if (bag->index == nullptr) {
    if (!bag->small.full()) {
      if (zaiVectorAdd(bag->items, &item) != kVectorOk) return ZAI_RC_NO_STORAGE;
      bag->small.append(item.selector, itemCount(bag) - 1);
      return 0;
    }
    bag->index = indexOfItems(bag);
    if (bag->index == nullptr) return ZAI_RC_NO_STORAGE;
  }
  if (!bag->index->reserve(item.selector)) return ZAI_RC_NO_STORAGE;
  if (zaiVectorAdd(bag->items, &item) != kVectorOk) {
    bag->index->release(item.selector);
    return ZAI_RC_NO_STORAGE;
  }
  bag->index->append(item.selector, itemCount(bag) - 1);
  return 0;
}

int32_t appendLooked(zaiBAG* bag, const zaiPROPERTY& item, xihTHREADBLOCK* tb) {
  zaiVECTOR* v = bag->items;
  if (v->count < v->capacity) {
    static constexpr RecordStep kVectorAdd[] = {entryStep(fn::kVectorAdd),
                                                exitStep(fn::kVectorAdd, 0)};
    replayRecords<kVectorAdd>(tb);
    storeLooked(bag, item);
    return 0;
  }
  if (zaiVectorAdd(v, &item) != kVectorOk) {
    abandonLook(bag, item.selector);
    return ZAI_RC_NO_STORAGE;
  }
  appendLookedSlot(bag, item.selector, itemCount(bag) - 1);
  return 0;
}

void abandonLook(zaiBAG* bag, int32_t selector) {
  if (bag->index != nullptr) bag->index->release(selector);
}

void removeSlot(zaiBAG* bag, int32_t slot, int32_t selector) {
  zaiVectorRemoveAt(bag->items, slot);
  // The bag is being deleted or mostly freed: its lists are gone.
  if (bag->eyeCatcher[0] != 'Z' || bag->listsDropped != 0) return;
  if (bag->index == nullptr) return bag->small.removed(slot, selector);
  bag->index->removed(slot, selector);
}

void dropSelectorLists(zaiBAG* bag) {
  if (bag->index != nullptr) bag->index->clear();
  bag->small.clear();
  bag->listsDropped = 1;
}

// An emptied bag keeps its emptied index, and with it the memory a refill would need again.
void restoreSelectorLists(zaiBAG* bag) {
  bag->listsDropped = 0;
  if (itemCount(bag) == 0) return;
  SelectorIndex::destroy(bag->index);
  bag->index = nullptr;
  for (int32_t slot = 0; slot < itemCount(bag); slot++) {
    bag->small.append(itemAt(bag, slot)->selector, slot);
  }
}

unsigned char* copyBytes(ByteView bytes) {
  if (xcsHeapFaultDue()) return nullptr;
  auto length = static_cast<size_t>(bytes.size());
  auto* copy = static_cast<unsigned char*>(std::malloc(length));
  if (copy != nullptr) std::memcpy(copy, bytes.data(), length);
  return copy;
}



}  // namespace zai
