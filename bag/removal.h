// Removing items: one selector's occurrences, truncation to a number of user items, clearing.
#ifndef ZAI_BAG_REMOVAL_H
#define ZAI_BAG_REMOVAL_H

#include <cstdint>

#include "bag/bag.h"
#include "frame/codes.h"

namespace zai {

// Deletes the occurrence itemIndex of selector, or with -2 every occurrence (an absent selector
// included). Unless allowSystem, system items and nested system bags stop it with 2329; what
// was deleted before stays deleted.
void zaiDeleteItem(zaiBAG* bag, int32_t selector, int32_t itemIndex, bool allowSystem,
                   Codes& codes);
// Keeps the first count user items and every system item (2316 if fewer user items).
void zaiTruncateBag(zaiBAG* bag, int32_t count, Codes& codes);
// Frees every item and adds the system items again: the bag is as new.
void zaiClearBag(zaiBAG* bag, Codes& codes);

}  // namespace zai

#endif  // ZAI_BAG_REMOVAL_H
