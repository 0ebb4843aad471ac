// The exchange of an execute: the command goes out once, and every reply correlated to it comes
// back as a system bag nested under 4001 of the response bag.
#ifndef ZAI_EXEC_EXCHANGE_H
#define ZAI_EXEC_EXCHANGE_H

#include <cstdint>

#include "bag/bag.h"
#include "frame/codes.h"
#include "vxic.h"

namespace zai {

// Puts the command message on the command queue with the descriptor and put options given,
// then gets the replies to it from the reply queue, each waiting up to waitInterval, until the
// reply with control 1. The response bag is cleared first and receives one reply bag per reply;
// after the last, its items -1, -6 and -7 take the last reply's character set, completion code
// and reason. 3008 when replies failed (completion code 2 when all did); 2033 with completion
// code 1 when replies stopped coming after the first.
void zaiSendReceivePCFMsg(int32_t hconn, int32_t commandQueue, VXMD* msgdesc, VXPMO* putmsgopts,
                          int32_t length, const void* message, int32_t replyQueue,
                          int32_t waitInterval, zaiBAG* response, Codes& codes);

// Reads one reply message into a new system bag (options 40, not in the handle table) of the
// given character set, handed back in *replyBag with its control, completion code and reason.
// On failure nothing is handed back and nothing is kept.
void zaiProcessPCFReplyMsg(int32_t length, const void* message, int32_t ccsid, zaiBAG** replyBag,
                           int32_t* control, int32_t* replyCompcode, int32_t* replyReason,
                           Codes& codes);

}  // namespace zai

#endif  // ZAI_EXEC_EXCHANGE_H
