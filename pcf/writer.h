// The message writer: turns a bag into a PCF message (pcf/format.h).
//
// The header comes from the bag's system items, then one parameter structure per user item in
// bag order, except that a command bag's required parameters come first (pcf/command_rules.h),
// items sharing a selector may be gathered into one list, and a nested group bag becomes a group
// followed by its own items. Writing measures while it writes: every structure counts whether or
// not it was stored, so one pass gives the message or the exact length to ask for. Nothing is
// ever stored past the buffer's length.
//
// The writer runs on the caller's thread and takes no lock; the bag must not change meanwhile.
#ifndef ZAI_PCF_WRITER_H
#define ZAI_PCF_WRITER_H

#include <cstdint>

#include "bag/bag.h"
#include "frame/codes.h"

namespace zai {

// Writes bag as a message of the given command into buffer (bufferLength bytes; with 0 or less
// nothing is stored). *dataLength receives the bytes written or needed, also on failure (at most
// 2^31 - 1). A message longer than bufferLength gives 2005. On success only, *msgType and the 8
// bytes at format (each may be null) receive the message type and format name of its header
// type.
void zaiBagToPCFMsg(const zaiBAG* bag, int32_t command, int32_t bufferLength, void* buffer,
                    int32_t* dataLength, int32_t* msgType, char* format, Codes& codes);

// Writes bag into a buffer obtained from the common services: first of 4096 bytes and, when that
// is too small, once more of exactly the length needed. On success *buffer holds the message of
// *length bytes and belongs to the caller until zaiFreeVXAIBuffer; on failure *buffer is null and
// nothing is held.
void zaiBagToPCFInVXAIBuffer(const zaiBAG* bag, int32_t command, void** buffer, int32_t* length,
                             int32_t* msgType, char* format, Codes& codes);

// Releases a buffer of zaiBagToPCFInVXAIBuffer (null is allowed) and sets *buffer to null.
void zaiFreeVXAIBuffer(void** buffer);

}  // namespace zai

#endif  // ZAI_PCF_WRITER_H
