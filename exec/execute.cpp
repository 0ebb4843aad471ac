// The execute call's steps after its handle checks.
#include "exec/execute.h"

#include "bag/integers.h"
#include "exec/exchange.h"
#include "exec/execute_options.h"
#include "exec/queues.h"
#include "pcf/writer.h"
#include "vxic.h"

namespace zai {
namespace {

constexpr int32_t kNoHandle = -1;
constexpr int32_t kCommandBagType = 1;

// What the call opened or built, released on every path: the message buffer first, then the
// temporary reply queue (deleted with any replies left on it), then the command queue. The
// closes have codes of their own that never change the call's result.
struct ExecuteResources {
  int32_t hconn;
  bool ownCommandQueue;
  bool ownReplyQueue;
  int32_t commandQueue = kNoHandle;
  int32_t replyQueue = kNoHandle;
  void* message = nullptr;

  ~ExecuteResources() {
    if (message != nullptr) zaiFreeVXAIBuffer(&message);
    Codes own;
    if (ownReplyQueue && replyQueue != kNoHandle) zaiCloseTempReplyQueue(hconn, &replyQueue, own);
    if (ownCommandQueue && commandQueue != kNoHandle) {
      zaiCloseSysAdminCmdQueue(hconn, &commandQueue, own);
    }
  }
};

}  // namespace

int32_t commandExpiry(int32_t waitInterval) {
  if (waitInterval == VX_WAIT_UNLIMITED) return -1;
  int32_t tenths = waitInterval / 100;
  return tenths < 1 ? 1 : tenths;
}

void zaiExecute(int32_t hconn, int32_t command, const zaiBAG* options, zaiBAG* request,
                zaiBAG* response, int32_t requestq, int32_t replyq, Codes& codes) {
  codes.clear();
  ExecuteResources res{hconn, requestq == 0, replyq == 0};
  VXMD md = VXMD_DEFAULT;
  VXPMO pmo = VXPMO_DEFAULT;
  int32_t wait = 0;
  zaiProcessExecuteOptionsBag(options, &wait, codes);
  if (!codes.ok()) return;
  md.Expiry = commandExpiry(wait);

  int32_t type = 0;
  zaiInquireInteger(request, ZAI_SEL_TYPE, ZAI_INDEX_ONLY, &type, codes);
  if (codes.ok() && type != kCommandBagType) codes.fail(ZAI_RC_NOT_A_COMMAND);
  if (!codes.ok()) return;

  if (requestq != 0) {
    res.commandQueue = requestq;
  } else {
    zaiOpenSysAdminCmdQueue(hconn, &res.commandQueue, codes);
  }
  int32_t length = 0;
  if (codes.ok()) {
    zaiBagToPCFInVXAIBuffer(request, command, &res.message, &length, &md.MsgType, md.Format, codes);
  }
  if (codes.ok())
    zaiInquireInteger(request, ZAI_SEL_CCSID, ZAI_INDEX_ONLY, &md.CodedCharSetId, codes);
  pmo.Options |= VX_PMO_NO_SYNCPOINT;
  if (codes.ok()) {
    if (replyq != 0) {
      res.replyQueue = replyq;
      zaiInquireReplyQueueName(hconn, replyq, md.ReplyToQ, codes);
    } else {
      zaiOpenTempReplyQueue(hconn, &res.replyQueue, md.ReplyToQ, codes);
    }
  }
  if (codes.ok()) {
    zaiSendReceivePCFMsg(hconn, res.commandQueue, &md, &pmo, length, res.message, res.replyQueue,
                         wait, response, codes);
  }
}

}  // namespace zai
