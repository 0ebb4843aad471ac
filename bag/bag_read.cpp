// The read interface of a bag.
#include "bag/bag_read.h"

#include "bag/bag_handles.h"
#include "bag/integers.h"
#include "bag/item_store.h"
#include "bag/selectors.h"
#include "frame/caller_memory.h"
#include "frame/records.h"

namespace zai {

// Forwards the reads of a bag to the selector, integer and handle code behind one small interface.
// Only findItem decides something itself, namely which of two searches to run.
std::span<const int32_t> selectorSlots(const zaiBAG* bag, int32_t selector) {
  return slotsOf(bag, selector);
}

const zaiPROPERTY* findItem(const zaiBAG* bag, int32_t start, int32_t selector, int32_t itemIndex,
                            int32_t* slot, Codes& codes) {
  // The quiet search takes no start slot, so a start of 3, say, goes to zaiFindSelector even when
  // the records are quiet.
  if (start == 0) {
    xihTHREADBLOCK* tb = callingThread();
    if (recordsQuiet(tb)) return findSelectorQuietly(bag, selector, itemIndex, slot, tb, codes);
  }
  return zaiFindSelector(bag, start, selector, itemIndex, slot, codes);
}

void readInteger(const zaiBAG* bag, int32_t selector, int32_t itemIndex, int32_t* value,
                 Codes& codes) {
  zaiInquireInteger(bag, selector, itemIndex, value, codes);
}

zaiBAG* nestedBag(const zaiPROPERTY& item) { return resolveNested(item); }

}  // namespace zai
