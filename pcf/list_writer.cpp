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
#include "pcf/list_rule.h"
#include "pcf/parm_store.h"
#include "pcf/parm_writer.h"

namespace zai {
namespace {

constexpr int32_t kProbeListHeader = 0;
constexpr int32_t kProbeListValue = 1;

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

// The members of the list that first, at index, opens under listSelector, in bag order, first
// included: join(member, slot, codes) for each. Without reorder the list takes the items from
// index on while they can join; with reorder, every later item of the list's selector that can
// join, and every later inquiry item (which either joins under the mapped selector or, when the
// command has none, ends the walk with 2324). The walk ends at the first failure.
template <typename Join>
void walkMembers(const zaiPROPERTY& first, const zaiBAG* bag, int32_t index, int32_t listSelector,
                 zaiPCFCONTROL* ctl, Codes& codes, Join join) {
  if (!reordersItems(bag)) {
    const int32_t n = itemCount(bag);
    for (int32_t j = index; j < n && codes.ok(); j++) {
      const zaiPROPERTY& item = *itemAt(bag, j);
      const int32_t selector = listedSelector(item, ctl, codes);
      if (!codes.ok() || selector != listSelector || !canShareList(first, item)) break;
      if (!isWritten(ctl, j)) join(item, j, codes);
    }
    return;
  }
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
    if (codes.ok() && selector == listSelector && canShareList(first, item) &&
        !isWritten(ctl, slot)) {
      join(item, slot, codes);
    }
  }
}

// The bytes of one element of item in the open list.
int64_t elementLength(const zaiPROPERTY& item, const zaiPCFCONTROL* ctl) {
  switch (item.itemType) {
    case ZAI_ITEM_INTEGER: return PcfIntegerListLayout::kElement;
    case ZAI_ITEM_INTEGER64: return PcfInteger64ListLayout::kElement;
    default: return ctl->commonElementLength;
  }
}

}  // namespace

ListRule listRuleOfRepeated(const zaiPROPERTY& item, zaiPCFCONTROL* ctl, const zaiBAG* bag,
                            int32_t index) {
  bool list;
  if (item.itemType == ZAI_ITEM_STRING) {
    const int32_t largest = zaiFindLargestString(bag, ctl, item, index + 1);
    list = largest >= 0;
    if (list) ctl->commonElementLength = std::max(largest, itemLength(item));
  } else {
    list = reordersItems(bag) || itemAt(bag, index + 1)->itemType == item.itemType;
  }
  return list ? ListRule::kList : ListRule::kSingle;
}

ListRule forcedList(const zaiPROPERTY& item, zaiPCFCONTROL* ctl, const zaiBAG* bag, int32_t index,
                    int32_t* listSelector, Codes& codes) {
  *listSelector = listedSelector(item, ctl, codes);
  if (!codes.ok()) return ListRule::kFailed;
  if (item.itemType == ZAI_ITEM_STRING) {
    const int32_t largest = zaiFindLargestString(bag, ctl, item, index + 1);
    ctl->commonElementLength = std::max(largest, itemLength(item));
  }
  return ListRule::kList;
}

void zaiWriteSingleOrListPCFParm(const zaiPROPERTY& item, zaiPCFCONTROL* ctl, const zaiBAG* bag,
                                 int32_t index, unsigned char* counter, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kWriteSingleOrListPCFParm, &codes.rc, ctl->thread);
  int32_t listSelector = 0;
  switch (listRuleOf(item, ctl, RuleBag(bag), index, &listSelector, codes)) {
    case ListRule::kSingle:
      return zaiWriteSinglePCFParm(item, ctl, counter, codes);
    case ListRule::kList:
      return writeListFrom(item, ctl, bag, index, listSelector, counter, codes);
    case ListRule::kFailed:
      return;
  }
}

