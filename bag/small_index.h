// The selector lists of a small bag, held inside the bag record: up to kSmallIndexItems items,
// with no memory of their own. For each selector the slots of its occurrences, and the slots of
// the user and of the system items, each ascending, as the selector index (bag/selector_index.h)
// gives them for larger bags. A bag starts with these lists and moves to the selector index when
// it grows past them.
//
// A plain record, zeroed with the bag record: all zeros is the empty list. Like the bag, not
// locked; lookups only read.
#ifndef ZAI_BAG_SMALL_INDEX_H
#define ZAI_BAG_SMALL_INDEX_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "zai.h"

namespace zai {

// Measured with callgrind: an add, an inquire and a delete on a bag of 22 or 29 items cost about
// 3,250 instructions with these lists and 3,850 with the selector index, whose cost stays flat
// from there; the lists grow by a few instructions per item. So they serve up to 32 items (the
// bag record then fills a 512-byte block).
inline constexpr int32_t kSmallIndexItems = 32;

struct SmallIndex {
  int32_t count;  // items
  int32_t users;  // user items (selector 0 or more)
  // The items' selectors and slots, ordered by selector and then slot: a selector's slots lie
  // side by side in slots.
  int32_t selectors[kSmallIndexItems];
  int32_t slots[kSmallIndexItems];
  // The user items' slots at [0, users), the system items' at the top end, each ascending.
  int32_t classSlots[kSmallIndexItems];

  bool full() const { return count == kSmallIndexItems; }
  // Forgets every item: only the entries in use are ever read.
  void clear() {
    count = 0;
    users = 0;
  }
  // The ascending slots of selector, or of the class -30002 or -30003; empty when none.
  std::span<const int32_t> slotsOf(int32_t selector) const {
    if (selector == ZAI_SEL_ALL_USER || selector == ZAI_SEL_ALL_SYSTEM)
      return classSlotsOf(selector);
    const int32_t* end = selectors + count;
    const int32_t* lo = std::lower_bound(selectors, end, selector);
    // Most selectors occur once or twice: the run is walked rather than searched.
    const int32_t* hi = lo;
    while (hi != end && *hi == selector) ++hi;
    return {slots + (lo - selectors), static_cast<size_t>(hi - lo)};
  }
  // The ascending slots of the class -30002 or -30003.
  std::span<const int32_t> classSlotsOf(int32_t selector) const;
  // Records an item appended at slot, the bag's new last slot. Not when full.
  void append(int32_t selector, int32_t slot);
  // Becomes a copy of other, copying only the entries in use.
  void assign(const SmallIndex& other);
  // The item of selector at slot was removed and the items behind it moved down one slot.
  void removed(int32_t slot, int32_t selector);
};

}  // namespace zai

#endif  // ZAI_BAG_SMALL_INDEX_H
