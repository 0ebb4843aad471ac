// The exchange of an execute. One reply buffer serves every reply: 4096 bytes at first, grown to
// the length of a reply that does not fit and kept at that size.
#include "exec/exchange.h"

#include <cstring>

#include "bag/bag_handles.h"
#include "bag/bag_life.h"
#include "bag/integers.h"
#include "bag/nesting.h"
#include "bag/removal.h"
#include "exec/messages.h"
#include "exec/put_get.h"
#include "frame/function_ids.h"
#include "frame/records.h"
#include "pcf/reader.h"
#include "bag/bag_display.h"

namespace zai {
namespace {

constexpr int32_t kReplyBagOptions = ZAI_OPT_SYSTEM_BAG | ZAI_OPT_CHECK_SELECTORS;
constexpr int32_t kReplyGetOptions = VX_GMO_WAIT | VX_GMO_NO_SYNCPOINT | VX_GMO_CONVERT;

// The reply buffer and the rule by which it grows when a reply does not fit.
class ReplyBuffer {
 public:
  ~ReplyBuffer() { releaseMessageBuffer(fn::kSendReceivePCFMsg, &data_); }
  bool obtain(int32_t length) {
    releaseMessageBuffer(fn::kSendReceivePCFMsg, &data_);
    data_ = obtainMessageBuffer(fn::kSendReceivePCFMsg, length);
    length_ = data_ != nullptr ? length : 0;
    return data_ != nullptr;
  }
  // After a get reported 2080 with the reply's length: the next length to try, or 0 when the
  // exchange is to end. A reported length above the buffer is taken as it is; one that is not
  // gets three times its value, once.
  int32_t grownLength(int32_t reported) {
    if (reported > length_) return reported;
    int64_t three = 3 * static_cast<int64_t>(reported);
    if (tripled_ || three <= length_ || three > INT32_MAX) return 0;
    tripled_ = true;
    return static_cast<int32_t>(three);
  }
  void* data() const { return data_; }
  int32_t length() const { return length_; }

 private:
  void* data_ = nullptr;
  int32_t length_ = 0;
  bool tripled_ = false;
};

// Enters a reply bag into the handle table and nests it under 4001. A reply bag that cannot be
// entered is freed; one that cannot be nested is deleted through the table.
void nestReply(zaiBAG* response, zaiBAG* reply, Codes& codes) {
  int32_t handle = ZAI_NO_BAG;
  if (int32_t reason = registerBag(reply, &handle); reason != 0) {
    discardBag(reply);
    return codes.fail(reason);
  }
  zaiAddBag(response, ZAI_SEL_REPLY_BAG, handle, codes);
  if (!codes.ok()) {
    Codes own;
    zaiDeleteBag(&reply, own);
  }
}

// The response bag's items after the last reply, each set only while the codes are clean; the
// bag is displayed once all three are.
void finishResponse(zaiBAG* response, const VXMD& replyDesc, int32_t replyCompcode,
                    int32_t replyReason, Codes& codes) {
  zaiSetInteger(response, ZAI_SEL_CCSID, ZAI_INDEX_ONLY, replyDesc.CodedCharSetId, codes);
  if (codes.ok()) zaiSetInteger(response, ZAI_SEL_COMP_CODE, ZAI_INDEX_ONLY, replyCompcode, codes);
  if (codes.ok()) zaiSetInteger(response, ZAI_SEL_REASON, ZAI_INDEX_ONLY, replyReason, codes);
  if (codes.ok()) zaiDisplayBag(fn::kSendReceivePCFMsg, response);
}

}  // namespace

void zaiSendReceivePCFMsg(int32_t hconn, int32_t commandQueue, VXMD* msgdesc, VXPMO* putmsgopts,
                          int32_t length, const void* message, int32_t replyQueue,
                          int32_t waitInterval, zaiBAG* response, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kSendReceivePCFMsg, &codes.rc);
  ReplyBuffer buffer;
  if (!buffer.obtain(kFirstBufferLength)) return codes.fail(ZAI_RC_NO_STORAGE);
  int32_t ccsid = 0;
  zaiInquireInteger(response, ZAI_SEL_CCSID, ZAI_INDEX_ONLY, &ccsid, codes);
  if (codes.ok()) zaiClearBag(response, codes);
  if (codes.ok()) zaiSendPCFMsg(hconn, commandQueue, msgdesc, putmsgopts, length, message, codes);
  if (!codes.ok()) return;

