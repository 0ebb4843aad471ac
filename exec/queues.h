// The queues of an execute: the command server's queue, a temporary reply queue made from the
// model queue, the name of a reply queue the caller opened, and the closes of what the library
// opened. Each reports through its own codes; none keeps anything between calls.
#ifndef ZAI_EXEC_QUEUES_H
#define ZAI_EXEC_QUEUES_H

#include <cstdint>

#include "frame/codes.h"
#include "vxic.h"

namespace zai {

inline constexpr int32_t kQueueNameBytes = VX_NAME_LENGTH;
inline constexpr char kCommandQueueName[] = VX_COMMAND_QUEUE_NAME;
inline constexpr char kModelQueueName[] = VX_MODEL_QUEUE_NAME;
inline constexpr char kReplyQueuePattern[] = "VXAI.REPLY.*";

// Opens the command queue for put and inquire and writes its handle to *hobj, but only when a
// program has it open for input (2322 otherwise; the queue is closed again).
void zaiOpenSysAdminCmdQueue(int32_t hconn, int32_t* hobj, Codes& codes);
// Creates a temporary queue from the model queue for exclusive input; on success writes its
// handle to *hobj and its 48-byte name to name.
void zaiOpenTempReplyQueue(int32_t hconn, int32_t* hobj, char* name, Codes& codes);
// The 48-byte name of an open queue, into name.
void zaiInquireReplyQueueName(int32_t hconn, int32_t hobj, char* name, Codes& codes);
// Closes the command queue (options 0), or closes and deletes a temporary queue with whatever
// messages are still on it.
void zaiCloseSysAdminCmdQueue(int32_t hconn, int32_t* hobj, Codes& codes);
void zaiCloseTempReplyQueue(int32_t hconn, int32_t* hobj, Codes& codes);

}  // namespace zai

#endif  // ZAI_EXEC_QUEUES_H
