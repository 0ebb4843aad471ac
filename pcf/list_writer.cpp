// Lists: the decision whether an item is written singly or gathers later items of its selector
// into a list structure, and the list structures themselves.
//
// A list's members share its item type (and, for strings, its character set). Without reorder
// a list takes only the run of items that directly follow it; with reorder, every later item of
// the list's selector that can join, the others being passed over and written later by the main
// walk. That walk is made over the slots of the selectors concerned (the bag's selector index),
// not over every later item, so that a bag of many lists costs time in proportion to its items.
#include <algorithm>
#include <cstring>
#include <span>

#include "bag/bag_read.h"
#include "frame/function_ids.h"
#include "frame/records.h"
#include "pcf/command_rules.h"
#include "pcf/format.h"
#include "pcf/parm_writer.h"

namespace zai {
namespace {

constexpr int32_t kProbeListHeader = 0;
constexpr int32_t kProbeListValue = 1;

bool canShareList(const zaiPROPERTY& first, const zaiPROPERTY& other) {
  return other.itemType == first.itemType &&
         (first.itemType != ZAI_ITEM_STRING ||
          other.value.bytes.ccsidOrOp == first.value.bytes.ccsidOrOp);
}

// The slots of selector from start on.
std::span<const int32_t> slotsFrom(const zaiBAG* bag, int32_t selector, int32_t start) {
  std::span<const int32_t> all = selectorSlots(bag, selector);
  return all.subspan(static_cast<size_t>(std::lower_bound(all.begin(), all.end(), start) -
                                         all.begin()));
}

// The selector an item is listed under: an inquiry item's is the command's always-list selector.
int32_t listedSelector(const zaiPROPERTY& item, const zaiPCFCONTROL* ctl, Codes& codes) {
  int32_t selector = item.selector;
  if (selector == ZAI_SEL_INQUIRY) zaiMapInquiryFromCommand(ctl->command, &selector, codes);
  return selector;
}

// Appends item J of the walk when it can join and is not yet written, and marks it written.
void joinList(const zaiPROPERTY& item, int32_t slot, zaiPCFCONTROL* ctl, Codes& codes) {
  if (isWritten(ctl, slot)) return;
  zaiWritePCFListValue(item, ctl, codes);
  if (codes.ok()) markWritten(ctl, slot);
}

// The walk of a list without reorder: from index on, while the items can join.
void walkRun(const zaiPROPERTY& first, const zaiBAG* bag, int32_t index, int32_t listSelector,
             zaiPCFCONTROL* ctl, Codes& codes) {
  const int32_t n = itemCount(bag);
  for (int32_t j = index; j < n && codes.ok(); j++) {
    const zaiPROPERTY& item = *itemAt(bag, j);
    const int32_t selector = listedSelector(item, ctl, codes);
    if (!codes.ok() || selector != listSelector || !canShareList(first, item)) break;
    joinList(item, j, ctl, codes);
  }
}

// The walk of a list with reorder: every later item of the list's selector, and every later
// inquiry item (which either joins under the mapped selector or, when the command has none,
// ends the walk with 2324), in bag order.
void walkReordered(const zaiPROPERTY& first, const zaiBAG* bag, int32_t index,
                   int32_t listSelector, zaiPCFCONTROL* ctl, Codes& codes) {
  std::span<const int32_t> own = slotsFrom(bag, listSelector, index);
  std::span<const int32_t> inquiries;
  int32_t mapped = 0;
  Codes probe;
  zaiMapInquiryFromCommand(ctl->command, &mapped, probe);
  if (!probe.ok() || mapped == listSelector) inquiries = slotsFrom(bag, ZAI_SEL_INQUIRY, index);
  auto a = own.begin();
  auto b = inquiries.begin();
  while (codes.ok() && (a != own.end() || b != inquiries.end())) {
    const bool takeOwn = b == inquiries.end() || (a != own.end() && *a < *b);
    const int32_t slot = takeOwn ? *a++ : *b++;
    const zaiPROPERTY& item = *itemAt(bag, slot);
    const int32_t selector = listedSelector(item, ctl, codes);
    if (codes.ok() && selector == listSelector && canShareList(first, item)) {
      joinList(item, slot, ctl, codes);
    }
  }
}

// Whether the item at index, whose selector occurs more than once, goes into a list.
bool gathers(const zaiPROPERTY& item, zaiPCFCONTROL* ctl, const zaiBAG* bag, int32_t index) {
  if (item.itemType == ZAI_ITEM_STRING) {
    const int32_t largest = zaiFindLargestString(bag, ctl, item, index + 1);
    if (largest < 0) return false;
    ctl->commonElementLength = std::max(largest, item.value.bytes.length);
    return true;
  }
  if (bag->reorder != 0) return true;
  return index + 1 < itemCount(bag) && itemAt(bag, index + 1)->selector == item.selector &&
         itemAt(bag, index + 1)->itemType == item.itemType;
}

}  // namespace

void zaiWriteSingleOrListPCFParm(const zaiPROPERTY& item, zaiPCFCONTROL* ctl, const zaiBAG* bag,
                                 int32_t index, unsigned char* counter, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kWriteSingleOrListPCFParm, &codes.rc, ctl->thread);
  const int32_t s = item.selector;
  int32_t listSelector = s;
  bool list = false;
  if (s == ZAI_SEL_INQUIRY || isAlwaysListSelector(s)) {
    listSelector = listedSelector(item, ctl, codes);
    if (!codes.ok()) return;
    list = true;
    if (item.itemType == ZAI_ITEM_STRING) {
      const int32_t largest = zaiFindLargestString(bag, ctl, item, index + 1);
      ctl->commonElementLength = std::max(largest, item.value.bytes.length);
    }
  } else if (item.itemType == ZAI_ITEM_STRING || item.itemType == ZAI_ITEM_INTEGER ||
             item.itemType == ZAI_ITEM_INTEGER64) {
    // Only a selector that occurs more than once makes a list. Without reorder only the items
    // right behind can join, and when one can, the selector occurs more than once: the test of
    // the neighbours decides alone.
    list = (bag->reorder == 0 || selectorSlots(bag, s).size() > 1) && gathers(item, ctl, bag, index);
  }
  if (!list) return zaiWriteSinglePCFParm(item, ctl, counter, codes);

