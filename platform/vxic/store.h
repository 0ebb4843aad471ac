// Where a queue manager's queues, messages, counts and waits live. The calls of api.cpp and
// admin_api.cpp check their arguments, keep the handle table and fill the caller's records; all
// else goes through these three interfaces:
// - Store: one queue manager in one place (memory, a database file, ...); it gives connections.
// - StoreConnection: one connection of this process to it; it opens queues and administers them.
// - StoreHandle: one open queue; it puts, gets (waiting as asked) and inquires.
//
// Thread safety: every function may be called from any thread at any time, also on one object
// from several threads at once (a get may wait on a handle while another thread closes it).
// Every result is a Result; no store reports a failure of its own as success.
#ifndef VXIC_STORE_H
#define VXIC_STORE_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vxic/names.h"
#include "platform/vxic/queue.h"
#include "platform/vxic/result.h"

namespace vxic {

// A queue's attributes and counts as one call saw them.
struct QueueInfo {
  std::string name;
  int32_t type = VX_QT_LOCAL;
  int32_t definitionType = VX_QDT_PREDEFINED;
  QueueSettings settings;
  int32_t depth = 0;
  int32_t openInput = 0;
  int32_t openOutput = 0;
  int64_t enqueued = 0;
  int64_t dequeued = 0;
  Stamp created{};
  Stamp altered{};
};

struct QMgrInfo {
  int32_t queueCount = 0;
  int32_t connectionCount = 0;
  Stamp created{};
};

class StoreHandle {
 public:
  virtual ~StoreHandle() = default;
  // The name of the queue opened (the made name for a queue made from a model).
  virtual const std::string& queueName() const = 0;
  virtual Result put(Message&& msg) = 0;
  virtual GetOutcome get(const GetRequest& req) = 0;
  // VX_RC_OBJECT_CLOSED once closed, VX_RC_QUEUE_DELETED once the queue is gone.
  virtual Result inquire(QueueInfo* info) = 0;
  // Undoes the counts of the open and ends the gets waiting on this handle. Called once.
  virtual void close() = 0;
};

// What an open gives: the handle, and whether the open made a temporary queue.
struct StoreOpened {
  Result result;
  std::unique_ptr<StoreHandle> handle;
  bool made = false;
};

class StoreConnection {
 public:
  virtual ~StoreConnection() = default;
  // Opens the queue, counting the open (input, output, exclusive input). Opening a model queue
  // makes a temporary queue owned by this connection, named from `dynamicPattern`.
  virtual StoreOpened open(std::string_view queueName, int32_t options,
                           std::string_view dynamicPattern) = 0;
  // Deletes, with its messages, the temporary queue that the (closed) handle's open made.
  virtual void deleteTemporary(StoreHandle& handle) = 0;
  // Ends the connection, its handles already closed: deletes the temporary queues it made.
  virtual void end() = 0;

  virtual Result define(const std::string& queueName, const QueueSettings& settings) = 0;
  virtual Result alter(const std::string& queueName, int32_t fields,
                       const QueueSettings& settings) = 0;
  virtual Result remove(const std::string& queueName, bool purge) = 0;
  virtual Result clear(const std::string& queueName, int32_t* cleared) = 0;
  virtual Result inquireQueue(const std::string& queueName, QueueInfo* info) = 0;
  // The names matching the pattern, sorted.
  virtual Result list(const std::string& pattern, std::vector<std::string>* names) = 0;
  virtual Result inquireQMgr(QMgrInfo* info) = 0;
};

class Store {
 public:
  explicit Store(std::string qmgrName) : name(std::move(qmgrName)) {}
  virtual ~Store() = default;
  const std::string name;  // the queue manager's
  // A new connection; a store that cannot be reached fails here.
  virtual Result connect(std::unique_ptr<StoreConnection>* conn) = 0;
};

}  // namespace vxic

#endif  // VXIC_STORE_H
