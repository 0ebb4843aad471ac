// Adding items to and removing them from a bag's vector, keeping its selector index in step, and
// the C-heap copies that string and byte-string items own.
#ifndef ZAI_BAG_ITEM_STORE_H
#define ZAI_BAG_ITEM_STORE_H

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "bag/bag.h"
#include "bag/selector_index.h"
#include "bag/selector_ranges.h"
#include "frame/byte_view.h"
#include "platform/xcs/xcs.h"

namespace zai {

// The ascending slots of the occurrences of selector, or of the class -30002 or -30003; empty
// when there is none. Valid until the bag next changes.
inline std::span<const int32_t> slotsOf(const zaiBAG* bag, int32_t selector) {
  if (bag->index == nullptr) return bag->small.slotsOf(selector);
  return bag->index->slotsOf(selector);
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
inline AddLook lookForAdd(zaiBAG* bag, int32_t selector) {
  if (selector < 0 && !isSystemSelector(selector)) return {false, false, 0};
  int32_t first = -1;
  bool noMemory = false;
  if (bag->index == nullptr) {
    if (bag->small.full()) return {false, false, 0};
    std::span<const int32_t> slots = bag->small.slotsOf(selector);
    if (!slots.empty()) first = slots.front();
  } else {
    if (!bag->index->settled()) return {false, false, 0};
    noMemory = !bag->index->reserveFirst(selector, &first);
  }
  return {true, noMemory, first >= 0 ? itemAt(bag, first)->itemType : 0};
}
// Enters the item of selector just appended at slot into the lists, after a ready look.
inline void appendLookedSlot(zaiBAG* bag, int32_t selector, int32_t slot) {
  if (bag->index == nullptr) {
    bag->small.append(selector, slot);
  } else {
    bag->index->appendReserved(selector, slot);
  }
}
// After a ready look: appends a copy of item at the end of the bag, writing the records of the
// vector add to tb. Returns 0, or 2071 with the bag unchanged.
int32_t appendLooked(zaiBAG* bag, const zaiPROPERTY& item, xihTHREADBLOCK* tb);
// After a ready look, when the bag's vector has room (roomForOne): appends a copy of item at the
// end of the bag with no record; the caller writes those of the vector add. Cannot fail.
inline bool roomForOne(const zaiBAG* bag) { return bag->items->count < bag->items->capacity; }
inline void storeLooked(zaiBAG* bag, const zaiPROPERTY& item) {
  zaiVECTOR* v = bag->items;
  std::memcpy(v->slots[v->count], &item, sizeof item);
  appendLookedSlot(bag, item.selector, v->count++);
}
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
// Frees the bytes of a value of a type that owns bytes, of length 1 or more, unless they lie in
// the bag's byte store.
inline void freeBytes(const zaiVALUE& value) {
  if (value.bytes.stored == 0) std::free(value.bytes.data);
}

}  // namespace zai

#endif  // ZAI_BAG_ITEM_STORE_H
