// The one table of selector classes and ranges, and the predicates over it: which selectors are
// system or special, which range each item type takes when a bag checks selectors, and the
// ranges of calls without an item type.
#ifndef ZAI_BAG_SELECTOR_RANGES_H
#define ZAI_BAG_SELECTOR_RANGES_H

#include <cstdint>

#include "zai.h"

namespace zai {

struct SelectorRange {
  int32_t first;
  int32_t last;
  constexpr bool holds(int32_t s) const { return s >= first && s <= last; }
};

inline constexpr SelectorRange kSystemSelectors{-9, -1};
inline constexpr SelectorRange kIntegerSelectors{1, 2000};      // types 1, 5, 7
inline constexpr SelectorRange kStringSelectors{2001, 4000};    // types 2, 6
inline constexpr SelectorRange kReplyBagSelectors{4001, 6000};  // type 3, read only
inline constexpr SelectorRange kByteStringSelectors{6001, 8000};  // types 4, 8
inline constexpr SelectorRange kGroupSelectors{8001, 9000};     // type 3
inline constexpr SelectorRange kUserSelectors{1, 9000};         // any type

inline bool isSystemSelector(int32_t s) { return kSystemSelectors.holds(s); }
inline bool isSpecialSelector(int32_t s) {
  return s == ZAI_SEL_ALL || s == ZAI_SEL_ALL_USER || s == ZAI_SEL_ALL_SYSTEM;
}

// The range test of an item type (1 to 8) for a selector of 0 or more. Bag items take the group
// range, and when not being added also the range of the reply bags.
inline bool selectorFitsType(int32_t selector, int32_t itemType, bool addBag) {
  switch (itemType) {
    case ZAI_ITEM_INTEGER:
    case ZAI_ITEM_INTEGER_FILTER:
    case ZAI_ITEM_INTEGER64:
      return kIntegerSelectors.holds(selector);
    case ZAI_ITEM_STRING:
    case ZAI_ITEM_STRING_FILTER:
      return kStringSelectors.holds(selector);
    case ZAI_ITEM_BYTE_STRING:
    case ZAI_ITEM_BYTE_STRING_FILTER:
      return kByteStringSelectors.holds(selector);
    case ZAI_ITEM_BAG:
      return kGroupSelectors.holds(selector) ||
             (!addBag && kReplyBagSelectors.holds(selector));
    default:
      return true;
  }
}

// The attributes an inquiry item may ask for: integers, strings and byte strings.
inline bool isInquirableSelector(int32_t s) {
  return kIntegerSelectors.holds(s) || kStringSelectors.holds(s) || kByteStringSelectors.holds(s);
}

}  // namespace zai

#endif  // ZAI_BAG_SELECTOR_RANGES_H