void writeListFrom(const zaiPROPERTY& item, zaiPCFCONTROL* ctl, const zaiBAG* bag, int32_t index,
                   int32_t listSelector, unsigned char* counter, Codes& codes) {
  zaiWritePCFListHeader(item, ctl, listSelector, codes);
  if (!codes.ok()) return;
  const bool stored = ctl->openIntList != nullptr || ctl->openStringList != nullptr ||
                      ctl->open64List != nullptr;
  if (stored && ctl->header == nullptr && counter != nullptr) {
    store32(counter, load32(counter) + 1);
  }
  walkMembers(item, bag, index, listSelector, ctl, codes,
              [ctl](const zaiPROPERTY& member, int32_t slot, Codes& c) {
                zaiWritePCFListValue(member, ctl, c);
                if (c.ok()) markWritten(ctl, slot);
              });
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

int64_t countedListLength(const zaiPROPERTY& item, zaiPCFCONTROL* ctl, const zaiBAG* bag,
                          int32_t index) {
  Codes rule;
  int32_t listSelector = 0;
  if (listRuleOf(item, ctl, RuleBag(bag), index, &listSelector, rule) != ListRule::kList) return -1;
  const int64_t fixed = listShapeOf(item.itemType).fixed;
  if (fixed < 0) return -1;
  int64_t length = fixed;
  walkMembers(item, bag, index, listSelector, ctl, rule,
              [ctl, &length](const zaiPROPERTY& member, int32_t slot, Codes&) {
                length += elementLength(member, ctl);
                markWritten(ctl, slot);
              });
  return item.itemType == ZAI_ITEM_STRING ? up4(length) : length;
}

int32_t zaiFindLargestString(const zaiBAG* bag, zaiPCFCONTROL* ctl, const zaiPROPERTY& item,
                             int32_t start) {
  FunctionScope scope(fn::kFindLargestString, nullptr, ctl->thread);
  int32_t largest = -1;
  auto consider = [&](const zaiPROPERTY& other, int32_t slot) {
    if (!isWritten(ctl, slot)) largest = std::max(largest, itemLength(other));
  };
  if (reordersItems(bag)) {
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
  const PcfListShape shape = listShapeOf(item.itemType);
  if (shape.fixed < 0) {
    invalidItemRecord(fn::kWritePCFListHeader, kProbeListHeader, item, __LINE__);
    return codes.fail(ZAI_RC_WRONG_ITEM_TYPE);
  }
  ctl->openIntList = ctl->openStringList = ctl->open64List = nullptr;
  if (fits(ctl, shape.fixed)) {
    unsigned char* p = ctl->buffer + ctl->dataLength;
    storeListHeader(p, shape, selector, item, ctl->commonElementLength);
    (shape.type == PCF_STRING_LIST    ? ctl->openStringList
     : shape.type == PCF_INTEGER_LIST ? ctl->openIntList
                                      : ctl->open64List) = p;
    if (ctl->header != nullptr) countStored(ctl, nullptr);
  }
  ctl->openListLength = shape.fixed;
  advance(ctl, shape.fixed, codes);
  dumpControlArea(fn::kWritePCFListHeader, ctl);
}

void zaiWritePCFListValue(const zaiPROPERTY& item, zaiPCFCONTROL* ctl, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kWritePCFListValue, &codes.rc, ctl->thread);
  const PcfListShape shape = listShapeOf(item.itemType);
  if (shape.fixed < 0) {
    invalidItemRecord(fn::kWritePCFListValue, kProbeListValue, item, __LINE__);
    return codes.fail(ZAI_RC_WRONG_ITEM_TYPE);
  }
  if (item.itemType == ZAI_ITEM_STRING && item.selector == ZAI_SEL_INQUIRY) {
    return codes.fail(ZAI_RC_WRONG_ITEM_TYPE);
  }
  const int64_t size = elementLength(item, ctl);
  unsigned char* list = shape.type == PCF_STRING_LIST    ? ctl->openStringList
                        : shape.type == PCF_INTEGER_LIST ? ctl->openIntList
                                                         : ctl->open64List;
  if (list != nullptr && fits(ctl, size)) {
    storeListValue(list, shape, ctl->buffer + ctl->dataLength, item, size);
  }
  if (item.itemType == ZAI_ITEM_STRING) ctl->openListLength += size;
  advance(ctl, size, codes);
  dumpControlArea(fn::kWritePCFListValue, ctl);
}

}  // namespace zai
