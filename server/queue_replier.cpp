#include "queue_replier.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <string_view>
#include <thread>

#include "zai.h"
#include "zai_server.h"

namespace zaiserver {
namespace {

// A name field of 48 bytes as the queue manager reads it: up to its first null, without
// trailing blanks.
std::string_view nameOf(const char* field) {
  size_t length = strnlen(field, VX_NAME_LENGTH);
  // The queue manager pads names with blanks: eight at a time first.
  while (length >= 8 && std::memcmp(field + length - 8, "        ", 8) == 0) length -= 8;
  while (length > 0 && field[length - 1] == ' ') length--;
  return {field, length};
}

// How long a reply waits, at most, for room on its reply-to queue or for memory (and the failed
// reply that replaces one that could not be put, for its cause to pass).
constexpr auto kPutWait = std::chrono::seconds(30);
constexpr auto kFirstPutPause = std::chrono::microseconds(50);
constexpr auto kLongestPutPause = std::chrono::milliseconds(5);

// A reply is waited through a full queue and a lack of memory; the short failed reply that takes
// the place of one that could not be put, through a put inhibit as well.
bool fullOrNoMemory(int32_t reason) {
  return reason == VX_RC_QUEUE_FULL || reason == ZAI_RC_NO_STORAGE || reason == VX_RC_STORAGE;
}
bool mayPass(int32_t reason) { return fullOrNoMemory(reason) || reason == VX_RC_PUT_INHIBITED; }

}  // namespace

QueueReplier::QueueReplier(int32_t hconn, const VXMD& command, int32_t commandNumber, ReplyBag& bag,
                           const std::atomic<bool>& stopping)
    : hconn_(hconn),
      command_(command),
      commandNumber_(commandNumber),
      bag_(bag),
      stopping_(stopping) {
  VXOD od = VXOD_DEFAULT;
  std::memcpy(od.ObjectName, command.ReplyToQ, sizeof od.ObjectName);
  // Replies never go back onto the command queue, so that no message can make the server answer
  // itself.
  // The name as asked for, from the command: the open writes a made name into the descriptor.
  const std::string_view name = nameOf(command.ReplyToQ);
  if (name.empty() || name == VX_COMMAND_QUEUE_NAME) return;
  int32_t cc, rc;
  VXOPEN(hconn_, &od, VX_OO_OUTPUT, &hobj_, &cc, &rc);
  if (cc != VX_CC_OK) {
    hobj_ = VX_HO_UNUSABLE;
  } else if (std::memcmp(od.ObjectName, command.ReplyToQ, sizeof od.ObjectName) != 0) {
    // A model queue: the open made a temporary queue, whose name it wrote into the descriptor;
    // the queue is deleted again, unanswered.
    VXCLOSE(hconn_, &hobj_, VX_CO_DELETE_PURGE, &cc, &rc);
    hobj_ = VX_HO_UNUSABLE;
  }
}

QueueReplier::~QueueReplier() {
  closeQueue();
  if (filling_) emptyBag();
}

// The reply bag, without user items: send() empties it again after each put, while the reader of
// the reply is busy with it, rather than before the next reply is made. Only the items of a
// reply of a known layout stay after its put, for the next reply of that layout to set.
int32_t QueueReplier::next() {
  if (filling_ || bag_.heldLayout != 0) emptyBag();
  filling_ = true;
  layout_ = 0;
  return bag_.handle;
}

int32_t QueueReplier::nextLike(uint64_t layout, const void* record, size_t size,
                               const char** held) {
  const bool same =
      !filling_ && layout != 0 && bag_.heldLayout == layout && bag_.heldRecord.size() == size;
  if (!same) next();
  *held = same ? bag_.heldRecord.data() : nullptr;
  filling_ = true;
  layout_ = layout;
  const char* bytes = static_cast<const char*>(record);
  bag_.nextRecord.assign(bytes, bytes + size);
  return bag_.handle;
}

// A reply that cannot be put for a reason other than a full queue is replaced by a failed reply
// naming the layer's reason, as the command's last: its reader gets an answer rather than a wait
// to the end. A queue that stays full ends the replies as they are: its reader then sees an
// exchange cut short, never one with a reply missing from its middle.
void QueueReplier::send(int32_t compcode, int32_t reason, bool last) {
  compcode_ = compcode;
  reason_ = reason;
  sequence_++;
  setHeader(compcode, reason, last);
  if (hobj_ == VX_HO_UNUSABLE) return;
  int32_t putReason = VX_RC_NONE;
  const bool sent = put(fullOrNoMemory, &putReason);
  if (sent && layout_ != 0) {
    bag_.heldLayout = layout_;
    bag_.heldRecord.swap(bag_.nextRecord);
    filling_ = false;
    return;
  }
  if (!sent) {
    if (putReason != VX_RC_QUEUE_FULL && !stopping_.load()) {
      emptyBag();
      int32_t cc, rc;
      zaiVXAddInteger(bag_.handle, ZAIS_SEL_ERROR_REASON, putReason, &cc, &rc);
      compcode_ = ZAI_CC_FAILED;
      reason_ = ZAIS_RC_REPLY_NOT_DELIVERED;
      setHeader(compcode_, reason_, true);
      put(mayPass, &putReason);
    }
    closeQueue();
  }
  emptyBag();
}

// Removing the user items costs less than clearing the bag, which also makes its system items
// again; setHeader() sets every header item that is not as the reply wants it.
void QueueReplier::emptyBag() {
  int32_t cc, rc;
  zaiVXTruncateBag(bag_.handle, 0, &cc, &rc);
  filling_ = false;
  bag_.heldLayout = 0;
}

void QueueReplier::setHeader(int32_t compcode, int32_t reason, bool last) {
  static constexpr int32_t kSelectors[ReplyBag::kHeaderItems] = {
      ZAI_SEL_TYPE,    ZAI_SEL_COMMAND,   ZAI_SEL_MSG_SEQ_NUMBER,
      ZAI_SEL_CONTROL, ZAI_SEL_COMP_CODE, ZAI_SEL_REASON};
  const int32_t values[ReplyBag::kHeaderItems] = {2,        commandNumber_, sequence_, last ? 1 : 0,
                                                  compcode, reason};
  for (int i = 0; i < ReplyBag::kHeaderItems; i++) {
    if (bag_.known[i] && bag_.header[i] == values[i]) continue;
    int32_t cc, rc;
    zaiVXSetInteger(bag_.handle, kSelectors[i], ZAI_INDEX_ONLY, values[i], &cc, &rc);
    bag_.known[i] = cc == ZAI_CC_OK;
    bag_.header[i] = values[i];
  }
}

void emptyHeld(ReplyBag& bag) {
  if (bag.heldLayout == 0) return;
  int32_t cc, rc;
  zaiVXTruncateBag(bag.handle, 0, &cc, &rc);
  bag.heldLayout = 0;
}

VXMD QueueReplier::replyDescriptor() const {
  VXMD reply = VXMD_DEFAULT;
  reply.MsgType = VX_MT_REPLY;
  std::memcpy(reply.Format, "VXADMIN ", sizeof reply.Format);
  std::memcpy(reply.CorrelId, command_.MsgId, sizeof reply.CorrelId);
  reply.CodedCharSetId = command_.CodedCharSetId;
  return reply;
}

// The wait for room is timed from the first put that failed: most replies go at the first put.
bool QueueReplier::put(bool (*canPass)(int32_t), int32_t* reason) {
  std::chrono::steady_clock::time_point deadline{};
  auto pause = std::chrono::duration_cast<std::chrono::microseconds>(kFirstPutPause);
  for (bool first = true;; first = false) {
    VXMD md = replyDescriptor();
    VXPMO pmo = VXPMO_DEFAULT;
    int32_t cc;
    zaiVXPutBag(hconn_, hobj_, &md, &pmo, bag_.handle, &cc, reason);
    if (cc == ZAI_CC_OK) return true;
    const auto now = std::chrono::steady_clock::now();
    if (first) deadline = now + kPutWait;
    if (!canPass(*reason) || stopping_.load() || now >= deadline) return false;
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, kLongestPutPause);
  }
}

void QueueReplier::closeQueue() {
  if (hobj_ == VX_HO_UNUSABLE) return;
  int32_t cc, rc;
  VXCLOSE(hconn_, &hobj_, VX_CO_NONE, &cc, &rc);
  hobj_ = VX_HO_UNUSABLE;
}

}  // namespace zaiserver
