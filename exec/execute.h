// An administration command run end to end: options, queues, the command message, the exchange
// of replies, and the clean-up of what the call opened, on every path.
#ifndef ZAI_EXEC_EXECUTE_H
#define ZAI_EXEC_EXECUTE_H

#include <cstdint>

#include "bag/bag.h"
#include "frame/codes.h"

namespace zai {

// The expiry of the command message, in tenths of a second, for a wait interval in milliseconds:
// none for -1, otherwise the interval's tenths and at least 1.
int32_t commandExpiry(int32_t waitInterval);

// Runs command with the request bag's parameters and fills the response bag with its replies.
// options may be null. requestq and replyq are the caller's open queues, or 0 for the library
// to open the command queue and create a temporary reply queue, which it closes (deleting the
// temporary one) before returning.
void zaiExecute(int32_t hconn, int32_t command, const zaiBAG* options, zaiBAG* request,
                zaiBAG* response, int32_t requestq, int32_t replyq, Codes& codes);

}  // namespace zai

#endif  // ZAI_EXEC_EXECUTE_H
