// The read interface of a bag, for the message writer and reader and the bag display: the items
// in bag order, the slots of one selector, the values of an item by type, and the resolution of
// a nested item. Nothing here changes a bag; like every use of a bag, it is not locked.
#ifndef ZAI_BAG_BAG_READ_H
#define ZAI_BAG_BAG_READ_H

#include <cstdint>
#include <span>

#include "bag/bag.h"
#include "frame/byte_view.h"

namespace zai {

// Items in bag order: itemCount(bag) items, itemAt(bag, 0) to itemAt(bag, itemCount(bag) - 1)
// (declared with the bag record, bag/bag.h).

// The ascending slots of the occurrences of selector, or of every user (-30002) or system
// (-30003) item; empty when there is none. Not for -30001 (every slot). The span is valid until
// the bag next changes.
std::span<const int32_t> selectorSlots(const zaiBAG* bag, int32_t selector);

// Values by item type. Integer: types 1 and 5. Integer64: type 7. Bytes: types 2, 4, 6 and 8
// (the item's own copy; empty for length 0). Ccsid: types 2 and 6. Operator: types 5, 6 and 8.
// Handle: type 3.
int32_t itemInteger(const zaiPROPERTY& item);
int64_t itemInteger64(const zaiPROPERTY& item);
ByteView itemBytes(const zaiPROPERTY& item);
int32_t itemCcsid(const zaiPROPERTY& item);
int32_t itemOperator(const zaiPROPERTY& item);
int32_t itemHandle(const zaiPROPERTY& item);

// The bag that a type 3 item holds: its handle looked up, the record checked, and the same
// serial as when it was nested. Null when the handle names no bag, or names a bag that was
// given the handle later; such an item is passed over by every walk.
zaiBAG* nestedBag(const zaiPROPERTY& item);

}  // namespace zai

#endif  // ZAI_BAG_BAG_READ_H
