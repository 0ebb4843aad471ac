// Adding items to and removing them from a bag's vector, keeping its selector index in step, and
// the C-heap copies that string and byte-string items own.
#ifndef ZAI_BAG_ITEM_STORE_H
#define ZAI_BAG_ITEM_STORE_H

#include <cstdint>
#include <span>

#include "bag/bag.h"
#include "frame/byte_view.h"
#include "platform/xcs/xcs.h"

namespace zai {

// The ascending slots of the occurrences of selector, or of the class -30002 or -30003; empty
// when there is none. Valid until the bag next changes. (indexedSlotsOf: the same from a bag's
// selector index.)
std::span<const int32_t> indexedSlotsOf(const zaiBAG* bag, int32_t selector);
inline std::span<const int32_t> slotsOf(const zaiBAG* bag, int32_t selector) {
  if (bag->index == nullptr) return bag->small.slotsOf(selector);
  return indexedSlotsOf(bag, selector);
}

// Appends a copy of item at the end of the bag. Returns 0, or 2071 with the bag unchanged.
int32_t appendItem(zaiBAG* bag, const zaiPROPERTY& item);
// Removes the item at slot (which must exist, of that selector); the items behind it move down
// one slot. What the item owns is left to the caller.
void removeSlot(zaiBAG* bag, int32_t slot, int32_t selector);

// The one look at the bag of an add with trace off: whether the add can take this path (a user
// or system selector, selector lists in step), and the type of the selector's first item
// (0: none). When ready, room for one more item of the selector is made in the bag's lists,
// unless memory for it is lacking (noMemory: the lists are then as they were).
struct AddLook {
  bool ready;
  bool noMemory;
  int32_t firstType;
};
AddLook lookForAdd(zaiBAG* bag, int32_t selector);
// After a ready look: appends a copy of item at the end of the bag, writing the records of the
// vector add to tb. Returns 0, or 2071 with the bag unchanged.
int32_t appendLooked(zaiBAG* bag, const zaiPROPERTY& item, xihTHREADBLOCK* tb);
// After a ready look, when the bag's vector has room (roomForOne): appends a copy of item at the
// end of the bag with no record; the caller writes those of the vector add. Cannot fail.
inline bool roomForOne(const zaiBAG* bag) { return bag->items->count < bag->items->capacity; }
void storeLooked(zaiBAG* bag, const zaiPROPERTY& item);
// After a ready look whose item is not added.
void abandonLook(zaiBAG* bag, int32_t selector);

// Before most of a bag's items are freed: empties its selector lists at once, so that the frees
// need not keep them in step; no lookup may happen until restoreSelectorLists, which builds them
// again from the items left, of which there may be at most kSmallIndexItems. Neither needs
// memory.
void dropSelectorLists(zaiBAG* bag);
void restoreSelectorLists(zaiBAG* bag);

// A private copy of the bytes from the C heap, or null when memory is lacking. Not for an
// empty view.
unsigned char* copyBytes(ByteView bytes);
void freeBytes(unsigned char* data);

}  // namespace zai

#endif  // ZAI_BAG_ITEM_STORE_H
