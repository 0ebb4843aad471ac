// Which selectors occur more than once in a small bag, for the writer's walk over a bag with
// reorder, where an item is written singly only when its selector occurs once. The table counts
// the bag's items once, on the caller's stack, in place of a look at the selector index per item.
// Valid until the bag changes; used on one thread.
#ifndef ZAI_PCF_REPEATED_SELECTORS_H
#define ZAI_PCF_REPEATED_SELECTORS_H

#include <cstdint>
#include <cstring>

#include "bag/bag.h"
#include "bag/bag_read.h"

namespace zai {

class RepeatedSelectors {
 public:
  // The most items the table counts.
  static constexpr int32_t kMaxItems = 64;

  // Counts the user items (selector 0 or more) of items; false, with nothing counted, when there
  // are more than kMaxItems items or an empty slot.
  bool fill(const ItemsView& items) {
    const int32_t n = items.size();
    if (n > kMaxItems) return false;
    std::memset(counts_, 0, sizeof counts_);
    for (int32_t i = 0; i < n; i++) {
      const zaiPROPERTY* item = items[i];
      if (item == nullptr) return false;
      const int32_t selector = item->selector;
      if (selector < 0) continue;
      const uint32_t cell = cellOf(selector);
      if (counts_[cell] < 2) counts_[cell]++;
      selectors_[cell] = selector;
    }
    return true;
  }

  // Whether selector (0 or more) occurs more than once among the items counted.
  bool repeated(int32_t selector) const {
    const uint32_t cell = cellOf(selector);
    return counts_[cell] > 1;
  }

 private:
  // Twice as many cells as items, open addressing: a selector's cell is the first from its hash
  // that is free or holds it.
  static constexpr uint32_t kCells = 2 * kMaxItems;
  static_assert(kCells == 1u << 7, "cellOf keeps 7 bits of the hash");

  uint32_t cellOf(int32_t selector) const {
    uint32_t cell = (static_cast<uint32_t>(selector) * 0x9E3779B1u) >> 25;
    while (counts_[cell] != 0 && selectors_[cell] != selector) cell = (cell + 1) % kCells;
    return cell;
  }

  uint8_t counts_[kCells];
  int32_t selectors_[kCells];
};

}  // namespace zai

#endif  // ZAI_PCF_REPEATED_SELECTORS_H
