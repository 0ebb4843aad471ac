/*
 * Keeps the process's queue managers by name and, in each, a table of its queues. The table is
 * guarded by mu_ and a queue's counts and settings by the queue's own mutex; where both are held,
 * mu_ is taken first. Opening finds a queue, or makes a temporary one from a model, and counts the
 * handle; release must later undo that count with the same options. Deleting takes a queue out of
 * the table first and marks it deleted afterwards, so that no new open finds it while its waiting
 * gets are ended.
 */
#include "platform/vxic/queue_manager.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include <utility>

#include "platform/vxic/store_rules.h"

namespace vxic {

namespace {

struct Managers {
  std::mutex mu;
  std::map<std::string, std::shared_ptr<QueueManager>> byName;
};

// Never destroyed: other threads may still call while the process ends.
Managers& managers() {
  static auto* m = new Managers;
  return *m;
}

}  // namespace

// The first call for a name creates the manager and later calls share it. The table keeps its own
// reference, so a manager and its queues outlast their last user.
std::shared_ptr<QueueManager> QueueManager::find(const std::string& qmgrName) {
  Managers& m = managers();
  std::lock_guard lock(m.mu);
  auto& slot = m.byName[qmgrName];
  if (!slot) slot = std::make_shared<QueueManager>(qmgrName);
  return slot;
}

// The predefined queues are entered without mu_, as no other thread can reach a manager still
// being constructed.
QueueManager::QueueManager(std::string qmgrName) : name(std::move(qmgrName)), created(stampNow()) {
  enter(std::make_shared<Queue>(VX_COMMAND_QUEUE_NAME, VX_QT_LOCAL, VX_QDT_PREDEFINED,
                                QueueSettings{}, 0));
  QueueSettings model;
  model.description = "Model of temporary dynamic queues";
  // Temporary queues carry replies, of which one can hold a whole list of names.
  model.maxMsgLength = VX_MAX_MSG_LENGTH_LIMIT;
  enter(std::make_shared<Queue>(VX_MODEL_QUEUE_NAME, VX_QT_MODEL, VX_QDT_PREDEFINED, model, 0));
}

bool QueueManager::enter(std::shared_ptr<Queue> queue) {
  // The key is a view of the queue's own name, so it is valid only while the queue lives. Moving
  // the pointer into the table leaves the queue, and thus the name, where it is. A name already
  // present gives false and leaves the old entry.
  const std::string_view key = queue->name;
  return queues_.try_emplace(key, std::move(queue)).second;
}

OpenedQueue QueueManager::open(std::string_view queueName, int32_t options,
                               std::string_view dynamicPattern, int32_t connection) {
  OpenedQueue out;
  std::lock_guard lock(mu_);
  auto it = queues_.find(queueName);
  if (it == queues_.end()) {
    out.result = Result::failed(VX_RC_UNKNOWN_QUEUE);
    return out;
  }
  std::shared_ptr<Queue> queue = it->second;
  if (queue->type == VX_QT_MODEL) {
    std::string made;
    // Both callbacks use members guarded by mu_, which stays held until the new queue is entered,
    // so no other thread can take the chosen name in between.
    out.result = temporaryName(
        dynamicPattern, [this] { return ++dynamicCounter_; },
        [this](std::string_view n) { return queues_.contains(n); }, &made);
    if (!out.result.ok()) return out;
    // The model's settings but its description, which is not copied at all (every field is
    // named, so that a field added to the settings is not passed over here unwarned).
    QueueSettings settings;
    {
      std::lock_guard modelLock(queue->mu);
      const QueueSettings& m = queue->settings;
      settings = QueueSettings{.maxDepth = m.maxDepth,
                               .maxMsgLength = m.maxMsgLength,
                               .inhibitGet = m.inhibitGet,
                               .inhibitPut = m.inhibitPut,
                               .description = {}};
    }
    queue = std::make_shared<Queue>(std::move(made), VX_QT_LOCAL, VX_QDT_TEMPORARY_DYNAMIC,
                                    std::move(settings), connection);
    enter(queue);
    out.made = true;
    // No other thread reaches the new queue before mu_ is released: its first open is counted
    // without its lock, and no handle can refuse it.
    countOpen(*queue, options);
    out.queue = std::move(queue);
    return out;
  }
  std::lock_guard queueLock(queue->mu);
  // The check and the count happen under one hold of the queue's lock, so two exclusive opens
  // cannot both pass.
  out.result = inputRefusal(options, queue->openInput, queue->exclusiveInput ? 1 : 0);
  if (!out.result.ok()) return out;
  countOpen(*queue, options);
  out.queue = std::move(queue);
  return out;
}

// The caller holds the queue's lock, unless the queue is still unreachable to others. Shared input
// together with output raises both counts by one.
void QueueManager::countOpen(Queue& queue, int32_t options) {
  const bool input = (options & (VX_OO_INPUT_SHARED | VX_OO_INPUT_EXCLUSIVE)) != 0;
  if (input) ++queue.openInput;
  if ((options & VX_OO_INPUT_EXCLUSIVE) != 0) queue.exclusiveInput = true;
  if ((options & VX_OO_OUTPUT) != 0) ++queue.openOutput;
}

void QueueManager::release(Queue& queue, int32_t options, bool& handleClosed) {
  const bool input = (options & (VX_OO_INPUT_SHARED | VX_OO_INPUT_EXCLUSIVE)) != 0;
  {
    std::lock_guard lock(queue.mu);
    // Set under the lock that gets and puts hold when they read it. A get therefore either sees
    // the flag before it sleeps or is already waiting when the wake comes.
    handleClosed = true;
    if (input) --queue.openInput;
    if ((options & VX_OO_INPUT_EXCLUSIVE) != 0) queue.exclusiveInput = false;
    if ((options & VX_OO_OUTPUT) != 0) --queue.openOutput;
  }
  // A get waiting on this handle ends now; only a handle open for input has gets. The wake comes
  // after the lock is released, so that a get just woken by a put does not block on it.
  if (input) queue.cv.notify_all();
}

void QueueManager::deleteTemporary(const std::shared_ptr<Queue>& queue) {
  {
    std::lock_guard lock(mu_);
    auto it = queues_.find(queue->name);
    // The pointer is compared too, because the name may by now belong to another queue, which must
    // stay.
    if (it != queues_.end() && it->second == queue) queues_.erase(it);
  }
  queue->markDeleted();
}

// The connection must not be 0: that is the owner of the predefined queues, which would then match
// as well.
void QueueManager::deleteTemporariesOf(int32_t connection) {
  std::vector<std::shared_ptr<Queue>> owned;
  {
    std::lock_guard lock(mu_);
    for (auto it = queues_.begin(); it != queues_.end();) {
      if (it->second->ownerConnection == connection) {
        // The reference moved to `owned` keeps the queue alive, and with it the name that the
        // table's key views, until the entry is erased.
        owned.push_back(std::move(it->second));
        it = queues_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& queue : owned) queue->markDeleted();
}

Result QueueManager::define(const std::string& queueName, QueueSettings settings) {
  std::lock_guard lock(mu_);
  if (queues_.contains(queueName)) return Result::failed(VX_RC_QUEUE_EXISTS);
  enter(std::make_shared<Queue>(queueName, VX_QT_LOCAL, VX_QDT_PREDEFINED, std::move(settings), 0));
  return {};
}

Result QueueManager::alter(const std::string& queueName, int32_t fields,
                           const QueueSettings& settings) {
  std::lock_guard lock(mu_);
  auto it = queues_.find(queueName);
  if (it == queues_.end()) return Result::failed(VX_RC_UNKNOWN_QUEUE);
  Queue& q = *it->second;
  std::lock_guard queueLock(q.mu);
  takeFields(&q.settings, fields, settings);
  // Waiting gets test inhibitGet only when they run, so they must be woken to end with the
  // refusal. They proceed once this function lets go of the queue's lock.
  if ((fields & VX_QA_INHIBIT_GET) != 0) q.cv.notify_all();
  q.altered = stampNow();
  return {};
}

Result QueueManager::remove(const std::string& queueName, bool purge) {
  std::shared_ptr<Queue> queue;
  {
    std::lock_guard lock(mu_);
    auto it = queues_.find(queueName);
    if (it == queues_.end()) return Result::failed(VX_RC_UNKNOWN_QUEUE);
    queue = it->second;
    std::lock_guard queueLock(queue->mu);
    // A temporary queue counts as in use through its owner, even with no handle open. The depth is
    // capped before the cast, so a huge size cannot turn negative.
    Result r = removalRefusal(
        queue->type, queue->openInput > 0 || queue->openOutput > 0 || queue->ownerConnection != 0,
        static_cast<int32_t>(std::min<size_t>(queue->messages.size(), INT32_MAX)), purge);
    if (!r.ok()) return r;
    queues_.erase(it);
  }
  queue->markDeleted();
  return {};
}

Result QueueManager::clear(const std::string& queueName, int32_t* cleared) {
  std::shared_ptr<Queue> queue = lookup(queueName);
  if (!queue) return Result::failed(VX_RC_UNKNOWN_QUEUE);
  // A model queue is refused, and `cleared` is then left untouched.
  if (queue->type != VX_QT_LOCAL) return Result::failed(VX_RC_QUEUE_TYPE);
  int32_t n = queue->clear();
  if (cleared != nullptr) *cleared = n;
  return {};
}

// The returned reference keeps the queue usable after mu_ is released, even if another thread
// removes it from the table meanwhile.
std::shared_ptr<Queue> QueueManager::lookup(std::string_view queueName) {
  std::lock_guard lock(mu_);
  auto it = queues_.find(queueName);
  return it == queues_.end() ? nullptr : it->second;
}

std::vector<std::string> QueueManager::list(const std::string& pattern) {
  std::vector<std::string> names;
  {
    std::lock_guard lock(mu_);
    for (const auto& [queueName, queue] : queues_)
      if (matchesPattern(queueName, pattern)) names.emplace_back(queueName);
  }
  // Sorted after mu_ is released, so that opens and defines need not wait for it.
  std::sort(names.begin(), names.end());
  return names;
}

int32_t QueueManager::queueCount() {
  std::lock_guard lock(mu_);
  return static_cast<int32_t>(queues_.size());
}

}  // namespace vxic
