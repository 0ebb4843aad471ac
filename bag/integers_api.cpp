// Exported calls of integer items and inquiry items.
#include "bag/bag_checks.h"
#include "bag/integers.h"
#include "frame/api_call.h"

using namespace zai;

namespace {

// The internal calls and trace kinds by value width.
void add(zaiBAG* b, int32_t s, int32_t v, Codes& c) { zaiAddInteger(b, s, v, c); }
void add(zaiBAG* b, int32_t s, int64_t v, Codes& c) { zaiAddInteger64(b, s, v, c); }
void set(zaiBAG* b, int32_t s, int32_t i, int32_t v, Codes& c) { zaiSetInteger(b, s, i, v, c); }
void set(zaiBAG* b, int32_t s, int32_t i, int64_t v, Codes& c) { zaiSetInteger64(b, s, i, v, c); }
void inquire(const zaiBAG* b, int32_t s, int32_t i, int32_t* v, Codes& c) {
  zaiInquireInteger(b, s, i, v, c);
}
void inquire(const zaiBAG* b, int32_t s, int32_t i, int64_t* v, Codes& c) {
  zaiInquireInteger64(b, s, i, v, c);
}
TraceParam traceValue(const int32_t& v) { return traceInt("ItemValue", v); }
TraceParam traceValue(const int64_t& v) { return traceInt64("ItemValue", v); }
TraceParam traceValueOut(int32_t* v) { return traceOut("ItemValue", v); }
TraceParam traceValueOut(int64_t* v) { return traceOut64("ItemValue", v); }

template <typename Value>
constexpr int32_t kItemType = sizeof(Value) == 8 ? ZAI_ITEM_INTEGER64 : ZAI_ITEM_INTEGER;

template <typename Value>
void addInteger(FnId fn, const char* name, int32_t Bag, int32_t Selector, Value ItemValue,
                int32_t* Compcode, int32_t* Reason) {
  TraceParam in[] = {traceInt("Bag", Bag), traceInt("Selector", Selector), traceValue(ItemValue)};
  ApiTrace trace{name, in, {}};
  runExported(fn, trace, Compcode, Reason, [&](ApiCall& c) {
    c.beginTrace();
    zaiBAG* bag = checkAddTarget(c, Bag, Selector, kItemType<Value>);
    if (c.ok()) add(bag, Selector, ItemValue, c.codes());
  });
}

template <typename Value>
void setInteger(FnId fn, const char* name, int32_t Bag, int32_t Selector, int32_t ItemIndex,
                Value ItemValue, int32_t* Compcode, int32_t* Reason) {
  TraceParam in[] = {traceInt("Bag", Bag), traceInt("Selector", Selector),
                     traceInt("ItemIndex", ItemIndex), traceValue(ItemValue)};
  ApiTrace trace{name, in, {}};
  runExported(fn, trace, Compcode, Reason, [&](ApiCall& c) {
    c.beginTrace();
    zaiBAG* bag = checkSetTarget(c, Bag, Selector, kItemType<Value>);
    if (c.ok()) set(bag, Selector, ItemIndex, ItemValue, c.codes());
  });
}

template <typename Value>
void inquireInteger(FnId fn, const char* name, int32_t Bag, int32_t Selector, int32_t ItemIndex,
                    Value* ItemValue, int32_t* Compcode, int32_t* Reason) {
  TraceParam in[] = {traceInt("Bag", Bag), traceInt("Selector", Selector),
                     traceInt("ItemIndex", ItemIndex)};
  TraceParam out[] = {traceValueOut(ItemValue)};
  ApiTrace trace{name, in, out};
  runExported(fn, trace, Compcode, Reason, [&](ApiCall& c) {
    c.writable(out[0], sizeof(Value), ZAI_RC_ITEM_VALUE);
    c.beginTrace();
    zaiBAG* bag = checkBag(c, Bag);
    checkInquireSelector(c, bag, Selector, kItemType<Value>);
    if (c.ok()) inquire(bag, Selector, ItemIndex, ItemValue, c.codes());
  });
}

}  // namespace

void zaiVXAddInteger(int32_t Bag, int32_t Selector, int32_t ItemValue, int32_t* Compcode,
                     int32_t* Reason) {
  addInteger(fn::kVXAddInteger, "vxAddInteger", Bag, Selector, ItemValue, Compcode, Reason);
}

void zaiVXAddInteger64(int32_t Bag, int32_t Selector, int64_t ItemValue, int32_t* Compcode,
                       int32_t* Reason) {
  addInteger(fn::kVXAddInteger64, "vxAddInteger64", Bag, Selector, ItemValue, Compcode, Reason);
}

void zaiVXInquireInteger(int32_t Bag, int32_t Selector, int32_t ItemIndex, int32_t* ItemValue,
                         int32_t* Compcode, int32_t* Reason) {
  inquireInteger(fn::kVXInquireInteger, "vxInquireInteger", Bag, Selector, ItemIndex, ItemValue,
                 Compcode, Reason);
}

void zaiVXInquireInteger64(int32_t Bag, int32_t Selector, int32_t ItemIndex, int64_t* ItemValue,
                           int32_t* Compcode, int32_t* Reason) {
  inquireInteger(fn::kVXInquireInteger64, "vxInquireInteger64", Bag, Selector, ItemIndex,
                 ItemValue, Compcode, Reason);
}

void zaiVXSetInteger(int32_t Bag, int32_t Selector, int32_t ItemIndex, int32_t ItemValue,
                     int32_t* Compcode, int32_t* Reason) {
  setInteger(fn::kVXSetInteger, "vxSetInteger", Bag, Selector, ItemIndex, ItemValue, Compcode,
             Reason);
}

void zaiVXSetInteger64(int32_t Bag, int32_t Selector, int32_t ItemIndex, int64_t ItemValue,
                       int32_t* Compcode, int32_t* Reason) {
  setInteger(fn::kVXSetInteger64, "vxSetInteger64", Bag, Selector, ItemIndex, ItemValue, Compcode,
             Reason);
}

void zaiVXAddInquiry(int32_t Bag, int32_t Selector, int32_t* Compcode, int32_t* Reason) {
  TraceParam in[] = {traceInt("Bag", Bag), traceInt("Selector", Selector)};
  ApiTrace trace{"vxAddInquiry", in, {}};
  runExported(fn::kVXAddInquiry, trace, Compcode, Reason, [&](ApiCall& c) {
    c.beginTrace();
    zaiBAG* bag = checkBag(c, Bag);
    checkChangeable(c, bag);
    c.failIf(c.ok() && bag->adminBag == 0, ZAI_RC_BAG_KIND);
    c.failIf(Selector < 0, ZAI_RC_SELECTOR_RANGE);
    c.failIf(c.ok() && bag->checkSelectors != 0 && !(Selector >= 1 && Selector <= 4000) &&
                 !(Selector >= 6001 && Selector <= 8000),
             ZAI_RC_SELECTOR_RANGE);
    if (c.ok()) zaiAddInteger(bag, ZAI_SEL_INQUIRY, Selector, c.codes());
  });
}
