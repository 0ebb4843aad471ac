// Bag and selector checks of the exported calls.
#include "bag/bag_checks.h"

#include "bag/filters.h"
#include "bag/selectors.h"

namespace zai {

void checkAnySelector(ApiCall& call, const zaiBAG* bag, int32_t selector) {
  // Needed because the second condition below reads bag->checkSelectors.
  if (!call.ok()) return;
  call.failIf(selector < 0 && !isSpecialSelector(selector) && !isSystemSelector(selector),
              ZAI_RC_SELECTOR_NOT_SUPPORTED);
  call.failIf(selector >= 0 && bag->checkSelectors && !kUserSelectors.holds(selector),
              ZAI_RC_SELECTOR_RANGE);
}

void checkFilterOperator(ApiCall& c, int32_t op) {
  c.failIf(!isFilterOperator(op), ZAI_RC_FILTER_OPERATOR);
}

}  // namespace zai
