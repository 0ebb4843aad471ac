// Putting a bag on a queue as a PCF message, and getting one message into a bag.
//
// The caller owns the connection, the queue handle, the descriptor and the put or get options;
// these calls change the descriptor (and, when discarding, the get options for the call's
// length), so none of them may be shared with another thread during a call.
#ifndef ZAI_EXEC_PUT_GET_H
#define ZAI_EXEC_PUT_GET_H

#include <cstdint>

#include "bag/bag.h"
#include "frame/codes.h"
#include "vxic.h"

namespace zai {

inline constexpr int32_t kNativeEncoding = VX_ENCODING_NATIVE;
inline constexpr int32_t kFirstBufferLength = 4096;

// The format is one of the three PCF formats, compared as 8 bytes.
bool isPCFFormat(const char* format);

// Writes the bag as a PCF message (its own command item as the command) and puts it with the
// caller's descriptor and put options. The descriptor's encoding and format were checked.
void zaiPutBag(int32_t hconn, int32_t hobj, VXMD* msgdesc, void* putmsgopts, const zaiBAG* bag,
               Codes& codes);
// Gets one message and fills bag from it; with bag null the message is removed unread. The get
// options were checked not to accept truncation already, and the descriptor's encoding to be
// native when converting.
void zaiGetBag(int32_t hconn, int32_t hobj, VXMD* msgdesc, VXGMO* getmsgopts, zaiBAG* bag,
               Codes& codes);

}  // namespace zai

#endif  // ZAI_EXEC_PUT_GET_H
