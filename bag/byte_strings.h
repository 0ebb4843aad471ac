// Byte-string items (type 4): runs of bytes with no character set, zero-padded on inquire.
#ifndef ZAI_BAG_BYTE_STRINGS_H
#define ZAI_BAG_BYTE_STRINGS_H

#include <cstdint>

#include "bag/bag.h"
#include "frame/byte_view.h"
#include "frame/codes.h"
#include "platform/xcs/xcs.h"

namespace zai {

// Appends a type 4 item holding a private copy of bytes (none when empty). 2313 when the
// selector holds another type; 2071 with the bag unchanged when memory is lacking.
void zaiAddByteString(zaiBAG* bag, int32_t selector, ByteView bytes, Codes& codes);
// zaiAddByteString for a caller that has found the thread's records quiet (recordsQuiet(tb)).
void addByteStringQuietly(zaiBAG* bag, int32_t selector, ByteView bytes, xihTHREADBLOCK* tb,
                          Codes& codes);
// Copies min(bufferLength, stored) bytes to buffer and fills the rest of it with zero bytes;
// 2311 (a warning) when the buffer is shorter. *length receives the stored length whenever an
// item of type 4 was found. buffer is looked at only when bufferLength is not 0.
void zaiInquireByteString(const zaiBAG* bag, int32_t selector, int32_t itemIndex,
                          int32_t bufferLength, void* buffer, int32_t* length, Codes& codes);
// Changes the item found (in place when the length is the same), or with item index -2
// replaces every occurrence by one new item at the end of the bag.
void zaiSetByteString(zaiBAG* bag, int32_t selector, int32_t itemIndex, ByteView bytes,
                      Codes& codes);

}  // namespace zai

#endif  // ZAI_BAG_BYTE_STRINGS_H
