// The sizes the writer counts before it stores: of one item written singly, of a nested bag's
// items, and the lowest header version a bag's items need.
//
// A group's size is counted, not written: the items of the nested bag are walked with the
// single-or-list rule, so that the lists inside come out at their exact length, but nothing is
// stored and no failure of the writing itself (an inquiry item without an always-list selector,
// a list of a type that no list carries) is raised here; the writing pass reports those. What a
// size can fail on is a size that cannot be had: an impossible item type, a nested bag the
// writer cannot carry, an empty slot, a message past the greatest length.
#include <algorithm>

#include "bag/bag_read.h"
#include "frame/function_ids.h"
#include "frame/records.h"
#include "pcf/control_area.h"
#include "pcf/format.h"
#include "pcf/list_rule.h"
#include "pcf/parm_store.h"
#include "pcf/parm_writer.h"

namespace zai {
namespace {

constexpr int32_t kProbeSize = 5;

}  // namespace

void zaiGetParameterSize(const zaiPROPERTY& item, const zaiPCFCONTROL* ctl, int64_t* size,
                         int64_t* dataLength, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kGetParameterSize, &codes.rc, ctl->thread);
  const bool counted =
      item.itemType == ZAI_ITEM_STRING || item.itemType == ZAI_ITEM_BYTE_STRING_FILTER;
  *dataLength = counted ? itemLength(item) : 0;
  if (item.itemType == ZAI_ITEM_BAG) {
    const zaiBAG* nested = nestedBag(item);
    if (nested == nullptr) return codes.fail(ZAI_RC_BAG_HANDLE);
    if (!isGroupBag(nested)) return codes.fail(ZAI_RC_NESTED_NOT_GROUP);
    if (ctl->depth >= kPcfMaxGroupDepth) return codes.fail(ZAI_RC_PCF_HEADER);
    int64_t group = 0;
    zaiGetGroupSize(nested, ctl->base + ctl->dataLength + pcfGroupLength(), ctl->depth + 1, &group,
                    codes);
    if (codes.ok()) *size = pcfGroupLength() + group;
    return;
  }
  *size = plainLength(item);
  if (*size < 0) {
    invalidItemRecord(fn::kGetParameterSize, kProbeSize, item, __LINE__);
    codes.fail(ZAI_RC_WRONG_ITEM_TYPE);
  }
}

void zaiGetGroupSize(const zaiBAG* bag, int64_t base, int32_t depth, int64_t* size, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kGetGroupSize, &codes.rc);
  *size = 0;
  // A control area without a buffer: the running count, the command (none in a nested bag) and
  // the written flags of the items that lists take.
  ControlArea area;
  zaiPCFCONTROL* ctl = area.prepare(fn::kGetGroupSize, bag, 0, nullptr, 0, base, depth, codes);
  if (ctl == nullptr) return;
  const int32_t n = itemCount(bag);
  for (int32_t i = 0; i < n; i++) {
    const zaiPROPERTY* item = itemAt(bag, i);
    if (item == nullptr) return codes.fail(ZAI_RC_ITEM_TYPE_ADDRESS);
    if (item->selector < 0 || isWritten(ctl, i)) continue;
    int64_t itemSize = listsItems(bag) ? countedListLength(*item, ctl, bag, i) : -1;
    if (itemSize < 0) {
      int64_t dataLength = 0;
      zaiGetParameterSize(*item, ctl, &itemSize, &dataLength, codes);
      if (!codes.ok()) return;
    }
    if (!advance(ctl, itemSize, codes)) return;
  }
  *size = ctl->dataLength;
}

void zaiCheckRequiredVersion(const zaiBAG* bag, int32_t* version, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kCheckRequiredVersion, &codes.rc);
  const int32_t n = itemCount(bag);
  int32_t needs = kPcfVersion1;
  for (int32_t i = 0; i < n && needs < kPcfVersionMax; i++) {
    needs = std::max(needs, versionOf(itemAt(bag, i)->itemType));
  }
  *version = needs;
}

}  // namespace zai
