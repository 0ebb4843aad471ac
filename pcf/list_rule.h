// The single-or-list rule, the one decision of every route through the writer: whether an item of
// a bag with list form is written singly or opens a list that gathers later items of its
// selector; and the writing and counting of such a list. Implemented in pcf/list_writer.cpp.
// Works on one control area, on the writing thread only.
#ifndef ZAI_PCF_LIST_RULE_H
#define ZAI_PCF_LIST_RULE_H

#include <cstdint>

#include "bag/bag.h"
#include "bag/bag_read.h"
#include "frame/codes.h"
#include "pcf/command_rules.h"
#include "pcf/control_area.h"

namespace zai {

// How the single-or-list rule writes an item; kFailed when the rule itself fails.
enum class ListRule : uint8_t { kSingle, kList, kFailed };

// A bag as the single-or-list rule reads it, its items and options taken once for a walk.
struct RuleBag {
  explicit RuleBag(const zaiBAG* b) : RuleBag(b, reordersItems(b)) {}
  // With the bag's reorder option as the caller read it, for a walk compiled for one ordering.
  RuleBag(const zaiBAG* b, bool reorders) : bag(b), items(b), reorder(reorders) {}
  const zaiBAG* bag;
  ItemsView items;
  bool reorder;
};

// The single-or-list rule, the one decision of every route: whether the item at index of the
// bag (one with list form) is written singly or opens a list, and under which selector
// (*listSelector: an inquiry item's is the always-list selector of ctl's command, 2324 when it
// has none). For a string list the common element length of ctl is set.
ListRule listRuleOf(const zaiPROPERTY& item, zaiPCFCONTROL* ctl, RuleBag rb, int32_t index,
                    int32_t* listSelector, Codes& codes);
// The list that item at index opens under listSelector: its header, its members (marked
// written), and for strings the pad.
void writeListFrom(const zaiPROPERTY& item, zaiPCFCONTROL* ctl, const zaiBAG* bag, int32_t index,
                   int32_t listSelector, unsigned char* counter, Codes& codes);
// The bytes of the list that item at index opens, its members marked written; -1 when the rule
// writes the item singly, and also where the writing would fail (no always-list selector, a type
// that no list carries): those failures are the writing pass's to report.
int64_t countedListLength(const zaiPROPERTY& item, zaiPCFCONTROL* ctl, const zaiBAG* bag,
                          int32_t index);

// The parts of the rule out of line: an item whose selector occurs more than once; an item whose
// selector is always listed.
ListRule listRuleOfRepeated(const zaiPROPERTY& item, zaiPCFCONTROL* ctl, const zaiBAG* bag,
                            int32_t index);
ListRule forcedList(const zaiPROPERTY& item, zaiPCFCONTROL* ctl, const zaiBAG* bag, int32_t index,
                    int32_t* listSelector, Codes& codes);

// Items of an always-list selector, and inquiry items, are always listed. The inquiry selector
// lies in the range of the always-list ones, so one test passes over every other selector.
inline bool alwaysListed(int32_t selector) {
  static_assert(ZAI_SEL_INQUIRY >= kFirstAlwaysListSelector &&
                ZAI_SEL_INQUIRY <= kLastAlwaysListSelector);
  return inAlwaysListRange(selector) &&
         (selector == ZAI_SEL_INQUIRY || inquiryTableHolds(selector));
}

inline ListRule listRuleOf(const zaiPROPERTY& item, zaiPCFCONTROL* ctl, RuleBag rb,
                           int32_t index, int32_t* listSelector, Codes& codes) {
  const int32_t s = item.selector;
  if (alwaysListed(s)) {
    // Through a local of its own, so that the caller's selector is never taken by address and
    // can stay in a register over a walk.
    int32_t forced = s;
    const ListRule rule = forcedList(item, ctl, rb.bag, index, &forced, codes);
    *listSelector = forced;
    return rule;
  }
  *listSelector = s;
  // Only a selector that occurs more than once makes a list. Without reorder only the items
  // right behind can join, so the neighbour decides; it is looked at first, as it settles most
  // items.
  if (!rb.reorder && (index + 1 >= rb.items.size() || rb.items[index + 1]->selector != s)) {
    return ListRule::kSingle;
  }
  const int32_t type = item.itemType;
  if (type != ZAI_ITEM_STRING && type != ZAI_ITEM_INTEGER && type != ZAI_ITEM_INTEGER64) {
    return ListRule::kSingle;
  }
  if (rb.reorder && selectorSlots(rb.bag, s).size() <= 1) return ListRule::kSingle;
  return listRuleOfRepeated(item, ctl, rb.bag, index);
}

// Whether other can join first's list: the same item type and, for strings, character set.
inline bool canShareList(const zaiPROPERTY& first, const zaiPROPERTY& other) {
  return other.itemType == first.itemType &&
         (first.itemType != ZAI_ITEM_STRING || itemCcsid(other) == itemCcsid(first));
}

}  // namespace zai

#endif  // ZAI_PCF_LIST_RULE_H
