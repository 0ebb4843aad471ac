#include "platform/vxic/handles.h"

#include <algorithm>
#include <limits>
#include <shared_mutex>
#include <variant>
#include <vector>

#include "platform/vxic/locations.h"
#include "platform/vxic/test_scripts.h"
#include "vxic_test.h"

namespace vxic {

namespace {

using Entry = std::variant<std::shared_ptr<Connection>, std::shared_ptr<ObjectHandle>>;

// The handles in use, in an open-addressed array keyed by the handle's low bits: handles are given
// out in turn, so each mostly lands in a slot of its own and a lookup reads one slot. A removal
// moves later entries of its run back, so that no run has a hole.
class Slots {
 public:
  Entry* find(int32_t handle) {
    if (handle == 0 || slots_.empty()) return nullptr;  // 0 marks a free slot, never a handle
    for (size_t i = home(handle);; i = next(i)) {
      if (slots_[i].handle == handle) return &slots_[i].entry;
      if (slots_[i].handle == 0) return nullptr;
    }
  }
  // Calls f(handle, entry) for each handle in use.
  template <typename F>
  void forEach(F f) {
    for (Slot& slot : slots_)
      if (slot.handle != 0) f(slot.handle, slot.entry);
  }
  // Enters a handle not in use.
  void insert(int32_t handle, Entry entry) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    size_t i = home(handle);
    while (slots_[i].handle != 0) i = next(i);
    slots_[i].handle = handle;
    slots_[i].entry = std::move(entry);
    ++used_;
  }
  void erase(int32_t handle) {
    size_t hole = home(handle);
    while (slots_[hole].handle != handle) hole = next(hole);
    for (size_t j = next(hole); slots_[j].handle != 0; j = next(j)) {
      // An entry may fill the hole when its home is not after the hole in its run.
      const size_t h = home(slots_[j].handle);
      const bool between = hole <= j ? (hole < h && h <= j) : (hole < h || h <= j);
      if (between) continue;
      slots_[hole] = std::move(slots_[j]);
      hole = j;
    }
    slots_[hole] = Slot();
    --used_;
  }

 private:
  struct Slot {
    int32_t handle = 0;  // 0: free
    Entry entry;
  };
  size_t home(int32_t handle) const { return static_cast<uint32_t>(handle) & (slots_.size() - 1); }
  size_t next(size_t i) const { return (i + 1) & (slots_.size() - 1); }
  void grow() {
    std::vector<Slot> old(slots_.empty() ? 64 : 2 * slots_.size());
    old.swap(slots_);
    used_ = 0;
    for (Slot& s : old) {
      if (s.handle != 0) insert(s.handle, std::move(s.entry));
    }
  }

  std::vector<Slot> slots_;  // a power of two of them, at most half in use
  size_t used_ = 0;
};

struct Table {
  std::shared_mutex mu;
  Slots entries;
  // The next number to try; after a wrap it may still be in use, so enter checks it.
  int32_t next = 1;

