// Exported calls that remove items.
#include "bag/bag_checks.h"
#include "bag/removal.h"
#include "bag/selectors.h"
#include "frame/api_call.h"

using namespace zai;

// The exported calls that delete, truncate and clear share one shape: the first lambda lists the
// parameters for the trace, the second checks them and then calls the internal function. That
// function runs only if every check passed.
void zaiVXDeleteItem(int32_t Bag, int32_t Selector, int32_t ItemIndex, int32_t* Compcode,
                     int32_t* Reason) {
  TraceParam bagIn, selector, index;
  runExported(api::kDeleteItem, Compcode, Reason, [&](TraceList& t) {
    t.in(bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
         index = inValue("ItemIndex", ItemIndex));
  }, [&](ApiCall& c) {
    c.beginTrace();
    zaiBAG* bag = checkBag(c, Bag);
    checkChangeable(c, bag);
    // A class selector needs a real position: ZAI_SEL_ALL_USER with index 0 names the first user
    // item, but "only" or "all" is refused.
    c.failIf((Selector == ZAI_SEL_ALL || Selector == ZAI_SEL_ALL_USER) &&
                 (ItemIndex == ZAI_INDEX_ONLY || ItemIndex == ZAI_INDEX_ALL),
             ZAI_RC_INDEX);
    c.failIf(Selector < 0 && Selector != ZAI_SEL_ALL && Selector != ZAI_SEL_ALL_USER,
             ZAI_RC_SELECTOR_RANGE);
    // c.ok() comes first so that bag is read only after its check succeeded.
    c.failIf(c.ok() && Selector >= 0 && bag->checkSelectors != 0 &&
                 !kUserSelectors.holds(Selector),
             ZAI_RC_SELECTOR_RANGE);
    // ZAI_SEL_ALL can still land on a system item; passing false makes the deletion fail there.
    if (c.ok()) zaiDeleteItem(bag, Selector, ItemIndex, false, c.codes());
  });
}

void zaiVXTruncateBag(int32_t Bag, int32_t ItemCount, int32_t* Compcode, int32_t* Reason) {
  TraceParam bagIn, count;
  runExported(api::kTruncateBag, Compcode, Reason, [&](TraceList& t) {
    t.in(bagIn = inValue("Bag", Bag), count = inValue("ItemCount", ItemCount));
  }, [&](ApiCall& c) {
    c.beginTrace();
    zaiBAG* bag = checkBag(c, Bag);
    checkChangeable(c, bag);
    // Zero is accepted and removes every user item.
    c.failIf(ItemCount < 0, ZAI_RC_ITEM_COUNT);
    if (c.ok()) zaiTruncateBag(bag, ItemCount, c.codes());
  });
}

void zaiVXClearBag(int32_t Bag, int32_t* Compcode, int32_t* Reason) {
  TraceParam bagIn;
  runExported(api::kClearBag, Compcode, Reason, [&](TraceList& t) {
    t.in(bagIn = inValue("Bag", Bag));
  }, [&](ApiCall& c) {
    c.beginTrace();
    zaiBAG* bag = checkBag(c, Bag);
    checkChangeable(c, bag);
    if (c.ok()) zaiClearBag(bag, c.codes());
  });
}
