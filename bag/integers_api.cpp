// Exported calls of integer items and inquiry items.
#include "bag/bag_checks.h"
#include "bag/integers.h"
#include "bag/selector_ranges.h"
#include "frame/api_call.h"

using namespace zai;

namespace {

// The internal calls by value width.
void add(zaiBAG* b, int32_t s, int32_t v, Codes& c) { zaiAddInteger(b, s, v, c); }
void add(zaiBAG* b, int32_t s, int64_t v, Codes& c) { zaiAddInteger64(b, s, v, c); }
void set(zaiBAG* b, int32_t s, int32_t i, int32_t v, Codes& c) { zaiSetInteger(b, s, i, v, c); }
void set(zaiBAG* b, int32_t s, int32_t i, int64_t v, Codes& c) { zaiSetInteger64(b, s, i, v, c); }
// Inquire is chosen by the pointer type, and int32_t* does not convert to int64_t*, so a
// mismatched width fails to compile.
void inquire(const zaiBAG* b, int32_t s, int32_t i, int32_t* v, Codes& c) {
  zaiInquireInteger(b, s, i, v, c);
}
void inquire(const zaiBAG* b, int32_t s, int32_t i, int64_t* v, Codes& c) {
  zaiInquireInteger64(b, s, i, v, c);
}

// Gives the checks the same item type that the overloads above will store or look for: 4 bytes
// select ZAI_ITEM_INTEGER, 8 bytes ZAI_ITEM_INTEGER64.
template <typename Value>
constexpr int32_t kItemType = sizeof(Value) == 8 ? ZAI_ITEM_INTEGER64 : ZAI_ITEM_INTEGER;

// The first callback lists the parameters for the trace, the second checks and does the work. The
// TraceParam objects are declared outside both, so they live until runExported returns.
template <typename Value>
void addInteger(const ExportedCall& desc, int32_t Bag, int32_t Selector, Value ItemValue,
                int32_t* Compcode, int32_t* Reason) {
  TraceParam bagIn, selector, value;
  runExported(desc, Compcode, Reason, [&](TraceList& t) {
    t.in(bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
         value = inValue("ItemValue", ItemValue));
  }, [&](ApiCall& c) {
    c.beginTrace();
    zaiBAG* bag = checkAddTarget(c, Bag, Selector, kItemType<Value>);
    // The internal add tests nothing but the item type, so a failed check has to stop the call
    // here.
    if (c.ok()) add(bag, Selector, ItemValue, c.codes());
  });
}

template <typename Value>
void setInteger(const ExportedCall& desc, int32_t Bag, int32_t Selector, int32_t ItemIndex,
                Value ItemValue, int32_t* Compcode, int32_t* Reason) {
  TraceParam bagIn, selector, index, value;
  runExported(desc, Compcode, Reason, [&](TraceList& t) {
    t.in(bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
         index = inValue("ItemIndex", ItemIndex), value = inValue("ItemValue", ItemValue));
  }, [&](ApiCall& c) {
    c.beginTrace();
    // ItemIndex is not part of this check. setItem interprets it: -2 replaces every occurrence,
    // other values go to the lookup.
    zaiBAG* bag = checkSetTarget(c, Bag, Selector, kItemType<Value>);
    if (c.ok()) set(bag, Selector, ItemIndex, ItemValue, c.codes());
  });
}

template <typename Value>
void inquireInteger(const ExportedCall& desc, int32_t Bag, int32_t Selector, int32_t ItemIndex,
                    Value* ItemValue, int32_t* Compcode, int32_t* Reason) {
  TraceParam bagIn, selector, index, value;
  runExported(desc, Compcode, Reason, [&](TraceList& t) {
    t.in(bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
         index = inValue("ItemIndex", ItemIndex));
    t.out(value = outValue("ItemValue", ItemValue));
  }, [&](ApiCall& c) {
    // value was filled by the first callback, which is why it is shared between the two. The size
    // follows the width: 4 bytes for int32_t, 8 for int64_t.
    c.writable(value, ItemValue, sizeof(Value), ZAI_RC_ITEM_VALUE);
    c.beginTrace();
    zaiBAG* bag = checkBag(c, Bag);
    checkInquireSelector(c, bag, Selector, kItemType<Value>);
    // The value is copied out only after the lookup and the type test succeed, so a failure there
    // leaves ItemValue as the caller had it.
    if (c.ok()) inquire(bag, Selector, ItemIndex, ItemValue, c.codes());
  });
}

}  // namespace

