// The rules of queues that every store applies alike, whatever holds the queues: which attributes
// an alter takes, what refuses a put, an input open or a delete, how a temporary queue made from
// a model is named, and what a get gives of a message it found.
#ifndef VXIC_STORE_RULES_H
#define VXIC_STORE_RULES_H

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/vxic/names.h"
#include "platform/vxic/queue.h"
#include "platform/vxic/result.h"
#include "vxic.h"

namespace vxic {

// Copies into *q the attributes of `from` that `fields` (VX_QA_ bits) names.
inline void takeFields(QueueSettings* q, int32_t fields, const QueueSettings& from) {
  if ((fields & VX_QA_MAX_DEPTH) != 0) q->maxDepth = from.maxDepth;
  if ((fields & VX_QA_MAX_MSG_LENGTH) != 0) q->maxMsgLength = from.maxMsgLength;
  if ((fields & VX_QA_DESCRIPTION) != 0) q->description = from.description;
  if ((fields & VX_QA_INHIBIT_PUT) != 0) q->inhibitPut = from.inhibitPut;
  if ((fields & VX_QA_INHIBIT_GET) != 0) q->inhibitGet = from.inhibitGet;
}

// What refuses a put of `length` bytes before the depth is looked at.
inline Result putRefusal(const QueueSettings& q, int32_t length) {
  return Result()
      .failIf(q.inhibitPut, VX_RC_PUT_INHIBITED)
      .failIf(length > q.maxMsgLength, VX_RC_MSG_TOO_BIG_FOR_Q);
}

// An open with `options` of a queue that has `openInput` input handles, `exclusive` of them
// exclusive.
inline Result inputRefusal(int32_t options, int32_t openInput, int32_t exclusive) {
  const bool input = (options & (VX_OO_INPUT_SHARED | VX_OO_INPUT_EXCLUSIVE)) != 0;
  const bool wantsExclusive = (options & VX_OO_INPUT_EXCLUSIVE) != 0;
  return Result().failIf(input && (exclusive > 0 || (wantsExclusive && openInput > 0)),
                         VX_RC_OBJECT_IN_USE);
}

// A delete of a queue of `type` that is open or temporary (`inUse`) and holds `depth` messages.
inline Result removalRefusal(int32_t type, bool inUse, int32_t depth, bool purge) {
  return Result()
      .failIf(type != VX_QT_LOCAL, VX_RC_QUEUE_TYPE)
      .failIf(inUse, VX_RC_QUEUE_IN_USE)
      .failIf(!purge && depth > 0, VX_RC_QUEUE_NOT_EMPTY);
}

// The name of a queue made from a model with the dynamic-name `pattern`: the pattern itself, or,
// for one ending in '*', its prefix followed by a time stamp and a number from `next()`, as much
// of them as fits. `exists(name)` tells the names taken.
template <typename Next, typename Exists>
Result temporaryName(std::string_view pattern, Next&& next, Exists&& exists, std::string* made) {
  if (!wellFormedPattern(pattern)) return Result::failed(VX_RC_DYNAMIC_NAME);
  if (pattern.back() != '*') {
    made->assign(pattern);
    return Result().failIf(exists(*made), VX_RC_QUEUE_EXISTS);
  }
  const std::string_view prefix = pattern.substr(0, pattern.size() - 1);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char suffix[16];
    hex8(static_cast<uint64_t>(time(nullptr)), suffix);
    hex8(next(), suffix + 8);
    size_t room = std::min<size_t>(VX_NAME_LENGTH - prefix.size(), sizeof suffix);
    std::string candidate;
    candidate.reserve(prefix.size() + room);
    candidate.append(prefix).append(suffix + sizeof suffix - room, room);
    if (!exists(candidate)) {
      *made = std::move(candidate);
      return {};
    }
  }
  return Result::failed(VX_RC_DYNAMIC_NAME);
}

// A message found by a get stays queued when it is longer than the buffer and truncation is not
// accepted; one taken longer than the buffer gives the warning.
inline bool staysQueued(const GetRequest& req, int32_t length) {
  return length > req.bufferLength && !req.acceptTruncated;
}
inline Result takenOutcome(const GetRequest& req, int32_t length) {
  return length > req.bufferLength ? Result::warning(VX_RC_TRUNCATED_ACCEPTED) : Result();
}

// Fills *msg from a stored message: its descriptor's bytes, its whole length, its first bytes
// (as many as were read), and, when it expires, the milliseconds it has left.
inline Result storedMessage(std::string_view md, int32_t length, std::string_view data,
                            bool expires, int64_t msLeft, Message* msg) {
  if (md.size() != sizeof msg->md) return Result::failed(VX_RC_STORE_FAILED);
  memcpy(&msg->md, md.data(), sizeof msg->md);
  msg->length = length;
  const auto copied = static_cast<int32_t>(std::min<size_t>(data.size(), std::max(length, 0)));
  if (copied > 0) {
    msg->data.reset(new char[copied]);
    memcpy(msg->data.get(), data.data(), copied);
  }
  msg->expires = expires;
  if (expires) msg->expiresAt = Clock::now() + std::chrono::milliseconds(msLeft);
  return {};
}

}  // namespace vxic

#endif  // VXIC_STORE_RULES_H
