// Making and destroying bags, and freeing single items.
#ifndef ZAI_BAG_BAG_LIFE_H
#define ZAI_BAG_BAG_LIFE_H

#include <cstdint>

#include "bag/bag.h"
#include "frame/codes.h"

namespace zai {

// A new bag of the given options (already checked) with its system items, in *bag. On failure
// (2071) nothing is handed out and nothing is kept.
void zaiCreateBag(int32_t options, zaiBAG** bag, Codes& codes);
// Appends the system items of a new bag; stops at the first failure, keeping what was added.
void zaiAddDefaultSystemItems(zaiBAG* bag, Codes& codes);
// Removes *bag from the handle table, frees it with every item and nested bag, and sets *bag
// to null.
void zaiDeleteBag(zaiBAG** bag, Codes& codes);
// Frees a bag that was never entered into the handle table.
void discardBag(zaiBAG* bag);
// With trace off, frees every item as zaiFreeItem would, from the last slot to the first,
// writing the records of its frees and vector removals (a nested bag's item goes through
// zaiFreeItem itself); false (nothing done) when trace is on. The bag's selector lists must be
// gone (deleted, or dropped).
bool freeItemsDirectly(zaiBAG* bag);
// The same for the last `freeing` user items, the system items staying.
bool freeUserItemsDirectly(zaiBAG* bag, int32_t freeing);
// Removes the item at slot and frees what it owns (its copy, or the bag it nests).
void zaiFreeItem(zaiBAG* bag, int32_t slot, Codes& codes);

}  // namespace zai

#endif  // ZAI_BAG_BAG_LIFE_H
