/*
 * Adapts an in-process queue manager to the store interface. A store looks its manager up once and
 * shares it with its connections, and a successful open wraps the shared queue in a handle. Puts
 * and gets then go from the handle straight to the queue, while administration calls go by name
 * through the manager. A connection's number marks the temporary queues it makes, and end()
 * deletes them by that number.
 */
#include "platform/vxic/memory_store.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/vxic/queue_manager.h"

namespace vxic {
namespace {

// Under the queue's lock.
void fillInfo(const Queue& q, QueueInfo* info) {
  info->name = q.name;
  info->type = q.type;
  info->definitionType = q.definitionType;
  info->settings = q.settings;
  info->depth = static_cast<int32_t>(q.messages.size());
  info->openInput = q.openInput;
  info->openOutput = q.openOutput;
  info->enqueued = q.enqueued;
  info->dequeued = q.dequeued;
  info->created = q.created;
  info->altered = q.altered;
}

// Shares ownership of the queue, so the object stays valid after the queue is deleted; the queue's
// deleted flag is what tells a holder that it is gone.
class MemoryHandle : public StoreHandle {
 public:
  MemoryHandle(std::shared_ptr<Queue> queue, int32_t options)
      : queue_(std::move(queue)), options_(options) {}
  const std::string& queueName() const override { return queue_->name; }
  Result put(Message&& msg) override { return queue_->put(std::move(msg), closed_); }
  GetOutcome get(const GetRequest& req) override { return queue_->get(req, closed_); }
  Result inquire(QueueInfo* info) override {
    std::lock_guard lock(queue_->mu);
    // The handle's own state is tested first: a closed handle on a deleted queue reports closed,
    // not deleted.
    if (closed_) return Result::failed(VX_RC_OBJECT_CLOSED);
    if (queue_->deleted) return Result::failed(VX_RC_QUEUE_DELETED);
    fillInfo(*queue_, info);
    return {};
  }
  // Nothing in this class assigns closed_, so the flag goes to release along with the options that
  // the open was counted under.
  void close() override { QueueManager::release(*queue_, options_, closed_); }
  const std::shared_ptr<Queue>& queue() const { return queue_; }

 private:
  std::shared_ptr<Queue> queue_;
  const int32_t options_;
  bool closed_ = false;  // guarded by queue_->mu
};

class MemoryConnection : public StoreConnection {
 public:
  explicit MemoryConnection(std::shared_ptr<QueueManager> qm) : qm_(std::move(qm)) {
    static std::atomic<int32_t> next{0};
    // One counter serves the whole process. fetch_add returns the old value, so the first
    // connection gets 0 + 1 = 1. Relaxed order is enough, as the numbers need only differ.
    id_ = next.fetch_add(1, std::memory_order_relaxed) + 1;
    qm_->connections.fetch_add(1);
  }

  StoreOpened open(std::string_view queueName, int32_t options,
                   std::string_view dynamicPattern) override {
    StoreOpened out;
    OpenedQueue opened = qm_->open(queueName, options, dynamicPattern, id_);
    out.result = opened.result;
    if (!opened.result.ok()) return out;
    // The open has already taken effect on the queue. If allocating the handle throws, no handle
    // exists to close it later, so it is undone here before the exception goes on.
    try {
      out.handle = std::make_unique<MemoryHandle>(opened.queue, options);
    } catch (...) {
      // Stands in for the flag of the handle that was never made.
      bool closed = false;
      QueueManager::release(*opened.queue, options, closed);
      if (opened.made) qm_->deleteTemporary(opened.queue);
      throw;
    }
    out.made = opened.made;
    return out;
  }

  void deleteTemporary(StoreHandle& handle) override {
    // The cast is unchecked: the handle must come from a connection of this store.
    qm_->deleteTemporary(static_cast<MemoryHandle&>(handle).queue());
  }

  // The queue manager knows the temporary queues by their owner: the connection keeps no list
  // of its own that each open and close would have to keep.
  void end() override {
    qm_->deleteTemporariesOf(id_);
    qm_->connections.fetch_sub(1);
  }

  Result define(const std::string& queueName, const QueueSettings& settings) override {
    return qm_->define(queueName, settings);
  }
  Result alter(const std::string& queueName, int32_t fields,
               const QueueSettings& settings) override {
    return qm_->alter(queueName, fields, settings);
  }
  Result remove(const std::string& queueName, bool purge) override {
    return qm_->remove(queueName, purge);
  }
  Result clear(const std::string& queueName, int32_t* cleared) override {
    return qm_->clear(queueName, cleared);
  }
  Result inquireQueue(const std::string& queueName, QueueInfo* info) override {
    auto q = qm_->lookup(queueName);
    if (q == nullptr) return Result::failed(VX_RC_UNKNOWN_QUEUE);
    std::lock_guard lock(q->mu);
    // The lock spans the whole copy, so that depth and counters belong to the same moment.
    fillInfo(*q, info);
    return {};
  }
  Result list(const std::string& pattern, std::vector<std::string>* names) override {
    *names = qm_->list(pattern);
    return {};
  }
  Result inquireQMgr(QMgrInfo* info) override {
    info->queueCount = qm_->queueCount();
    info->connectionCount = qm_->connections.load();
    info->created = qm_->created;
    return {};
  }

 private:
  std::shared_ptr<QueueManager> qm_;
  int32_t id_ = 0;  // the owner of the temporary queues it makes
};

class MemoryStore : public Store {
 public:
  explicit MemoryStore(const std::string& qmgrName)
      : Store(qmgrName), qm_(QueueManager::find(qmgrName)) {}
  Result connect(std::unique_ptr<StoreConnection>* conn) override {
    *conn = std::make_unique<MemoryConnection>(qm_);
    return {};
  }

 private:
  std::shared_ptr<QueueManager> qm_;
};

}  // namespace

std::shared_ptr<Store> makeMemoryStore(const std::string& qmgrName) {
  return std::make_shared<MemoryStore>(qmgrName);
}

}  // namespace vxic
