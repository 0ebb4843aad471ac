// Exported calls of nested bags.
#include "bag/bag_checks.h"
#include "bag/bag_handles.h"
#include "bag/nesting.h"
#include "bag/selectors.h"
#include "frame/api_call.h"

using namespace zai;

namespace {

// The bag to nest (2319 when the handle is -2 or names nothing, 2320 when it names something
// that is not a bag), or null once any check has failed.
zaiBAG* checkBagToNest(ApiCall& c, int32_t handle) {
  if (!c.ok()) return nullptr;
  bool inTable = false;
  zaiBAG* bag = resolveBag(handle, &inTable);
  c.failIf(!inTable, ZAI_RC_ITEM_VALUE);
  c.failIf(bag == nullptr, ZAI_RC_BAG_HANDLE);
  return bag;
}

}  // namespace

void zaiVXAddBag(int32_t Bag, int32_t Selector, int32_t ItemValue, int32_t* Compcode,
                 int32_t* Reason) {
  TraceParam bagIn, selector, value;
  runExported(api::kAddBag, Compcode, Reason, [&](TraceList& t) {
    t.in(bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
         value = inValue("ItemValue", ItemValue).labelOnEntry("Bag:"));
  }, [&](ApiCall& c) {
    c.beginTrace();
    c.failIf(Bag == ItemValue, ZAI_RC_BAG_HANDLE);
    zaiBAG* bag = checkBag(c, Bag);
    c.failIf(c.ok() && (bag->adminBag || bag->commandBag || bag->systemBag), ZAI_RC_BAG_KIND);
    zaiBAG* nested = checkBagToNest(c, ItemValue);
    c.failIf(c.ok() && !nested->groupBag, ZAI_RC_BAG_KIND);
    // A bag that already holds the receiving bag, at any depth, would make a cycle.
    c.failIf(c.ok() && bagContains(nested, bag), ZAI_RC_BAG_HANDLE);
    if (c.ok() && bag->checkSelectors && !nested->checkSelectors) {
      zaiCheckGroupSelectors(nested, c.codes());
      if (!c.ok()) c.codes().fail(ZAI_RC_NESTED_SELECTOR);
    }
    c.failIf(Selector < 0, ZAI_RC_SELECTOR_RANGE);
    checkSelectorRules(c, bag, Selector, ZAI_ITEM_BAG, true);
    if (c.ok()) zaiAddBag(bag, Selector, ItemValue, c.codes());
  });
}

void zaiVXInquireBag(int32_t Bag, int32_t Selector, int32_t ItemIndex, int32_t* ItemValue,
                     int32_t* Compcode, int32_t* Reason) {
  TraceParam bagIn, selector, index, value;
  runExported(api::kInquireBag, Compcode, Reason, [&](TraceList& t) {
    t.in(bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
         index = inValue("ItemIndex", ItemIndex));
    t.out(value = outValue("ItemValue", ItemValue));
  }, [&](ApiCall& c) {
    c.writable(value, ItemValue, sizeof(int32_t), ZAI_RC_ITEM_VALUE);
    c.beginTrace();
    zaiBAG* bag = checkBag(c, Bag);
    checkInquireSelector(c, bag, Selector, ZAI_ITEM_BAG);
    if (c.ok()) zaiInquireBag(bag, Selector, ItemIndex, ItemValue, c.codes());
  });
}