  zaiWritePCFListHeader(item, ctl, listSelector, codes);
  if (!codes.ok()) return;
  const bool stored = ctl->openIntList != nullptr || ctl->openStringList != nullptr ||
                      ctl->open64List != nullptr;
  if (stored && ctl->header == nullptr && counter != nullptr) {
    store32(counter, load32(counter) + 1);
  }
  if (bag->reorder != 0) {
    walkReordered(item, bag, index, listSelector, ctl, codes);
  } else {
    walkRun(item, bag, index, listSelector, ctl, codes);
  }
  if (codes.ok() && item.itemType == ZAI_ITEM_STRING) {
    const int64_t pad = up4(ctl->openListLength) - ctl->openListLength;
    if (ctl->openStringList != nullptr && fits(ctl, pad)) {
      std::memset(ctl->buffer + ctl->dataLength, 0, static_cast<size_t>(pad));
      unsigned char* length = ctl->openStringList + PcfCommonLayout::kLength;
      store32(length, load32(length) + static_cast<int32_t>(pad));
    }
    ctl->openListLength += pad;
    advance(ctl, pad, codes);
  }
}

int32_t zaiFindLargestString(const zaiBAG* bag, zaiPCFCONTROL* ctl, const zaiPROPERTY& item,
                             int32_t start) {
  FunctionScope scope(fn::kFindLargestString, nullptr, ctl->thread);
  int32_t largest = -1;
  auto consider = [&](const zaiPROPERTY& other, int32_t slot) {
    if (!isWritten(ctl, slot)) largest = std::max(largest, other.value.bytes.length);
  };
  if (bag->reorder != 0) {
    for (int32_t slot : slotsFrom(bag, item.selector, start)) {
      const zaiPROPERTY& other = *itemAt(bag, slot);
      if (canShareList(item, other)) consider(other, slot);
    }
  } else {
    const int32_t n = itemCount(bag);
    for (int32_t j = start; j < n; j++) {
      const zaiPROPERTY& other = *itemAt(bag, j);
      if (other.selector != item.selector || !canShareList(item, other)) break;
      consider(other, j);
    }
  }
  return largest;
}