  VXGMO gmo = VXGMO_DEFAULT;
  gmo.Options = kReplyGetOptions;
  gmo.WaitInterval = waitInterval;
  VXMD reply = VXMD_DEFAULT;
  int32_t replies = 0;
  int32_t failed = 0;
  int32_t replyCompcode = 0;
  int32_t replyReason = 0;
  bool last = false;
  while (codes.ok() && !last) {
    reply.Encoding = kNativeEncoding;
    reply.CodedCharSetId = ccsid;
    std::memset(reply.MsgId, 0, sizeof reply.MsgId);
    std::memcpy(reply.CorrelId, msgdesc->MsgId, sizeof reply.CorrelId);
    int32_t l = 0;
    zaiReceivePCFMsg(hconn, replyQueue, &reply, &gmo, buffer.length(), buffer.data(), &l, codes);
    if (codes.ok()) {
      replies++;
      zaiBAG* replyBag = nullptr;
      int32_t control = 0;
      zaiProcessPCFReplyMsg(l < buffer.length() ? l : buffer.length(), buffer.data(),
                            reply.CodedCharSetId, &replyBag, &control, &replyCompcode, &replyReason,
                            codes);
      if (!codes.ok()) break;
      if (replyCompcode != ZAI_CC_OK) failed++;
      last = control == 1;
      nestReply(response, replyBag, codes);
    } else if (codes.rc == ZAI_RC_TRUNCATED) {
      int32_t next = buffer.grownLength(l);
      if (next == 0) break;  // the get's codes stand
      codes.clear();
      if (!buffer.obtain(next)) codes.fail(ZAI_RC_NO_STORAGE);
    } else if (codes.rc == ZAI_RC_NO_MESSAGE) {
      if (replies > 0) codes.warn(ZAI_RC_NO_MESSAGE);
      break;
    }
  }
  if (!last || !codes.ok()) return;
  finishResponse(response, reply, replyCompcode, replyReason, codes);
  if (failed > 0) {
    codes.cc = failed == replies ? ZAI_CC_FAILED : ZAI_CC_WARNING;
    codes.rc = ZAI_RC_COMMAND_FAILED;
  }
}

void zaiProcessPCFReplyMsg(int32_t length, const void* message, int32_t ccsid, zaiBAG** replyBag,
                           int32_t* control, int32_t* replyCompcode, int32_t* replyReason,
                           Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kProcessPCFReplyMsg, &codes.rc);
  zaiBAG* bag = nullptr;
  zaiCreateBag(kReplyBagOptions, &bag, codes);
  if (!codes.ok()) return;
  zaiSetInteger(bag, ZAI_SEL_CCSID, ZAI_INDEX_ONLY, ccsid, codes);
  if (codes.ok()) zaiPCFMsgToBag(ByteView::checked(message, length), bag, codes);
  int32_t values[3] = {0, 0, 0};
  const int32_t selectors[3] = {ZAI_SEL_CONTROL, ZAI_SEL_COMP_CODE, ZAI_SEL_REASON};
  for (int i = 0; i < 3 && codes.ok(); i++) {
    zaiInquireInteger(bag, selectors[i], ZAI_INDEX_ONLY, &values[i], codes);
  }
  if (!codes.ok()) {
    discardBag(bag);
    return;
  }
  *replyBag = bag;
  *control = values[0];
  *replyCompcode = values[1];
  *replyReason = values[2];
  traceParms(fn::kProcessPCFReplyMsg, kParmKindExit,
             "pBag:%.8lX, BagControl:%d  BagCompCode:%d, BagReason: %d",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(bag)), values[0], values[1],
             values[2]);
}

}  // namespace zai
