// A queue of the queue manager: its attributes, its messages (first in first out), the counts of
// handles open on it, and the waits of gets.
//
// Thread safety: every member below `mu` is guarded by it. A get waits on `cv`; a put wakes one
// waiting get (all of them while any waiting get selects by identifier), and closing a handle,
// deleting the queue or inhibiting gets wakes them all.
#ifndef VXIC_QUEUE_H
#define VXIC_QUEUE_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/vxic/message_ring.h"
#include "platform/vxic/names.h"
#include "platform/vxic/result.h"
#include "vxic.h"

namespace vxic {

// The attributes that define and alter set.
struct QueueSettings {
  int32_t maxDepth = VX_DEFAULT_MAX_DEPTH;
  int32_t maxMsgLength = VX_DEFAULT_MAX_MSG_LENGTH;
  bool inhibitGet = false;
  bool inhibitPut = false;
  std::string description;
};

// What a get asks for.
struct GetRequest {
  char msgId[24];
  char correlId[24];
  bool byMsgId = false;
  bool byCorrelId = false;
  bool wait = false;
  bool unlimited = false;  // with wait: no deadline
  Clock::time_point deadline;
  bool acceptTruncated = false;
  int32_t bufferLength = 0;
};

// What a get found. With VX_RC_TRUNCATED the message stays queued and `msg` holds a copy of its
// descriptor and of the first bufferLength bytes; otherwise it was removed and moved here.
struct GetOutcome {
  Result result;
  Message msg;
};

class Queue {
 public:
  Queue(std::string name, int32_t type, int32_t definitionType, QueueSettings settings,
        int32_t ownerConnection);

  const std::string name;
  const int32_t type;             // VX_QT_...
  const int32_t definitionType;   // VX_QDT_...
  const int32_t ownerConnection;  // the connection that made a temporary queue, else 0

  // Puts a message; `handleClosed` is the putting handle's flag, read under the lock.
  Result put(Message&& msg, const bool& handleClosed);
  // Takes the first message that matches, waiting as the request says.
  GetOutcome get(const GetRequest& req, const bool& handleClosed);
  // Marks the queue deleted, drops its messages and ends every waiting get.
  void markDeleted();
  // Wakes every waiting get, to look again at its handle and the queue.
  void wakeAll();
  // Drops every message; returns how many.
  int32_t clear();

  std::mutex mu;
  std::condition_variable cv;
  // Guarded by mu:
  QueueSettings settings;
  MessageRing messages;
  int32_t openInput = 0;
  int32_t openOutput = 0;
  bool exclusiveInput = false;
  bool deleted = false;
  int64_t enqueued = 0;
  int64_t dequeued = 0;
  Stamp created;
  Stamp altered;

 private:
  void dropExpired(Clock::time_point now);
  MessageRing::iterator findMatch(const GetRequest& req);

  int32_t waiters_ = 0;
  int32_t selectiveWaiters_ = 0;
  int32_t expiring_ = 0;  // messages with an expiry
};

}  // namespace vxic

#endif  // VXIC_QUEUE_H
