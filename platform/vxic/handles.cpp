#include "platform/vxic/handles.h"

#include <algorithm>
#include <limits>
#include <shared_mutex>
#include <unordered_map>
#include <variant>

#include "platform/vxic/locations.h"

namespace vxic {

namespace {

using Entry = std::variant<std::shared_ptr<Connection>, std::shared_ptr<ObjectHandle>>;

struct Table {
  std::shared_mutex mu;
  std::unordered_map<int32_t, Entry> entries;
  int32_t next = 1;

  // Enters the object under a new handle, positive and not in use.
  int32_t enter(Entry entry) {
    std::unique_lock lock(mu);
    // A handle in use is passed over; try_emplace leaves the entry unmoved then.
    for (;;) {
      const int32_t handle = next;
      advance();
      if (entries.try_emplace(handle, std::move(entry)).second) return handle;
    }
  }
  void advance() { next = next == std::numeric_limits<int32_t>::max() ? 1 : next + 1; }
  template <typename T>
  std::shared_ptr<T> find(int32_t handle) {
    std::shared_lock lock(mu);
    auto it = entries.find(handle);
    if (it == entries.end()) return nullptr;
    auto* p = std::get_if<std::shared_ptr<T>>(&it->second);
    return p == nullptr ? nullptr : *p;
  }
  // The object handle `hobj` of the live connection `hconn`, under one look at the table.
  Result findPair(int32_t hconn, int32_t hobj, std::shared_ptr<ObjectHandle>* out) {
    std::shared_lock lock(mu);
    auto c = entries.find(hconn);
    if (c == entries.end() || !std::holds_alternative<std::shared_ptr<Connection>>(c->second))
      return Result::failed(VX_RC_CONNECTION);
    auto o = entries.find(hobj);
    auto* h = o == entries.end() ? nullptr : std::get_if<std::shared_ptr<ObjectHandle>>(&o->second);
    if (h == nullptr || (*h)->hconn != hconn) return Result::failed(VX_RC_OBJECT_HANDLE);
    *out = *h;
    return {};
  }
  // Removes the object handle `hobj` of connection `hconn` and hands it out, under one look at
  // the table; `accept` may refuse the handle found, which then stays.
  template <typename Accept>
  Result take(int32_t hconn, int32_t hobj, Accept accept, std::shared_ptr<ObjectHandle>* out) {
    std::unique_lock lock(mu);
    auto it = entries.find(hobj);
    auto* h = it == entries.end() ? nullptr : std::get_if<std::shared_ptr<ObjectHandle>>(&it->second);
    if (h == nullptr || (*h)->hconn != hconn) return Result::failed(VX_RC_OBJECT_HANDLE);
    Result r = accept(**h);
    if (!r.ok()) return r;
    *out = std::move(*h);
    entries.erase(it);
    return {};
  }
  // Removes the handle if it names `object`; true when this call removed it.
  template <typename T>
  bool remove(int32_t handle, const T* object) {
    std::unique_lock lock(mu);
    auto it = entries.find(handle);
    if (it == entries.end()) return false;
    auto* p = std::get_if<std::shared_ptr<T>>(&it->second);
    if (p == nullptr || p->get() != object) return false;
    entries.erase(it);
    return true;
  }
};

// Never destroyed: other threads may still call while the process ends.
Table& table() {
  static auto* t = new Table;
  return *t;
}

}  // namespace

std::shared_ptr<Connection> findConnection(int32_t hconn) {
  return table().find<Connection>(hconn);
}

std::shared_ptr<ObjectHandle> findObject(int32_t hconn, int32_t hobj) {
  auto h = table().find<ObjectHandle>(hobj);
  return h != nullptr && h->hconn == hconn ? h : nullptr;
}

Result resolveObject(int32_t hconn, int32_t hobj, std::shared_ptr<ObjectHandle>* h) {
  return table().findPair(hconn, hobj, h);
}

Result connect(const std::string& qmgrName, int32_t* hconn) {
  auto conn = std::make_shared<Connection>();
  Result r = attachStore(qmgrName, &conn->store);
  if (r.ok()) r = conn->store->connect(&conn->link);
  if (!r.ok()) return r;
  std::lock_guard lock(conn->mu);
  try {
    conn->hconn = table().enter(conn);
  } catch (...) {
    conn->link->end();
    throw;
  }
  *hconn = conn->hconn;
  return {};
}

Result disconnect(int32_t hconn) {
  auto conn = table().find<Connection>(hconn);
  if (conn == nullptr || !table().remove(hconn, conn.get()))
    return Result::failed(VX_RC_CONNECTION);
  std::vector<std::shared_ptr<ObjectHandle>> handles;
  {
    std::lock_guard lock(conn->mu);
    conn->ended = true;
    handles.swap(conn->handles);
  }
  for (auto& h : handles)
    if (table().remove(h->hobj, h.get())) h->queue->close();
  conn->link->end();
  return {};
}

Result openObject(Connection& conn, std::string_view queueName, int32_t options,
                  std::string_view dynamicPattern, int32_t* hobj, char* madeName) {
  StoreOpened opened = conn.link->open(queueName, options, dynamicPattern);
  if (!opened.result.ok()) return opened.result;
  std::shared_ptr<ObjectHandle> h;
  // Undoes the open when the handle cannot be given out.
  auto undo = [&] {
    StoreHandle& q = opened.handle != nullptr ? *opened.handle : *h->queue;
    q.close();
    if (opened.made) conn.link->deleteTemporary(q);
  };
  try {
    h = std::make_shared<ObjectHandle>();
    h->hconn = conn.hconn;
    h->qmgrName = &conn.store->name;
    h->options = options;
    h->queue = std::move(opened.handle);
    h->madeQueue = opened.made;
    std::lock_guard lock(conn.mu);
    if (!conn.ended) {
      conn.handles.reserve(conn.handles.size() + 1);
      h->hobj = table().enter(h);
      conn.handles.push_back(h);
    }
  } catch (...) {
    undo();
    throw;
  }
  if (h->hobj == 0) {
    // The connection ended while the queue was being opened.
    undo();
    return Result::failed(VX_RC_CONNECTION);
  }
  *hobj = h->hobj;
  if (opened.made) writeField(madeName, VX_NAME_LENGTH, h->queue->queueName());
  return {};
}

Result closeObject(Connection& conn, int32_t hobj, bool purge) {
  std::shared_ptr<ObjectHandle> h;
  Result r = table().take(
      conn.hconn, hobj,
      [purge](const ObjectHandle& found) {
        return Result().failIf(purge && !found.madeQueue, VX_RC_CLOSE_OPTIONS);
      },
      &h);
  if (!r.ok()) return r;
  {
    std::lock_guard lock(conn.mu);
    std::erase(conn.handles, h);
  }
  h->queue->close();
  if (purge) conn.link->deleteTemporary(*h->queue);
  return {};
}

}  // namespace vxic