  // Enters the object under a new handle, positive and not in use, which *number receives first.
  int32_t enter(Entry entry, int32_t* number) {
    std::unique_lock lock(mu);
    return enterLocked(std::move(entry), number);
  }
  // Enters the object handle under a new handle, which its hobj receives first, while `conn` is
  // in the table; 0 when it is not (it was disconnected).
  int32_t enterOfLive(const Connection& conn, std::shared_ptr<ObjectHandle> h) {
    std::unique_lock lock(mu);
    Entry* c = entries.find(conn.hconn);
    auto* live = c == nullptr ? nullptr : std::get_if<std::shared_ptr<Connection>>(c);
    if (live == nullptr || live->get() != &conn) return 0;
    int32_t* number = &h->hobj;
    return enterLocked(std::move(h), number);
  }
  int32_t enterLocked(Entry entry, int32_t* number) {
    // A handle in use is passed over.
    for (;;) {
      const int32_t handle = next;
      advance();
      if (entries.find(handle) == nullptr) {
        *number = handle;
        entries.insert(handle, std::move(entry));
        return handle;
      }
    }
  }
  // Removes the connection `hconn`, if it is `conn`, together with every object handle of it,
  // which `handles` receives; false when the table does not hold `conn` under `hconn`.
  bool removeConnection(int32_t hconn, const Connection* conn,
                        std::vector<std::shared_ptr<ObjectHandle>>* handles) {
    std::unique_lock lock(mu);
    Entry* c = entries.find(hconn);
    auto* live = c == nullptr ? nullptr : std::get_if<std::shared_ptr<Connection>>(c);
    if (live == nullptr || live->get() != conn) return false;
    entries.forEach([&](int32_t, Entry& e) {
      auto* h = std::get_if<std::shared_ptr<ObjectHandle>>(&e);
      if (h != nullptr && (*h)->hconn == hconn) handles->push_back(*h);
    });
    entries.erase(hconn);
    for (const auto& h : *handles) entries.erase(h->hobj);
    return true;
  }
  void advance() { next = next == std::numeric_limits<int32_t>::max() ? 1 : next + 1; }
  template <typename T>
  std::shared_ptr<T> find(int32_t handle) {
    std::shared_lock lock(mu);
    Entry* e = entries.find(handle);
    if (e == nullptr) return nullptr;
    auto* p = std::get_if<std::shared_ptr<T>>(e);
    return p == nullptr ? nullptr : *p;
  }
  // The object handle `hobj` of the live connection `hconn`, under one look at the table.
  Result findPair(int32_t hconn, int32_t hobj, std::shared_ptr<ObjectHandle>* out) {
    std::shared_lock lock(mu);
    Entry* c = entries.find(hconn);
    if (c == nullptr || !std::holds_alternative<std::shared_ptr<Connection>>(*c))
      return Result::failed(VX_RC_CONNECTION);
    Entry* o = entries.find(hobj);
    auto* h = o == nullptr ? nullptr : std::get_if<std::shared_ptr<ObjectHandle>>(o);
    if (h == nullptr || (*h)->hconn != hconn) return Result::failed(VX_RC_OBJECT_HANDLE);
    *out = *h;
    return {};
  }
  // Removes the object handle *hobj of the live connection `hconn` and hands both out, under one
  // look at the table. Once the connection is found, `before` may end the call; `accept` may
  // refuse the handle found, which then stays.
  template <typename Before, typename Accept>
  Result takeOfConnection(int32_t hconn, Before before, const int32_t* hobj, Accept accept,
                          std::shared_ptr<Connection>* conn, std::shared_ptr<ObjectHandle>* out) {
    std::unique_lock lock(mu);
    Entry* c = entries.find(hconn);
    auto* live = c == nullptr ? nullptr : std::get_if<std::shared_ptr<Connection>>(c);
    if (live == nullptr) return Result::failed(VX_RC_CONNECTION);
    Result r;
    if (before(&r)) return r;
    Entry* e = entries.find(*hobj);
    auto* h = e == nullptr ? nullptr : std::get_if<std::shared_ptr<ObjectHandle>>(e);
    if (h == nullptr || (*h)->hconn != hconn) return Result::failed(VX_RC_OBJECT_HANDLE);
    r = accept(**h);
    if (!r.ok()) return r;
    *conn = *live;
    *out = std::move(*h);
    entries.erase(*hobj);
    return {};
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
  try {
    Connection& c = *conn;
    table().enter(conn, &c.hconn);
    *hconn = c.hconn;
  } catch (...) {
    conn->link->end();
    throw;
  }
  return {};
}

Result disconnect(int32_t hconn) {
  auto conn = table().find<Connection>(hconn);
  std::vector<std::shared_ptr<ObjectHandle>> handles;
  if (conn == nullptr || !table().removeConnection(hconn, conn.get(), &handles))
    return Result::failed(VX_RC_CONNECTION);
  for (auto& h : handles) h->queue->close();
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
    table().enterOfLive(conn, h);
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

Result closeObject(int32_t hconn, const int32_t* hobj, bool purge, Result checks, bool* closed) {
  *closed = false;
  std::shared_ptr<Connection> conn;
  std::shared_ptr<ObjectHandle> h;
  Result r = table().takeOfConnection(
      hconn,
      [&checks](Result* out) {
        int32_t ignored;
        *out = checks;
        return !checks.ok() || scripted(VXIC_TEST_CLOSE, out, &ignored);
      },
      hobj,
      [purge](const ObjectHandle& found) {
        return Result().failIf(purge && !found.madeQueue, VX_RC_CLOSE_OPTIONS);
      },
      &conn, &h);
  if (!r.ok() || h == nullptr) return r;
  h->queue->close();
  if (purge) conn->link->deleteTemporary(*h->queue);
  *closed = true;
  return {};
}

}  // namespace vxic
