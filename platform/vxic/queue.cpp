/*
 * Holds messages in arrival order and hands each one taken to a single get, with one mutex over
 * the messages, the flags and the waiter counts. A put appends its message, reads the waiter
 * counts while still locked, and wakes one get or all of them. A get loops: it checks the handle,
 * the queue and the settings, looks for a match, and otherwise sleeps and starts again. Expired
 * messages are not removed by a timer but by later gets, or by a put that finds the queue full.
 */
#include "platform/vxic/queue.h"

#include <cstring>
#include <utility>

#include "platform/vxic/store_rules.h"

namespace vxic {

Queue::Queue(std::string queueName, int32_t queueType, int32_t defType, QueueSettings s,
             int32_t owner)
    : name(std::move(queueName)),
      type(queueType),
      definitionType(defType),
      ownerConnection(owner),
      settings(std::move(s)),
      created(stampNow()),
      altered(created) {}

// Needs mu held. Expired messages count as dequeued, just like those a get takes, and expiring_
// falls with each so that callers can skip the walk once it is 0.
void Queue::dropExpired(Clock::time_point now) {
  for (auto it = messages.begin(); it != messages.end();) {
    if (it->expires && it->expiresAt <= now) {
      it = messages.erase(it);
      --expiring_;
      ++dequeued;
    } else {
      ++it;
    }
  }
}

// When both identifiers are asked for, both must match. Without either, the first message is the
// match, or end() on an empty queue.
MessageRing::iterator Queue::findMatch(const GetRequest& req) {
  if (!req.byMsgId && !req.byCorrelId) return messages.begin();
  for (auto it = messages.begin(); it != messages.end(); ++it) {
    if (req.byMsgId && memcmp(it->md.MsgId, req.msgId, sizeof req.msgId) != 0) continue;
    if (req.byCorrelId && memcmp(it->md.CorrelId, req.correlId, sizeof req.correlId) != 0) continue;
    return it;
  }
  return messages.end();
}

Result Queue::put(Message&& msg, const bool& handleClosed) {
  std::unique_lock lock(mu);
  if (handleClosed) return Result::failed(VX_RC_OBJECT_CLOSED);
  if (deleted) return Result::failed(VX_RC_QUEUE_DELETED);
  Result refused = putRefusal(settings, msg.length);
  if (!refused.ok()) return refused;
  if (static_cast<int64_t>(messages.size()) >= settings.maxDepth) {
    // Expired messages still take up room here, so they are dropped before the put is refused.
    // With maxDepth 3 and one of three messages expired, the put succeeds.
    if (expiring_ > 0) dropExpired(Clock::now());
    if (static_cast<int64_t>(messages.size()) >= settings.maxDepth)
      return Result::failed(VX_RC_QUEUE_FULL);
  }
  if (msg.expires) ++expiring_;
  messages.push_back(std::move(msg));
  ++enqueued;
  // A get that selects may not want this message, so with one waiting every get looks again.
  // The wake comes after the lock is released, so that the woken get does not block on it.
  const bool all = selectiveWaiters_ > 0;
  const bool one = waiters_ > 0;
  lock.unlock();
  if (all)
    cv.notify_all();
  else if (one)
    cv.notify_one();
  return {};
}

GetOutcome Queue::get(const GetRequest& req, const bool& handleClosed) {
  GetOutcome out;
  std::unique_lock lock(mu);
  const bool selective = req.byMsgId || req.byCorrelId;
  // A get that ends without taking the message it may have been woken for hands the wake on.
  auto passOn = [&] {
    if (waiters_ > 0 && !messages.empty()) cv.notify_one();
  };
  for (;;) {
    // The flag is a reference to the handle's own, read again after each wake, so a close during
    // the wait is seen here.
    if (handleClosed) {
      passOn();
      out.result = Result::failed(VX_RC_OBJECT_CLOSED);
      return out;
    }
    // No wake is handed on, since markDeleted has emptied the queue and woken every get.
    if (deleted) {
      out.result = Result::failed(VX_RC_QUEUE_DELETED);
      return out;
    }
    if (settings.inhibitGet) {
      passOn();
      out.result = Result::failed(VX_RC_GET_INHIBITED);
      return out;
    }
    if (expiring_ > 0) dropExpired(Clock::now());
    auto it = findMatch(req);
    if (it != messages.end()) {
      // With a message of 100 bytes and a buffer of 40, the caller gets the length 100 and the
      // first 40 bytes, and the message keeps its place in the queue.
      if (it->length > req.bufferLength && !req.acceptTruncated) {
        out.result = Result::failed(VX_RC_TRUNCATED);
        out.msg.md = it->md;
        out.msg.length = it->length;
        out.msg.expires = it->expires;
        out.msg.expiresAt = it->expiresAt;
        if (req.bufferLength > 0) {
          out.msg.data.reset(new char[req.bufferLength]);
          memcpy(out.msg.data.get(), it->data.get(), req.bufferLength);
        }
        passOn();
        return out;
      }
      if (it->length > req.bufferLength) out.result = Result::warning(VX_RC_TRUNCATED_ACCEPTED);
      if (it->expires) --expiring_;
      out.msg = std::move(*it);
      messages.erase(it);
      ++dequeued;
      return out;
    }
    // Comes after the search, so a message already there is taken even when the deadline has
    // passed.
    if (!req.wait || (!req.unlimited && Clock::now() >= req.deadline)) {
      out.result = Result::failed(VX_RC_NO_MESSAGE);
      return out;
    }
    ++waiters_;
    if (selective) ++selectiveWaiters_;
    if (req.unlimited)
      cv.wait(lock);
    else
      cv.wait_until(lock, req.deadline);
    --waiters_;
    if (selective) --selectiveWaiters_;
  }
}

void Queue::markDeleted() {
  std::lock_guard lock(mu);
  deleted = true;
  messages.clear();
  expiring_ = 0;
  cv.notify_all();
}

void Queue::wakeAll() {
  std::lock_guard lock(mu);
  cv.notify_all();
}

int32_t Queue::clear() {
  std::lock_guard lock(mu);
  auto n = static_cast<int32_t>(messages.size());
  messages.clear();
  expiring_ = 0;
  return n;
}

}  // namespace vxic
