// The bag's vector and selector index, changed together.
#include "bag/item_store.h"

#include <cstdlib>
#include <cstring>

#include "bag/selector_index.h"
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
    index->append(item->selector, item->itemType, slot);
  }
  return index;
}

}  // namespace

std::span<const int32_t> indexedSlotsOf(const zaiBAG* bag, int32_t selector) {
  const SlotList* slots = bag->index->slotsOf(selector);
  if (slots == nullptr) return {};
  return {slots->begin(), slots->size()};
}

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
  bag->index->append(item.selector, item.itemType, itemCount(bag) - 1);
  return 0;
}

void removeSlot(zaiBAG* bag, int32_t slot) {
  int32_t selector = itemAt(bag, slot)->selector;
  zaiVectorRemoveAt(bag->items, slot);
  if (bag->eyeCatcher[0] != 'Z') return;  // the bag is being deleted: its lists are gone
  if (bag->index == nullptr) return bag->small.removed(slot, selector);
  bag->index->removed(slot, selector, itemCount(bag),
                      [bag](int32_t s) { return itemAt(bag, s)->selector; });
}

unsigned char* copyBytes(ByteView bytes) {
  if (xcsHeapFaultDue()) return nullptr;
  auto length = static_cast<size_t>(bytes.size());
  auto* copy = static_cast<unsigned char*>(std::malloc(length));
  if (copy != nullptr) std::memcpy(copy, bytes.data(), length);
  return copy;
}

void freeBytes(unsigned char* data) { std::free(data); }

}  // namespace zai
