// The replies of one command as they go onto its reply-to queue: a reply that finds the queue at
// its maximum depth waits for room; one that cannot be put for another reason is replaced by a
// short failed reply, the command's last.
#ifndef ZAI_SERVER_QUEUE_REPLIER_H
#define ZAI_SERVER_QUEUE_REPLIER_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "commands.h"
#include "vxic.h"
#include "zai.h"

namespace zaiserver {

// A worker's reply bag with what it holds: the header items as last set, and, after the put of a
// reply of a known layout, that reply's user items and the record they were made from. The bag is
// the server's own, so an item already holding the value it is to take is not set again: most
// replies repeat the header, and often the items, of the one before.
struct ReplyBag {
  static constexpr int kHeaderItems = 6;
  int32_t handle = ZAI_NO_BAG;
  int32_t header[kHeaderItems] = {};
  bool known[kHeaderItems] = {};
  uint64_t heldLayout = 0;  // the layout of the user items the bag holds after a put; 0: none
  std::vector<char> heldRecord;  // the record those items were made from
  std::vector<char> nextRecord;  // the record of the reply being filled
};

// Removes the user items that a reply bag still holds from its last reply.
void emptyHeld(ReplyBag& bag);

// The reply-to queue is opened once, and one reply bag (the worker's) is reused for each reply.
// Used by one worker thread; `stopping` cuts every wait for room short.
class QueueReplier : public Replier {
 public:
  QueueReplier(int32_t hconn, const VXMD& command, int32_t commandNumber, ReplyBag& bag,
               const std::atomic<bool>& stopping);
  ~QueueReplier() override;
  QueueReplier(const QueueReplier&) = delete;
  QueueReplier& operator=(const QueueReplier&) = delete;

  int32_t next() override;
  int32_t nextLike(uint64_t layout, const void* record, size_t size, const char** held) override;
  void send(int32_t compcode, int32_t reason, bool last) override;

  // The codes of the last reply sent.
  int32_t compcode() const { return compcode_; }
  int32_t reason() const { return reason_; }

 private:
  void emptyBag();
  void setHeader(int32_t compcode, int32_t reason, bool last);
  // Puts the reply bag, waiting for room while `canPass` holds for the put's reason; true when
  // it was put, otherwise *reason holds the last put's reason.
  bool put(bool (*canPass)(int32_t), int32_t* reason);
  // The descriptor of a reply to the command.
  VXMD replyDescriptor() const;
  void closeQueue();

  int32_t hconn_;
  const VXMD& command_;
  int32_t commandNumber_;
  ReplyBag& bag_;
  const std::atomic<bool>& stopping_;
  int32_t hobj_ = VX_HO_UNUSABLE;
  int32_t sequence_ = 0;
  int32_t compcode_ = ZAI_CC_OK;
  int32_t reason_ = ZAI_RC_NONE;
  bool filling_ = false;  // next() has given out the bag, and send() has not emptied it yet
  uint64_t layout_ = 0;   // of the reply being filled, when given by nextLike()
};

}  // namespace zaiserver

#endif  // ZAI_SERVER_QUEUE_REPLIER_H
