// Integer items, internal calls.
#include "bag/integers.h"

#include "bag/item_ops.h"

namespace zai {
namespace {

using Integer = ScalarItem<ZAI_ITEM_INTEGER, int32_t, IntegerSlot, fn::kAddInteger, fn::kSetInteger,
                           fn::kInquireInteger>;
using Integer64 = ScalarItem<ZAI_ITEM_INTEGER64, int64_t, Integer64Slot, fn::kAddInteger64,
                             fn::kSetInteger64, fn::kInquireInteger64>;

}  // namespace

void zaiAddInteger(zaiBAG* bag, int32_t selector, int32_t value, Codes& codes) {
  // The braces leave the op of ScalarIn at 0, which make ignores because IntegerSlot has no
  // operator.
  addItem<Integer>(bag, selector, {value}, codes);
}
void zaiAddInteger64(zaiBAG* bag, int32_t selector, int64_t value, Codes& codes) {
  addItem<Integer64>(bag, selector, {value}, codes);
}
void addIntegerQuietly(zaiBAG* bag, int32_t selector, int32_t value, xihTHREADBLOCK* tb,
                       Codes& codes) {
  addItemQuietly<Integer>(bag, selector, {value}, tb, codes);
}
void addInteger64Quietly(zaiBAG* bag, int32_t selector, int64_t value, xihTHREADBLOCK* tb,
                         Codes& codes) {
  addItemQuietly<Integer64>(bag, selector, {value}, tb, codes);
}
void zaiInquireInteger(const zaiBAG* bag, int32_t selector, int32_t itemIndex, int32_t* value,
                       Codes& codes) {
  inquireItem<Integer>(bag, selector, itemIndex, {value}, codes);
}
void zaiInquireInteger64(const zaiBAG* bag, int32_t selector, int32_t itemIndex, int64_t* value,
                         Codes& codes) {
  inquireItem<Integer64>(bag, selector, itemIndex, {value}, codes);
}
void zaiSetInteger(zaiBAG* bag, int32_t selector, int32_t itemIndex, int32_t value, Codes& codes) {
  // slotsOf also answers for selector classes, so special selectors stay off the shortcut and take
  // the full lookup.
  if (itemIndex == ZAI_INDEX_ONLY && !isSpecialSelector(selector)) {
    xihTHREADBLOCK* tb = callingThread();
    // A false return has written no record and changed nothing, so setItem can start afresh and
    // report the reason. The shortcut leaves codes alone, so success must clear what an earlier
    // call left there.
    if (recordsQuiet(tb) && setOnlyIntegerDirectly(bag, selector, value, tb)) return codes.clear();
  }
  setItem<Integer>(bag, selector, itemIndex, {value}, codes);
}
void zaiSetInteger64(zaiBAG* bag, int32_t selector, int32_t itemIndex, int64_t value,
                     Codes& codes) {
  setItem<Integer64>(bag, selector, itemIndex, {value}, codes);
}

bool setOnlyIntegerDirectly(zaiBAG* bag, int32_t selector, int32_t value, xihTHREADBLOCK* tb) {
  std::span<const int32_t> slots = slotsOf(bag, selector);
  if (slots.size() != 1) return false;
  zaiPROPERTY* item = itemAt(bag, slots.front());
  if (item->itemType != ZAI_ITEM_INTEGER) return false;
  // Mirrors the nesting of a successful setItem with this index: set, lookup, uniqueness check,
  // then the exits in reverse, each with 0. If the records of that path change, these must too.
  static constexpr RecordStep kSetOnly[] = {
      entryStep(fn::kSetInteger),          entryStep(fn::kFindSelector),
      entryStep(fn::kCheckUniqueSelector), exitStep(fn::kCheckUniqueSelector, 0),
      exitStep(fn::kFindSelector, 0),      exitStep(fn::kSetInteger, 0)};
  replayRecords<kSetOnly>(tb);
  // Overwriting in place keeps slot and selector, so the selector lists stay in step.
  item->value.integer = value;
  return true;
}

void readBagCcsid(const zaiBAG* bag, int32_t* ccsid, Codes& codes) {
  // Index 0 takes the first occurrence, where -1 would need exactly one.
  zaiInquireInteger(bag, ZAI_SEL_CCSID, 0, ccsid, codes);
}

}  // namespace zai
