// Trace identifiers of the internal functions under put, get and execute: the execute's queues
// and options, the sending and receiving of messages, and the exchange of replies. The exported
// calls' own identifiers are in frame/exported_calls.h.
#ifndef ZAI_EXEC_EXEC_IDS_H
#define ZAI_EXEC_EXEC_IDS_H

#include "frame/function_ids.h"

namespace zai::fn {
inline constexpr FnId kOpenSysAdminCmdQueue = zaiFn(122);
inline constexpr FnId kOpenTempReplyQueue = zaiFn(123);
inline constexpr FnId kCloseSysAdminCmdQueue = zaiFn(124);
inline constexpr FnId kCloseTempReplyQueue = zaiFn(125);
inline constexpr FnId kProcessExecuteOptionsBag = zaiFn(126);
inline constexpr FnId kInquireReplyQueueName = zaiFn(127);
inline constexpr FnId kSendPCFMsg = zaiFn(128);
inline constexpr FnId kSendReceivePCFMsg = zaiFn(132);
inline constexpr FnId kReceivePCFMsg = zaiFn(143);
inline constexpr FnId kProcessPCFReplyMsg = zaiFn(151);
}  // namespace zai::fn

#endif  // ZAI_EXEC_EXEC_IDS_H
