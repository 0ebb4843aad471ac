// The bag display: the items of one bag written to the trace as internal parameter lines under
// the caller's component and function number. Writes only when the thread's option bits 0x20,
// 0x400 and 0x80000 are all set and parameter lines are on; writes no entry or exit record,
// reports nothing and changes nothing. Nested bags are shown by their handle, not entered.
#ifndef ZAI_BAG_BAG_DISPLAY_H
#define ZAI_BAG_BAG_DISPLAY_H

#include "bag/bag.h"
#include "frame/function_ids.h"

namespace zai {

void zaiDisplayBag(FnId caller, const zaiBAG* bag);

}  // namespace zai

#endif  // ZAI_BAG_BAG_DISPLAY_H
