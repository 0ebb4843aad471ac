// The bag's vector and selector index, changed together.
#include "bag/item_store.h"

#include <cstdlib>
#include <cstring>

#include "bag/selector_index.h"
#include "platform/xcs/xcs.h"

namespace zai {

int32_t appendItem(zaiBAG* bag, const zaiPROPERTY& item) {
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