void zaiWritePCFListHeader(const zaiPROPERTY& item, zaiPCFCONTROL* ctl, int32_t selector,
                           Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kWritePCFListHeader, &codes.rc, ctl->thread);
  int32_t type = 0;
  int64_t size = 0;
  switch (item.itemType) {
    case ZAI_ITEM_INTEGER:
      type = PCF_INTEGER_LIST;
      size = PcfIntegerListLayout::kFixed;
      break;
    case ZAI_ITEM_STRING:
      type = PCF_STRING_LIST;
      size = PcfStringListLayout::kFixed;
      break;
    case ZAI_ITEM_INTEGER64:
      type = PCF_INTEGER64_LIST;
      size = PcfInteger64ListLayout::kFixed;
      break;
    default:
      invalidItemRecord(fn::kWritePCFListHeader, kProbeListHeader, item, __LINE__);
      return codes.fail(ZAI_RC_WRONG_ITEM_TYPE);
  }
  ctl->openIntList = ctl->openStringList = ctl->open64List = nullptr;
  if (fits(ctl, size)) {
    unsigned char* p = ctl->buffer + ctl->dataLength;
    storeCommon(p, type, size, selector);
    if (type == PCF_STRING_LIST) {
      store32(p + PcfStringListLayout::kCcsid, itemCcsid(item));
      store32(p + PcfStringListLayout::kCount, 0);
      store32(p + PcfStringListLayout::kElementLength, ctl->commonElementLength);
      ctl->openStringList = p;
    } else {
      store32(p + PcfIntegerListLayout::kCount, 0);
      (type == PCF_INTEGER_LIST ? ctl->openIntList : ctl->open64List) = p;
    }
    if (ctl->header != nullptr) countStored(ctl, nullptr);
  }
  ctl->openListLength = size;
  advance(ctl, size, codes);
  dumpControlArea(fn::kWritePCFListHeader, ctl);
}

void zaiWritePCFListValue(const zaiPROPERTY& item, zaiPCFCONTROL* ctl, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kWritePCFListValue, &codes.rc, ctl->thread);
  int64_t size = 0;
  unsigned char* list = nullptr;
  int32_t countOffset = 0;
  switch (item.itemType) {
    case ZAI_ITEM_INTEGER:
      size = PcfIntegerListLayout::kElement;
      list = ctl->openIntList;
      countOffset = PcfIntegerListLayout::kCount;
      break;
    case ZAI_ITEM_STRING:
      if (item.selector == ZAI_SEL_INQUIRY) return codes.fail(ZAI_RC_WRONG_ITEM_TYPE);
      size = ctl->commonElementLength;
      list = ctl->openStringList;
      countOffset = PcfStringListLayout::kCount;
      break;
    case ZAI_ITEM_INTEGER64:
      size = PcfInteger64ListLayout::kElement;
      list = ctl->open64List;
      countOffset = PcfInteger64ListLayout::kCount;
      break;
    default:
      invalidItemRecord(fn::kWritePCFListValue, kProbeListValue, item, __LINE__);
      return codes.fail(ZAI_RC_WRONG_ITEM_TYPE);
  }
  if (list != nullptr && fits(ctl, size)) {
    unsigned char* p = ctl->buffer + ctl->dataLength;
    if (item.itemType == ZAI_ITEM_INTEGER) {
      store32(p, item.value.integer);
    } else if (item.itemType == ZAI_ITEM_INTEGER64) {
      store64(p, item.value.integer64);
    } else {
      ByteView bytes = ownBytes(item);
      const size_t n = std::min<size_t>(static_cast<size_t>(bytes.size()), static_cast<size_t>(size));
      if (n > 0) std::memcpy(p, bytes.data(), n);
      std::memset(p + n, 0, static_cast<size_t>(size) - n);
    }
    store32(list + PcfCommonLayout::kLength,
            load32(list + PcfCommonLayout::kLength) + static_cast<int32_t>(size));
    store32(list + countOffset, load32(list + countOffset) + 1);
  }
  if (item.itemType == ZAI_ITEM_STRING) ctl->openListLength += size;
  advance(ctl, size, codes);
  dumpControlArea(fn::kWritePCFListValue, ctl);
}

}  // namespace zai
