// The options bag of an execute.
#include "exec/execute_options.h"

#include "bag/integers.h"
#include "bag/selectors.h"
#include "frame/function_ids.h"
#include "frame/records.h"

namespace zai {

// Takes the wait interval from the options bag and refuses other user items by comparing their
// count with the wait items found.
void zaiProcessExecuteOptionsBag(const zaiBAG* options, int32_t* waitInterval, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kProcessExecuteOptionsBag, &codes.rc);
  *waitInterval = kDefaultWaitInterval;
  if (options == nullptr) return;
  int32_t userItems = zaiCountItems(options, 0, ZAI_SEL_ALL_USER);
  // Separate codes, because an absent item is no failure of the call.
  Codes inquiry;
  zaiInquireInteger(options, ZAI_SEL_WAIT_INTERVAL, ZAI_INDEX_ONLY, waitInterval, inquiry);
  int32_t found = 1;
  if (!inquiry.ok()) {
    if (inquiry.rc != ZAI_RC_SELECTOR_NOT_PRESENT) return codes.fail(ZAI_RC_WAIT_INTERVAL);
    found = 0;
    *waitInterval = kDefaultWaitInterval;
  }
  // Items 1075 and 1000 together give 1 against 2.
  if (found != userItems) codes.fail(ZAI_RC_OPTIONS);
}

}  // namespace zai
