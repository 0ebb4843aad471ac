// The PCF reader: fills a bag from a PCF message held in memory (pcf/format.h).
//
// The message comes from outside the library (a queue, a file, another program's buffer) and is
// trusted for nothing but being readable for its length. Every offset, length and count is summed
// in 64 bits and tested before a byte is read; no structure is read outside the message, groups
// nest at most kPcfMaxGroupDepth levels, and a list holds at most kMaxListCount elements. The
// message is never changed. Runs on the caller's thread; the bag is not locked, and only the
// entry of a group bag into the handle table takes the creation lock.
#ifndef ZAI_PCF_READER_H
#define ZAI_PCF_READER_H

#include <cstdint>

#include "bag/bag.h"
#include "bag/vector.h"
#include "frame/byte_view.h"
#include "frame/codes.h"

namespace zai {

// A list of more elements than a bag can hold items is refused with 2303 before any is added.
inline constexpr int32_t kMaxListCount = kVectorMaxElements;

// Empties the bag (keeping a non-zero character set) and fills it from the message: the header
// into the system items, each parameter into items, each group into a group bag nested under the
// group's selector. The first fault ends the read (2303 for a malformed message, 2304 for a
// selector, or the reason of an add); the items read before it stay.
void zaiPCFMsgToBag(ByteView message, zaiBAG* bag, Codes& codes);

}  // namespace zai

#endif  // ZAI_PCF_READER_H
