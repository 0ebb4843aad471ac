// A queue manager: a name, its queues by name (the predefined command queue and model queue among
// them), and the making and deleting of queues, temporary ones from a model included. Queue
// managers are made at the first connection to their name and live until the process ends.
//
// Thread safety: `mu_` guards the queue map and the dynamic-name counter. Lock order: a queue
// manager's lock, then a queue's lock; nothing takes them the other way round.
#ifndef VXIC_QUEUE_MANAGER_H
#define VXIC_QUEUE_MANAGER_H

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/vxic/queue.h"
#include "platform/vxic/result.h"

namespace vxic {

// What an open needs from the queue manager: the queue, and whether the open made it.
struct OpenedQueue {
  Result result;
  std::shared_ptr<Queue> queue;
  bool made = false;  // a temporary queue made from a model for this open
};

class QueueManager {
 public:
  // The queue manager of that name (well formed), made with its predefined queues if new.
  static std::shared_ptr<QueueManager> find(const std::string& name);

  const std::string name;
  const Stamp created;
  std::atomic<int32_t> connections{0};

  // Looks the queue up and counts the open on it (input, output, exclusive input). Opening a
  // model queue makes a temporary queue owned by `connection`, named from `dynamicPattern`.
  OpenedQueue open(std::string_view queueName, int32_t options, std::string_view dynamicPattern,
                   int32_t connection);
  // Undoes the counts of an open.
  static void release(Queue& queue, int32_t options, bool& handleClosed);
  // Removes a temporary queue from the map and drops its messages.
  void deleteTemporary(const std::shared_ptr<Queue>& queue);
  // Deletes every temporary queue that `connection` made and that is still there.
  void deleteTemporariesOf(int32_t connection);

  Result define(const std::string& queueName, QueueSettings settings);
  Result alter(const std::string& queueName, int32_t fields, const QueueSettings& settings);
  Result remove(const std::string& queueName, bool purge);
  Result clear(const std::string& queueName, int32_t* cleared);
  std::shared_ptr<Queue> lookup(std::string_view queueName);
  std::vector<std::string> list(const std::string& pattern);
  int32_t queueCount();

  explicit QueueManager(std::string qmgrName);

 private:
  // Counts an open of the queue, under its lock unless no other thread can reach it yet.
  static void countOpen(Queue& queue, int32_t options);
  // Enters a queue under its own name, which keys the map for as long as the queue is in it.
  bool enter(std::shared_ptr<Queue> queue);

  std::mutex mu_;
  std::unordered_map<std::string_view, std::shared_ptr<Queue>> queues_;
  uint64_t dynamicCounter_ = 0;
};

}  // namespace vxic

#endif  // VXIC_QUEUE_MANAGER_H
