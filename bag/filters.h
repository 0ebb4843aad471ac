// Filter items: an integer (type 5), a character string (type 6) or a byte string (type 8) with
// an operator. The internal calls store whatever operator they are given; the exported calls
// admit only the twelve of isFilterOperator.
#ifndef ZAI_BAG_FILTERS_H
#define ZAI_BAG_FILTERS_H

#include <cstdint>

#include "bag/bag.h"
#include "frame/byte_view.h"
#include "frame/codes.h"

namespace zai {

// 1, 2, 3, 4, 5, 6, 10, 13, 18, 21, 26 and 29.
bool isFilterOperator(int32_t op);

void zaiAddIntegerFilter(zaiBAG* bag, int32_t selector, int32_t value, int32_t op, Codes& codes);
// Writes both outputs; neither may be null.
void zaiInquireIntegerFilter(const zaiBAG* bag, int32_t selector, int32_t itemIndex,
                             int32_t* value, int32_t* op, Codes& codes);
void zaiSetIntegerFilter(zaiBAG* bag, int32_t selector, int32_t itemIndex, int32_t value,
                         int32_t op, Codes& codes);

// The string filter keeps the character set given (the bag's, or a message parameter's).
void zaiAddStringFilter(zaiBAG* bag, int32_t selector, ByteView bytes, int32_t ccsid, int32_t op,
                        Codes& codes);
// Blank-padded, as a string item; ccsid and op may be null.
void zaiInquireStringFilter(const zaiBAG* bag, int32_t selector, int32_t itemIndex,
                            int32_t bufferLength, void* buffer, int32_t* length, int32_t* ccsid,
                            int32_t* op, Codes& codes);
// Takes the bag's current character set (2330 when it is -1).
void zaiSetStringFilter(zaiBAG* bag, int32_t selector, int32_t itemIndex, ByteView bytes,
                        int32_t op, Codes& codes);

void zaiAddByteStringFilter(zaiBAG* bag, int32_t selector, ByteView bytes, int32_t op,
                            Codes& codes);
// Zero-padded, as a byte-string item; op may be null.
void zaiInquireByteStringFilter(const zaiBAG* bag, int32_t selector, int32_t itemIndex,
                                int32_t bufferLength, void* buffer, int32_t* length, int32_t* op,
                                Codes& codes);
void zaiSetByteStringFilter(zaiBAG* bag, int32_t selector, int32_t itemIndex, ByteView bytes,
                            int32_t op, Codes& codes);

}  // namespace zai

#endif  // ZAI_BAG_FILTERS_H
