// Exported calls that look at a bag without changing it.
#include "bag/bag_checks.h"
#include "bag/selectors.h"
#include "frame/api_call.h"

using namespace zai;

void zaiVXCountItems(int32_t Bag, int32_t Selector, int32_t* ItemCount, int32_t* Compcode,
                     int32_t* Reason) {
  TraceParam bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector);
  TraceParam count = outValue("ItemCount", ItemCount);
  runExported(api::kCountItems, {&bagIn, &selector}, {&count}, Compcode, Reason, [&](ApiCall& c) {
    // Comes before beginTrace, so a bad output address ends the call without the parameter trace.
    // The same order holds in the call below.
    c.writable(count, sizeof(int32_t), ZAI_RC_ITEM_COUNT);
    c.beginTrace();
    zaiBAG* bag = checkBag(c, Bag);
    checkAnySelector(c, bag, Selector);
    // Counting starts at slot 0, so the whole bag is covered. The guard keeps a refused handle or
    // selector from reaching the count and leaves ItemCount as it was.
    if (c.ok()) storeTo(ItemCount, zaiCountItems(bag, 0, Selector));
  });
}

void zaiVXInquireItemInfo(int32_t Bag, int32_t Selector, int32_t ItemIndex, int32_t* OutSelector,
                          int32_t* ItemType, int32_t* Compcode, int32_t* Reason) {
  TraceParam bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
             index = inValue("ItemIndex", ItemIndex);
  TraceParam outSelector = outValue("OutSelector", OutSelector),
             itemType = outValue("ItemType", ItemType);
  runExported(api::kInquireItemInfo, {&bagIn, &selector, &index}, {&outSelector, &itemType},
              Compcode, Reason, [&](ApiCall& c) {
    c.writable(outSelector, sizeof(int32_t), ZAI_RC_OUT_SELECTOR_ADDRESS);
    c.writable(itemType, sizeof(int32_t), ZAI_RC_ITEM_TYPE_ADDRESS);
    c.beginTrace();
    zaiBAG* bag = checkBag(c, Bag);
    checkAnySelector(c, bag, Selector);
    // The item index is judged inside this call, after handle and selector. An unsupported
    // selector with index -3 therefore reports the selector, not the index.
    if (c.ok()) zaiInquireItemInfo(bag, Selector, ItemIndex, OutSelector, ItemType, c.codes());
  });
}
