// Selectors and item lookup: selector classes and ranges, the search by selector and item index,
// counting, and the selector test of group bags.
#ifndef ZAI_BAG_SELECTORS_H
#define ZAI_BAG_SELECTORS_H

#include <cstdint>
#include <span>

#include "bag/bag.h"
#include "bag/selector_ranges.h"
#include "frame/codes.h"
#include "platform/xcs/xcs.h"

namespace zai {

// System selectors pass; other negative selectors give 2318; a selector of 0 or more is held to
// the range of itemType (1 to 8) when the bag checks selectors or force is set (2304).
void zaiCheckSelector(const zaiBAG* bag, int32_t selector, int32_t itemType, bool addBag,
                      bool force, Codes& codes);
// Exactly one occurrence of selector in the bag: 2309 for none, 2305 for more. Returns the
// selector's slots, valid until the bag next changes.
std::span<const int32_t> zaiCheckUniqueSelector(const zaiBAG* bag, int32_t selector,
                                                Codes& codes);
// The item of selector (or of a special selector's class) at itemIndex, counting from slot start;
// its slot in *slot. The result is to be used only when codes are ok.
zaiPROPERTY* zaiFindSelector(const zaiBAG* bag, int32_t start, int32_t selector, int32_t itemIndex,
                             int32_t* slot, Codes& codes);
// zaiFindSelector from slot 0 for a thread whose records are quiet (recordsQuiet(tb)): the item
// is looked up in the bag's lists at once, with the records of the full path written directly.
zaiPROPERTY* findSelectorQuietly(const zaiBAG* bag, int32_t selector, int32_t itemIndex,
                                 int32_t* slot, xihTHREADBLOCK* tb, Codes& codes);
// The items from slot start on that match selector (or its class). Never fails.
int32_t zaiCountItems(const zaiBAG* bag, int32_t start, int32_t selector);
// Every item of the bag, and of the bags nested in it, passes the forced selector test of its
// type (bag items with addBag set); nested handles must name live bags (2320).
void zaiCheckGroupSelectors(const zaiBAG* bag, Codes& codes);
// The selector and item type of the item found by selector and itemIndex.
void zaiInquireItemInfo(const zaiBAG* bag, int32_t selector, int32_t itemIndex,
                        int32_t* outSelector, int32_t* itemType, Codes& codes);

}  // namespace zai

#endif  // ZAI_BAG_SELECTORS_H
