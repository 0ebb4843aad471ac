// Exported calls that look at a bag without changing it.
#include "bag/bag_checks.h"
#include "bag/selectors.h"
#include "frame/api_call.h"

using namespace zai;

// Counts from slot 0, so the whole bag is covered. ItemCount is written only while the codes are
// ok; after a failed check the caller's value stays as it was.
void zaiVXCountItems(int32_t Bag, int32_t Selector, int32_t* ItemCount, int32_t* Compcode,
                     int32_t* Reason) {
  TraceParam bagIn, selector, count;
  runExported(api::kCountItems, Compcode, Reason, [&](TraceList& t) {
    t.in(bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector));
    t.out(count = outValue("ItemCount", ItemCount));
  }, [&](ApiCall& c) {
    // Comes before beginTrace, so a call refused for its output address writes no parameter trace.
    c.writable(count, ItemCount, sizeof(int32_t), ZAI_RC_ITEM_COUNT);
    c.beginTrace();
    zaiBAG* bag = checkBag(c, Bag);
    checkAnySelector(c, bag, Selector);
    if (c.ok()) storeTo(ItemCount, zaiCountItems(bag, 0, Selector));
  });
}

void zaiVXInquireItemInfo(int32_t Bag, int32_t Selector, int32_t ItemIndex, int32_t* OutSelector,
                          int32_t* ItemType, int32_t* Compcode, int32_t* Reason) {
  TraceParam bagIn, selector, index, outSelector, itemType;
  runExported(api::kInquireItemInfo, Compcode, Reason, [&](TraceList& t) {
    t.in(bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
         index = inValue("ItemIndex", ItemIndex));
    t.out(outSelector = outValue("OutSelector", OutSelector),
          itemType = outValue("ItemType", ItemType));
  }, [&](ApiCall& c) {
    // OutSelector is tested before ItemType; when both are null, the reason is the one for
    // OutSelector.
    c.writable(outSelector, OutSelector, sizeof(int32_t), ZAI_RC_OUT_SELECTOR_ADDRESS);
    c.writable(itemType, ItemType, sizeof(int32_t), ZAI_RC_ITEM_TYPE_ADDRESS);
    c.beginTrace();
    zaiBAG* bag = checkBag(c, Bag);
    checkAnySelector(c, bag, Selector);
    // The item index is judged only by the search, so a bad handle or selector is reported ahead
    // of a bad index.
    if (c.ok()) zaiInquireItemInfo(bag, Selector, ItemIndex, OutSelector, ItemType, c.codes());
  });
}
