// The read interface of a bag.
#include "bag/bag_read.h"

#include "bag/bag_handles.h"
#include "bag/item_store.h"

namespace zai {

// Reads the parts of an item's value union for code that walks a bag. The getters return the union
// member they name without reporting a mismatch, so the caller must look at the item's type first.
std::span<const int32_t> selectorSlots(const zaiBAG* bag, int32_t selector) {
  return slotsOf(bag, selector);
}

int32_t itemInteger(const zaiPROPERTY& item) {
  return item.itemType == ZAI_ITEM_INTEGER_FILTER ? item.value.integerFilter.value
                                                  : item.value.integer;
}

int64_t itemInteger64(const zaiPROPERTY& item) { return item.value.integer64; }

ByteView itemBytes(const zaiPROPERTY& item) {
  return ByteView::checked(item.value.bytes.data, item.value.bytes.length);
}

int32_t itemCcsid(const zaiPROPERTY& item) { return item.value.bytes.ccsidOrOp; }

// A byte-string filter has no character set, so its operator sits in ccsidOrOp; a string filter
// needs that field for its character set and keeps the operator in op.
int32_t itemOperator(const zaiPROPERTY& item) {
  switch (item.itemType) {
    case ZAI_ITEM_INTEGER_FILTER:
      return item.value.integerFilter.op;
    case ZAI_ITEM_STRING_FILTER:
      return item.value.bytes.op;
    default:
      return item.value.bytes.ccsidOrOp;
  }
}

int32_t itemHandle(const zaiPROPERTY& item) { return item.value.bag.handle; }

zaiBAG* nestedBag(const zaiPROPERTY& item) { return resolveNested(item); }

}  // namespace zai