void zaiVXAddInteger(int32_t Bag, int32_t Selector, int32_t ItemValue, int32_t* Compcode,
                     int32_t* Reason) {
  addInteger(api::kAddInteger, Bag, Selector, ItemValue, Compcode, Reason);
}

void zaiVXAddInteger64(int32_t Bag, int32_t Selector, int64_t ItemValue, int32_t* Compcode,
                       int32_t* Reason) {
  addInteger(api::kAddInteger64, Bag, Selector, ItemValue, Compcode, Reason);
}

void zaiVXInquireInteger(int32_t Bag, int32_t Selector, int32_t ItemIndex, int32_t* ItemValue,
                         int32_t* Compcode, int32_t* Reason) {
  inquireInteger(api::kInquireInteger, Bag, Selector, ItemIndex, ItemValue, Compcode, Reason);
}

void zaiVXInquireInteger64(int32_t Bag, int32_t Selector, int32_t ItemIndex, int64_t* ItemValue,
                           int32_t* Compcode, int32_t* Reason) {
  // An item added as 32-bit does not match here even though its value would fit: the lookup finds
  // it, but its type differs.
  inquireInteger(api::kInquireInteger64, Bag, Selector, ItemIndex, ItemValue, Compcode, Reason);
}

void zaiVXSetInteger(int32_t Bag, int32_t Selector, int32_t ItemIndex, int32_t ItemValue,
                     int32_t* Compcode, int32_t* Reason) {
  setInteger(api::kSetInteger, Bag, Selector, ItemIndex, ItemValue, Compcode, Reason);
}

void zaiVXSetInteger64(int32_t Bag, int32_t Selector, int32_t ItemIndex, int64_t ItemValue,
                       int32_t* Compcode, int32_t* Reason) {
  // With index -2 this also removes 32-bit items of the selector, since the deletion ignores type.
  // With another index a 32-bit item is refused and stays unchanged.
  setInteger(api::kSetInteger64, Bag, Selector, ItemIndex, ItemValue, Compcode, Reason);
}

// An inquiry is stored as an ordinary 32-bit item under ZAI_SEL_INQUIRY, with the wanted selector
// as its value. Adding selectors 7 and 9 to a bag with checkSelectors 0 gives two such items, 7
// before 9; repeats are kept as well.
void zaiVXAddInquiry(int32_t Bag, int32_t Selector, int32_t* Compcode, int32_t* Reason) {
  TraceParam bagIn, selector;
  runExported(api::kAddInquiry, Compcode, Reason, [&](TraceList& t) {
    t.in(bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector));
  }, [&](ApiCall& c) {
    c.beginTrace();
    zaiBAG* bag = checkBag(c, Bag);
    checkChangeable(c, bag);
    // c.ok() comes first in the condition so that bag is read only after its checks have passed.
    c.failIf(c.ok() && bag->adminBag == 0, ZAI_RC_BAG_KIND);
    c.failIf(Selector < 0, ZAI_RC_SELECTOR_RANGE);
    // Applies only when the bag checks selectors; otherwise any selector of 0 or more is accepted.
    // Negative ones were refused above in either case.
    c.failIf(c.ok() && bag->checkSelectors != 0 && !isInquirableSelector(Selector),
             ZAI_RC_SELECTOR_RANGE);
    if (c.ok()) zaiAddInteger(bag, ZAI_SEL_INQUIRY, Selector, c.codes());
  });
}
