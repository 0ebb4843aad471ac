// The read interface of a bag, for the message writer and reader and the bag display: the items
// in bag order, the options that decide how they are written, the slots of one selector, the
// lookups by selector, the values of an item by type, and the resolution of a nested item.
// Nothing here changes a bag; like every use of a bag, it is not locked.
#ifndef ZAI_BAG_BAG_READ_H
#define ZAI_BAG_BAG_READ_H

#include <cstdint>
#include <span>

#include "bag/bag.h"
#include "frame/byte_view.h"
#include "frame/codes.h"

namespace zai {

// Items in bag order: itemCount(bag) items, itemAt(bag, 0) to itemAt(bag, itemCount(bag) - 1)
// (declared with the bag record, bag/bag.h).

// The same items as a view taken once, for a walk that stores bytes as it goes (which makes a
// compiler read itemAt's record fields again after every store). Valid until the bag changes.
class ItemsView {
 public:
  explicit ItemsView(const zaiBAG* bag) : slots_(bag->items->slots), count_(itemCount(bag)) {}
  int32_t size() const { return count_; }
  const zaiPROPERTY* operator[](int32_t slot) const {
    return static_cast<const zaiPROPERTY*>(slots_[slot]);
  }

 private:
  void* const* slots_;
  int32_t count_;
};

// The creation options a writer follows: items of one selector may be written as a list; items
// may be written out of bag order; the bag is a group bag (one that can be nested).
inline bool listsItems(const zaiBAG* bag) { return bag->listForm != 0; }
inline bool reordersItems(const zaiBAG* bag) { return bag->reorder != 0; }
inline bool isGroupBag(const zaiBAG* bag) { return bag->groupBag != 0; }

// The ascending slots of the occurrences of selector, or of every user (-30002) or system
// (-30003) item; empty when there is none. Not for -30001 (every slot). The span is valid until
// the bag next changes.
std::span<const int32_t> selectorSlots(const zaiBAG* bag, int32_t selector);

// The item of selector at itemIndex (ZAI_INDEX_ONLY: its only occurrence), counting from slot
// start, and its slot in *slot: zaiFindSelector (2309 none, 2305 more than one with
// ZAI_INDEX_ONLY). The result is to be used only when codes are ok.
const zaiPROPERTY* findItem(const zaiBAG* bag, int32_t start, int32_t selector,
                            int32_t itemIndex, int32_t* slot, Codes& codes);
// The value of the integer item of selector at itemIndex: zaiInquireInteger.
void readInteger(const zaiBAG* bag, int32_t selector, int32_t itemIndex, int32_t* value,
                 Codes& codes);

// Values by item type. Integer: types 1 and 5. Integer64: type 7. Bytes: types 2, 4, 6 and 8
// (the item's own copy; empty for length 0). Ccsid: types 2 and 6. Operator: types 5, 6 and 8.
// Handle: type 3.
inline int32_t itemInteger(const zaiPROPERTY& item) {
  return item.itemType == ZAI_ITEM_INTEGER_FILTER ? item.value.integerFilter.value
                                                  : item.value.integer;
}
inline int64_t itemInteger64(const zaiPROPERTY& item) { return item.value.integer64; }
inline ByteView itemBytes(const zaiPROPERTY& item) {
  return ByteView::checked(item.value.bytes.data, item.value.bytes.length);
}
// The length of the bytes of a type 2, 4, 6 or 8 item.
inline int32_t itemLength(const zaiPROPERTY& item) { return item.value.bytes.length; }
inline int32_t itemCcsid(const zaiPROPERTY& item) { return item.value.bytes.ccsidOrOp; }
inline int32_t itemOperator(const zaiPROPERTY& item) {
  switch (item.itemType) {
    case ZAI_ITEM_INTEGER_FILTER:
      return item.value.integerFilter.op;
    case ZAI_ITEM_STRING_FILTER:
      return item.value.bytes.op;
    default:
      return item.value.bytes.ccsidOrOp;
  }
}
inline int32_t itemHandle(const zaiPROPERTY& item) { return item.value.bag.handle; }

// The bag that a type 3 item holds: its handle looked up, the record checked, and the same
// serial as when it was nested. Null when the handle names no bag, or names a bag that was
// given the handle later; such an item is passed over by every walk.
zaiBAG* nestedBag(const zaiPROPERTY& item);

}  // namespace zai

#endif  // ZAI_BAG_BAG_READ_H
