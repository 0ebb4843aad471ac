// The bytes of messages. A message is put on one thread and got on another, so a payload freed
// where it was got would leave every put to allocate anew. Payloads come in size classes (powers
// of two from 256 bytes), and each thread keeps the last one it let go of for its next put of that
// class or a smaller one: a thread that gets and puts in turn (the command server, a caller of
// executes) then reuses one buffer.
//
// Thread safety: the kept payload is the calling thread's own.
#ifndef VXIC_PAYLOADS_H
#define VXIC_PAYLOADS_H

#include <cstdint>

#include "platform/vxic/message.h"

namespace vxic {

// Gives msg a payload of at least `length` bytes (length above 0); false when there is no memory.
bool allocatePayload(Message* msg, int32_t length);
// Takes the payload of a message that was got whole, keeping it for this thread's next put when
// it came from allocatePayload.
void releasePayload(Message* msg);

}  // namespace vxic

#endif  // VXIC_PAYLOADS_H
