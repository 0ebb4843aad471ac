// Filter items, internal calls: each the plain item type of its value with an operator.
#include "bag/filters.h"

#include "bag/byte_items.h"
#include "bag/item_ops.h"

namespace zai {
namespace {

using IntegerFilter = ScalarItem<ZAI_ITEM_INTEGER_FILTER, int32_t, IntegerFilterSlot,
                                 fn::kAddIntegerFilter, fn::kSetIntegerFilter,
                                 fn::kInquireIntegerFilter>;
using StringFilter = BytesItem<ZAI_ITEM_STRING_FILTER, ' ', fn::kAddStringFilter,
                               fn::kSetStringFilter, fn::kInquireStringFilter>;
using ByteStringFilter = BytesItem<ZAI_ITEM_BYTE_STRING_FILTER, 0, fn::kAddByteStringFilter,
                                   fn::kSetByteStringFilter, fn::kInquireByteStringFilter>;

}  // namespace

// The calls below pack their arguments into one value, character set and operator included where
// there is one, and hand it to the shared templates addItem, inquireItem and setItem, which do the
// bag work and report through codes. The three item types above fix what differs: the item type,
// the padding byte and the function identifiers. The operator travels with the value and is not
// tested on this path; isFilterOperator stands apart from it.
bool isFilterOperator(int32_t op) {
  switch (op) {
    case ZAI_FILTER_LESS:
    case ZAI_FILTER_EQUAL:
    case ZAI_FILTER_NOT_GREATER:
    case ZAI_FILTER_GREATER:
    case ZAI_FILTER_NOT_EQUAL:
    case ZAI_FILTER_NOT_LESS:
    case ZAI_FILTER_LIKE:
    case ZAI_FILTER_NOT_LIKE:
    case ZAI_FILTER_CONTAINS:
    case ZAI_FILTER_EXCLUDES:
    case ZAI_FILTER_CONTAINS_GEN:
    case ZAI_FILTER_EXCLUDES_GEN:
      return true;
    default:
      return false;
  }
}

void zaiAddIntegerFilter(zaiBAG* bag, int32_t selector, int32_t value, int32_t op, Codes& codes) {
  addItem<IntegerFilter>(bag, selector, {value, op}, codes);
}
void zaiInquireIntegerFilter(const zaiBAG* bag, int32_t selector, int32_t itemIndex,
                             int32_t* value, int32_t* op, Codes& codes) {
  // The braces hold addresses here, where the add and the set hold values. Both have to be usable
  // by now; the exported call tests them first.
  inquireItem<IntegerFilter>(bag, selector, itemIndex, {value, op}, codes);
}
void zaiSetIntegerFilter(zaiBAG* bag, int32_t selector, int32_t itemIndex, int32_t value,
                         int32_t op, Codes& codes) {
  setItem<IntegerFilter>(bag, selector, itemIndex, {value, op}, codes);
}

void zaiAddStringFilter(zaiBAG* bag, int32_t selector, ByteView bytes, int32_t ccsid, int32_t op,
                        Codes& codes) {
  // The character set is stored as it arrives, so a caller that wants the bag's must read it and
  // refuse -1 beforehand, as the exported add does.
  addItem<StringFilter>(bag, selector, BytesIn{bytes, ccsid, op}, codes);
}
void zaiInquireStringFilter(const zaiBAG* bag, int32_t selector, int32_t itemIndex,
                            int32_t bufferLength, void* buffer, int32_t* length, int32_t* ccsid,
                            int32_t* op, Codes& codes) {
  inquireItem<StringFilter>(bag, selector, itemIndex,
                            BytesOut{bufferLength, buffer, length, ccsid, op}, codes);
}
void zaiSetStringFilter(zaiBAG* bag, int32_t selector, int32_t itemIndex, ByteView bytes,
                        int32_t op, Codes& codes) {
  // The 0 only fills the character-set place: a filter changed while the bag is at 1208 ends up
  // with 1208, whatever it was added with.
  setItem<StringFilter>(bag, selector, itemIndex, BytesIn{bytes, 0, op}, codes);
}

void zaiAddByteStringFilter(zaiBAG* bag, int32_t selector, ByteView bytes, int32_t op,
                            Codes& codes) {
  // A byte string has no character set, so the 0 is never shown with the item. An empty view is
  // accepted and stored as an empty value.
  addItem<ByteStringFilter>(bag, selector, BytesIn{bytes, 0, op}, codes);
}
void zaiInquireByteStringFilter(const zaiBAG* bag, int32_t selector, int32_t itemIndex,
                                int32_t bufferLength, void* buffer, int32_t* length, int32_t* op,
                                Codes& codes) {
  // The null pointer stands in the character-set place, as an output that is not wanted.
  inquireItem<ByteStringFilter>(bag, selector, itemIndex,
                                BytesOut{bufferLength, buffer, length, nullptr, op}, codes);
}
void zaiSetByteStringFilter(zaiBAG* bag, int32_t selector, int32_t itemIndex, ByteView bytes,
                            int32_t op, Codes& codes) {
  setItem<ByteStringFilter>(bag, selector, itemIndex, BytesIn{bytes, 0, op}, codes);
}

}  // namespace zai
