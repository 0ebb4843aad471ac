// The bag display: a heading and one line per item, each under the caller's component and
// function. Nested bags show their handle and are not entered, so the display never recurses.
#include "bag/bag_display.h"

#include <cstring>

#include "bag/bag_read.h"
#include "frame/records.h"
#include "platform/xcs/xcs.h"

namespace zai {
namespace {

bool displayOn() {
  if (xtrSharedSegment == nullptr || xtrSharedSegment->load(std::memory_order_relaxed) == 0) {
    return false;
  }
  xihTHREADBLOCK* tb = xihThreadBlock();
  return tb != nullptr && (tb->traceOptions & kXihOptDisplay) == kXihOptDisplay;
}

void dump(FnId caller, ByteView bytes) {
  xihTHREADBLOCK* tb = parmsThread();
  if (tb == nullptr) return;
  tb->parmComponent = caller.component;
  tb->parmFunction = caller.function;
  tb->parmKind = kParmKindEntry;
  xtr_data_detail(caller.component, caller.function, 2, bytes.data(), bytes.size());
}

// The first four bytes of the item's value area as an address.
const void* valueWord(const zaiPROPERTY& item) {
  uint32_t word = 0;
  std::memcpy(&word, &item.value, sizeof word);
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(word));
}

void itemLine(FnId caller, int32_t slot, const zaiPROPERTY& item) {
  switch (item.itemType) {
    case ZAI_ITEM_INTEGER:
      traceParms(caller, kParmKindEntry, "  %-2d     %-4d     (%d)", slot, item.selector,
                 itemInteger(item));
      break;
    case ZAI_ITEM_STRING:
      traceParms(caller, kParmKindEntry, "  %-2d     %-4d      ccsid: %d   String->", slot,
                 item.selector, itemCcsid(item));
      dump(caller, itemBytes(item));
      break;
    case ZAI_ITEM_BYTE_STRING:
      traceParms(caller, kParmKindEntry, "  %-2d     %-4d      String->", slot, item.selector);
      dump(caller, itemBytes(item));
      break;
    default:
      traceParms(caller, kParmKindEntry, "  %-2d     %-4d     (%p)", slot, item.selector,
                 valueWord(item));
      break;
  }
}

}  // namespace

void zaiDisplayBag(FnId caller, const zaiBAG* bag) {
  if (!displayOn()) return;
  int32_t n = itemCount(bag);
  traceParms(caller, kParmKindEntry, "Bag Details %p", static_cast<const void*>(bag));
  traceParms(caller, kParmKindEntry, "Size:%d", n);
  traceParms(caller, kParmKindEntry, "Index: Selector: Value:");
  for (int32_t slot = 0; slot < n && slot < itemCount(bag); slot++) {
    itemLine(caller, slot, *itemAt(bag, slot));
  }
}

}  // namespace zai
