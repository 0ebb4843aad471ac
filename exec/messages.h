// The two calls through which bags reach queues: one put and one get of the messaging layer,
// each with its own trace identity. Put, get and execute all move their messages through these.
#ifndef ZAI_EXEC_MESSAGES_H
#define ZAI_EXEC_MESSAGES_H

#include <cstdint>

#include "frame/codes.h"
#include "frame/function_ids.h"
#include "vxic.h"

namespace zai {

// VXPUT with exactly these arguments; its codes are the function's codes.
void zaiSendPCFMsg(int32_t hconn, int32_t hobj, void* msgdesc, void* putmsgopts, int32_t length,
                   const void* message, Codes& codes);
// VXGET with exactly these arguments; its codes are the function's codes.
void zaiReceivePCFMsg(int32_t hconn, int32_t hobj, void* msgdesc, void* getmsgopts,
                      int32_t bufferLength, void* buffer, int32_t* dataLength, Codes& codes);

// Memory for message buffers, from the common services under the caller's trace identity.
// Null when there is none.
void* obtainMessageBuffer(FnId fn, int32_t length);
void releaseMessageBuffer(FnId fn, void** buffer);

}  // namespace zai

#endif  // ZAI_EXEC_MESSAGES_H
