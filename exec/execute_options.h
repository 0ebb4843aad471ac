// The options of an execute: the wait interval, the one item an options bag may hold.
#ifndef ZAI_EXEC_EXECUTE_OPTIONS_H
#define ZAI_EXEC_EXECUTE_OPTIONS_H

#include <cstdint>

#include "bag/bag.h"
#include "frame/codes.h"

namespace zai {

inline constexpr int32_t kDefaultWaitInterval = 30000;

// The wait interval in milliseconds: 30000 without an options bag (null) or without an item 1075;
// otherwise the value of its one 32-bit integer item 1075 (2090 when it is not that), which is
// all the bag may hold of user items (2046). The value itself is not tested.
void zaiProcessExecuteOptionsBag(const zaiBAG* options, int32_t* waitInterval, Codes& codes);

}  // namespace zai

#endif  // ZAI_EXEC_EXECUTE_OPTIONS_H
