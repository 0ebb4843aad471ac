// Integer items: 32-bit (type 1) and 64-bit (type 7), kept apart.
#ifndef ZAI_BAG_INTEGERS_H
#define ZAI_BAG_INTEGERS_H

#include <cstdint>

#include "bag/bag.h"
#include "frame/codes.h"
#include "platform/xcs/xcs.h"

namespace zai {

// Internal calls: any selector, system selectors included; no checks beyond the item type.
void zaiAddInteger(zaiBAG* bag, int32_t selector, int32_t value, Codes& codes);
void zaiAddInteger64(zaiBAG* bag, int32_t selector, int64_t value, Codes& codes);
void zaiInquireInteger(const zaiBAG* bag, int32_t selector, int32_t itemIndex, int32_t* value,
                       Codes& codes);
void zaiInquireInteger64(const zaiBAG* bag, int32_t selector, int32_t itemIndex, int64_t* value,
                         Codes& codes);
void zaiSetInteger(zaiBAG* bag, int32_t selector, int32_t itemIndex, int32_t value, Codes& codes);
void zaiSetInteger64(zaiBAG* bag, int32_t selector, int32_t itemIndex, int64_t value,
                     Codes& codes);

// zaiAddInteger and zaiAddInteger64 for a caller that has found the thread's records quiet
// (recordsQuiet(tb)).
void addIntegerQuietly(zaiBAG* bag, int32_t selector, int32_t value, xihTHREADBLOCK* tb,
                       Codes& codes);
void addInteger64Quietly(zaiBAG* bag, int32_t selector, int64_t value, xihTHREADBLOCK* tb,
                         Codes& codes);

// With trace off (recordsQuiet(tb)): when selector occurs once in the bag, as an integer, sets
// it to value as zaiSetInteger with index -1 would, writing the records of that call, and
// returns true; otherwise does nothing and returns false.
bool setOnlyIntegerDirectly(zaiBAG* bag, int32_t selector, int32_t value, xihTHREADBLOCK* tb);

// The bag's character set: its first -1 item.
void readBagCcsid(const zaiBAG* bag, int32_t* ccsid, Codes& codes);

}  // namespace zai

#endif  // ZAI_BAG_INTEGERS_H
