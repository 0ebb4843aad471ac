// Character-string items (type 2): bytes with their character set, blank-padded on inquire.
#ifndef ZAI_BAG_STRINGS_H
#define ZAI_BAG_STRINGS_H

#include <cstdint>

#include "bag/bag.h"
#include "frame/byte_view.h"
#include "frame/codes.h"
#include "platform/xcs/xcs.h"

namespace zai {

// Appends a copy of the bytes with the character set given.
void zaiAddString(zaiBAG* bag, int32_t selector, ByteView bytes, int32_t ccsid, Codes& codes);
// Copies the string out, blank-padded; 2311 (a warning) when the buffer is shorter. ccsid may be
// null.
// zaiAddString for a caller that has found the thread's records quiet (recordsQuiet(tb)).
void addStringQuietly(zaiBAG* bag, int32_t selector, ByteView bytes, int32_t ccsid,
                      xihTHREADBLOCK* tb, Codes& codes);
void zaiInquireString(const zaiBAG* bag, int32_t selector, int32_t itemIndex, int32_t bufferLength,
                      void* buffer, int32_t* length, int32_t* ccsid, Codes& codes);
// Changes or replaces string items; they take the bag's current character set (2330 if -1).
void zaiSetString(zaiBAG* bag, int32_t selector, int32_t itemIndex, ByteView bytes,
                  Codes& codes);

}  // namespace zai

#endif  // ZAI_BAG_STRINGS_H
