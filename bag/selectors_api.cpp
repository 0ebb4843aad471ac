// Exported calls that look at a bag without changing it.
#include "bag/bag_checks.h"
#include "bag/selectors.h"
#include "frame/api_call.h"

using namespace zai;

void zaiVXCountItems(int32_t Bag, int32_t Selector, int32_t* ItemCount, int32_t* Compcode,
                     int32_t* Reason) {
  TraceParam in[] = {traceInt("Bag", Bag), traceInt("Selector", Selector)};
  TraceParam out[] = {traceOut("ItemCount", ItemCount)};
  ApiTrace trace{"vxCountItems", in, out};
  runExported(fn::kVXCountItems, trace, Compcode, Reason, [&](ApiCall& c) {
    c.writable(out[0], sizeof(int32_t), ZAI_RC_ITEM_COUNT);
    c.beginTrace();
    zaiBAG* bag = checkBag(c, Bag);
    checkAnySelector(c, bag, Selector);
    if (c.ok()) *ItemCount = zaiCountItems(bag, 0, Selector);
  });
}

void zaiVXInquireItemInfo(int32_t Bag, int32_t Selector, int32_t ItemIndex, int32_t* OutSelector,
                          int32_t* ItemType, int32_t* Compcode, int32_t* Reason) {
  TraceParam in[] = {traceInt("Bag", Bag), traceInt("Selector", Selector),
                     traceInt("ItemIndex", ItemIndex)};
  TraceParam out[] = {traceOut("OutSelector", OutSelector), traceOut("ItemType", ItemType)};
  ApiTrace trace{"vxInquireItemInfo", in, out, nullptr, true};
  runExported(fn::kVXInquireItemInfo, trace, Compcode, Reason, [&](ApiCall& c) {
    c.writable(out[0], sizeof(int32_t), ZAI_RC_OUT_SELECTOR_ADDRESS);
    c.writable(out[1], sizeof(int32_t), ZAI_RC_ITEM_TYPE_ADDRESS);
    c.beginTrace();
    zaiBAG* bag = checkBag(c, Bag);
    checkAnySelector(c, bag, Selector);
    if (c.ok()) zaiInquireItemInfo(bag, Selector, ItemIndex, OutSelector, ItemType, c.codes());
  });
}
