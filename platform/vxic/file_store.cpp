/*
 * Keeps queues and messages in one SQLite file that several processes may use at once.
 * openFileStore prepares the file and the state shared by the process; each connect then makes a
 * session with its own database connection and mutex, used by one FileConnection and the handles
 * it opens. Operations lock the session, do their work in a transaction and, where a waiting get
 * could be affected, wake the queue's id afterwards. Gets sleep without the lock. Rows left by
 * processes that ended are removed by reap, which runs ahead of operations that depend on open
 * counts or connections.
 */
#include "platform/vxic/file_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "platform/vxic/file_layout.h"
#include "platform/vxic/liveness.h"
#include "platform/vxic/sqlite_db.h"
#include "platform/vxic/store_rules.h"
#include "platform/vxic/wake_area.h"

namespace vxic {
namespace {

// How long a waiting get sleeps at most before it looks again: a waker that died between its
// commit and its wake delays a get by no more than this.
constexpr auto kRecheck = std::chrono::seconds(1);

// The wall clock is used because expiry times are stored in the file and compared by other
// processes and after restarts, where a steady clock's readings would mean nothing.
int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// What every connection of the process to one file shares.
struct Shared {
  std::string path;
  // Tells which conn rows still have a living owner: connect holds the id, end releases it, and
  // reap asks about each row.
  Liveness live;
  WakeArea wake;
  // Numbers in the names of temporary queues, from the process number up, so that processes
  // seldom try the same names.
  std::atomic<uint64_t> names{static_cast<uint64_t>(getpid()) << 16};
};

// One connection of the layer: its database connection, used under `mu`.
struct Session {
  std::shared_ptr<Shared> shared;
  std::mutex mu;
  Db db;
  // The id of this session's row in conn, set by connect; it also marks the handles and temporary
  // queues that go when the connection ends.
  int64_t conn = 0;
  // Once true, the session's rows have been dropped or left to reap, so handles refuse further
  // work and open adds nothing.
  bool ended = false;  // guarded by mu
};

// kQueueSelect is a pointer to a literal, set before any run-time initialiser, so these strings
// can be built from it whatever order the files are initialised in.
const std::string kQueueById = std::string(kQueueSelect) + "WHERE id = ?";
const std::string kQueueByName = std::string(kQueueSelect) + "WHERE name = ?";

// The queue by id or by name; VX_RC_UNKNOWN_QUEUE (by name) or VX_RC_QUEUE_DELETED (by id) when
// there is none.
Result readQueue(Db& db, const std::string& sql, int64_t id, const std::string& name,
                 QueueRow* row) {
  Query q(db, sql.c_str());
  // Id 0 selects the search by name; it can't be a real queue, as SQLite numbers these rows from
  // 1. The SQL passed in has to match the choice made here.
  if (id != 0)
    q.bind(id);
  else
    q.bindText(name);
  int rc = q.step();
  if (rc == SQLITE_DONE)
    return Result::failed(id != 0 ? VX_RC_QUEUE_DELETED : VX_RC_UNKNOWN_QUEUE);
  if (rc != SQLITE_ROW) return sqlFailure(rc);
  readQueueRow(q, row);
  return {};
}

Result readQueueById(Db& db, int64_t id, QueueRow* row) {
  return readQueue(db, kQueueById, id, {}, row);
}
Result readQueueByName(Db& db, const std::string& name, QueueRow* row) {
  return readQueue(db, kQueueByName, 0, name, row);
}

// Deletes the messages and the row of a queue.
Result dropQueue(Db& db, int64_t id) {
  // Needs the caller's transaction to make the two deletes one change. Handle rows stay behind:
  // their handles then find no queue by id and report it deleted, and the rows go when the handle
  // is closed or its connection ends.
  Result r = Query(db, "DELETE FROM msg WHERE queue_id = ?").bind(id).run();
  if (r.ok()) r = Query(db, "DELETE FROM queue WHERE id = ?").bind(id).run();
  return r;
}

// Deletes a connection with its handles and its temporary queues; *touched receives the queues
// whose gets must look again.
Result dropConnection(Db& db, int64_t conn, std::vector<int64_t>* touched) {
  std::vector<int64_t> owned;
  {
    // Collected before the handle rows are deleted, as nothing would name these queues afterwards.
    // A get waiting on one of them has to wake to learn that its session ended.
    Query q(db, "SELECT DISTINCT queue_id FROM handle WHERE conn = ?");
    q.bind(conn);
    while (q.step() == SQLITE_ROW) touched->push_back(q.integer(0));
  }
  {
    // The ids are gathered first so that the loop below does not delete from the table while this
    // select is still walking it.
    Query q(db, "SELECT id FROM queue WHERE owner_conn = ?");
    q.bind(conn);
    while (q.step() == SQLITE_ROW) owned.push_back(q.integer(0));
  }
  Result r = Query(db, "DELETE FROM handle WHERE conn = ?").bind(conn).run();
  for (int64_t id : owned) {
    if (r.ok()) r = dropQueue(db, id);
    // A queue that the connection both owned and had open is listed twice; the second wake only
    // costs a waiting get another look.
    touched->push_back(id);
  }
  if (r.ok()) r = Query(db, "DELETE FROM conn WHERE id = ?").bind(conn).run();
  return r;
}

// Call it after the commit: a get woken earlier could look, still see the old state and go back to
// sleep.
void wakeAll(Shared& shared, const std::vector<int64_t>& queues) {
  for (int64_t id : queues) shared.wake.wake(id);
}

// Deletes the connections of processes that ended, with their handles and temporary queues.
// Under the session's lock.
Result reap(Session& s) {
  std::vector<int64_t> dead;
  {
    // The scan runs outside the transaction, so another process may reap the same connection
    // first. The deletes here then match no rows, and since conn ids are not reused they can't hit
    // a newer connection.
    Query q(s.db, "SELECT id FROM conn");
    while (q.step() == SQLITE_ROW)
      if (!s.shared->live.alive(q.integer(0))) dead.push_back(q.integer(0));
  }
  // With nobody dead, which is the common case, the calls that reap first pay for one select and
  // no transaction.
  if (dead.empty()) return {};
  std::vector<int64_t> touched;
  Transaction tx(s.db);
  Result r = tx.begun();
  for (int64_t conn : dead)
    if (r.ok()) r = dropConnection(s.db, conn, &touched);
  if (r.ok()) r = tx.commit();
  if (r.ok()) wakeAll(*s.shared, touched);
  return r;
}

// Drops the expired messages of a queue, counting them as got. In a transaction.
Result dropExpired(Db& db, int64_t queue) {
  // A message whose time is exactly now counts as expired.
  Result r = Query(db, "DELETE FROM msg WHERE queue_id = ? AND expires IS NOT NULL AND expires <= ?")
                 .bind(queue)
                 .bind(nowMs())
                 .run();
  // Has to be read before the next statement, which would replace the count.
  int64_t n = sqlite3_changes(db.handle());
  // With depth 5, dequeued 10 and 2 messages expired, the row becomes depth 3 and dequeued 12.
  if (r.ok() && n > 0)
    r = Query(db, "UPDATE queue SET depth = depth - ?, dequeued = dequeued + ? WHERE id = ?")
            .bind(n)
            .bind(n)
            .bind(queue)
            .run();
  return r;
}

// A failed step also reads as no such queue; the UNIQUE constraint on name still stops a duplicate
// at the insert.
bool queueExists(Db& db, const std::string& name) {
  Query q(db, "SELECT 1 FROM queue WHERE name = ?");
  q.bindText(name);
  return q.step() == SQLITE_ROW;
}

Result insertQueue(Db& db, const std::string& name, int32_t type, int32_t definitionType,
                   const QueueSettings& settings, int64_t owner) {
  const std::string now = stampText(stampNow());
  Query q(db,
          "INSERT INTO queue(name, type, definition_type, max_depth, max_msg_length, inhibit_get,"
          " inhibit_put, description, owner_conn, created, altered)"
          " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  q.bindText(name)
      .bind(type)
      .bind(definitionType)
      .bind(settings.maxDepth)
      .bind(settings.maxMsgLength)
      .bind(settings.inhibitGet ? 1 : 0)
      .bind(settings.inhibitPut ? 1 : 0)
      .bindText(settings.description);
  // A queue without an owner needs NULL rather than 0, because readQueueRow takes any non-NULL
  // owner for a temporary queue.
  if (owner != 0)
    q.bind(owner);
  else
    q.bindNull();
  return q.bindText(now).bindText(now).run();
}

// One open of a queue. It shares ownership of the session, so the database connection lasts as
// long as the handle, even past its FileConnection. The queue is found by id on each call, and
// closed_ and the session's ended flag are checked under the lock before the database is touched.
class FileHandle : public StoreHandle {
 public:
  FileHandle(std::shared_ptr<Session> session, int64_t queue, std::string name, int64_t handle)
      : s_(std::move(session)), queue_(queue), name_(std::move(name)), handle_(handle) {}

  const std::string& queueName() const override { return name_; }

  Result put(Message&& msg) override {
    const bool persistent = msg.md.Persistence == 1;
    std::lock_guard lock(s_->mu);
    if (closed_.load() || s_->ended) return Result::failed(VX_RC_OBJECT_CLOSED);
    // A persistent message is on the disk when its commit returns.
    if (persistent) {
      // SQLite doesn't accept this setting inside a transaction, so it comes before putLocked
      // begins one. NORMAL in WAL mode commits without waiting for the disk; FULL syncs the log at
      // each commit.
      Result r = s_->db.exec("PRAGMA synchronous = FULL");
      if (!r.ok()) return r;
    }
    Result r = putLocked(msg);
    // The setting belongs to the whole database connection, so it is put back even when the put
    // failed; otherwise later commits of the session would go on paying for the sync.
    if (persistent) s_->db.exec("PRAGMA synchronous = NORMAL");
    // putLocked has committed by now, so a get that wakes finds the message.
    if (r.ok()) s_->shared->wake.wake(queue_);
    return r;
  }

  // Each round notes the wake value, looks once under the lock and sleeps if there was nothing.
  // The queue's deletion, an inhibited get, a close or the connection's end ends the wait through
  // the result of the next look.
  GetOutcome get(const GetRequest& req) override {
    for (;;) {
      // Read before the look: a put that commits just after the look then differs from the value
      // handed to sleep. Read after it, that wake would pass unnoticed and the get would sleep on
      // beside a message.
      const uint32_t seen = s_->shared->wake.read(queue_);
      GetOutcome out{};
      bool found = false;
      {
        // Held for the look alone, so that other handles of the session, and close or end, can
        // proceed while this get sleeps.
        std::lock_guard lock(s_->mu);
        if (closed_.load() || s_->ended) {
          out.result = Result::failed(VX_RC_OBJECT_CLOSED);
          return out;
        }
        out.result = tryGet(req, &out.msg, &found);
      }
      // A truncated message comes back as found with a failed result; an empty queue is the one
      // case that is neither found nor failed, and only that one waits.
      if (found || !out.result.ok()) return out;
      auto now = Clock::now();
      // Tested after the look, so a get whose deadline has already passed still looks once, and
      // one that slept up to its deadline looks a last time.
      if (!req.wait || (!req.unlimited && now >= req.deadline)) {
        out.result = Result::failed(VX_RC_NO_MESSAGE);
        return out;
      }
      // With 2.3 seconds left and no wake, the sleeps last about 1, 1 and 0.3 seconds.
      auto timeout = req.unlimited ? Clock::duration(kRecheck)
                                   : std::min<Clock::duration>(kRecheck, req.deadline - now);
      s_->shared->wake.sleep(queue_, seen, timeout);
    }
  }

  Result inquire(QueueInfo* info) override {
    std::lock_guard lock(s_->mu);
    if (closed_.load() || s_->ended) return Result::failed(VX_RC_OBJECT_CLOSED);
    // Without this the open counts would include handles of processes that are gone.
    Result r = reap(*s_);
    QueueRow row;
    if (r.ok()) r = readQueueById(s_->db, queue_, &row);
    if (r.ok()) *info = std::move(row.info);
    return r;
  }

  void close() override {
    // Set before the lock is taken, so a get in its loop sees it at its next look even if that
    // look wins the lock first.
    closed_.store(true);
    {
      std::lock_guard lock(s_->mu);
      // After the connection's end the row is no longer this handle's to delete.
      if (!s_->ended) Query(s_->db, "DELETE FROM handle WHERE id = ?").bind(handle_).run();
    }
    // Brings a get asleep on this handle back to find closed_ set; gets of other handles just look
    // again.
    s_->shared->wake.wake(queue_);
  }

  int64_t queueId() const { return queue_; }

 private:
  Result putLocked(const Message& msg) {
    // The caller holds the session's lock. The depth check and the insert share this transaction,
    // so no other process can fill the queue between them.
    Transaction tx(s_->db);
    if (!tx.begun().ok()) return tx.begun();
    QueueRow row;
    Result r = readQueueById(s_->db, queue_, &row);
    if (!r.ok()) return r;
    const QueueSettings& q = row.info.settings;
    r = putRefusal(q, msg.length);
    if (!r.ok()) return r;
    // Expired messages still count in depth, so they are cleared before the queue is called full.
    // With a limit of 10, depth 10 and 3 expired, depth falls to 7 and the put makes it 8. q
    // refers into row, so the second read refreshes the limits too.
    if (row.info.depth >= q.maxDepth) {
      r = dropExpired(s_->db, queue_);
      if (r.ok()) r = readQueueById(s_->db, queue_, &row);
      if (!r.ok()) return r;
      if (row.info.depth >= q.maxDepth) return Result::failed(VX_RC_QUEUE_FULL);
    }
    Query insert(s_->db,
                 "INSERT INTO msg(queue_id, msg_id, correl_id, expires, md, data)"
                 " VALUES(?, ?, ?, ?, ?, ?)");
    insert.bind(queue_).bindBlob(msg.md.MsgId, sizeof msg.md.MsgId).bindBlob(
        msg.md.CorrelId, sizeof msg.md.CorrelId);
    // Expiry counts tenths of a second: 50 becomes 5000 milliseconds from now. It is widened
    // before the multiplication, as a large value times 100 would not fit in 32 bits.
    if (msg.md.Expiry != VX_EXPIRY_UNLIMITED)
      insert.bind(nowMs() + int64_t{msg.md.Expiry} * 100);
    else
      insert.bindNull();
    // The descriptor is stored whole; the two ids are stored again in columns of their own so that
    // a get can search by them.
    r = insert.bindBlob(&msg.md, sizeof msg.md).bindBlob(msg.data.get(), msg.length).run();
    if (r.ok())
      r = Query(s_->db, "UPDATE queue SET depth = depth + 1, enqueued = enqueued + 1 WHERE id = ?")
              .bind(queue_)
              .run();
    return r.ok() ? tx.commit() : r;
  }

  // One look at the queue: *found when a message was got (or, for VX_RC_TRUNCATED, copied).
  Result tryGet(const GetRequest& req, Message* msg, bool* found) {
    // An empty queue gives a good result with *found left false, which is what makes get wait.
    // Reading, deleting and counting share one transaction, so two gets can't take the same
    // message.
    Transaction tx(s_->db);
    if (!tx.begun().ok()) return tx.begun();
    QueueRow row;
    Result r = readQueueById(s_->db, queue_, &row);
    if (!r.ok()) return r;
    if (row.info.settings.inhibitGet) return Result::failed(VX_RC_GET_INHIBITED);
    // Runs before the select, which therefore needs no test of expires.
    r = dropExpired(s_->db, queue_);
    if (!r.ok()) return r;
    static constexpr const char* kSelect[4] = {
        "SELECT seq, md, length(data), substr(data, 1, ?), expires FROM msg"
        " WHERE queue_id = ? ORDER BY seq LIMIT 1",
        "SELECT seq, md, length(data), substr(data, 1, ?), expires FROM msg"
        " WHERE queue_id = ? AND msg_id = ? ORDER BY seq LIMIT 1",
        "SELECT seq, md, length(data), substr(data, 1, ?), expires FROM msg"
        " WHERE queue_id = ? AND correl_id = ? ORDER BY seq LIMIT 1",
        "SELECT seq, md, length(data), substr(data, 1, ?), expires FROM msg"
        " WHERE queue_id = ? AND msg_id = ? AND correl_id = ? ORDER BY seq LIMIT 1"};
    // The index is 1 for a message id, 2 for a correlation id and 3 for both. Binding follows the
    // order of the placeholders: the buffer length comes first, because substr stands before the
    // WHERE.
    Query q(s_->db, kSelect[(req.byMsgId ? 1 : 0) + (req.byCorrelId ? 2 : 0)]);
    q.bind(req.bufferLength).bind(queue_);
    if (req.byMsgId) q.bindBlob(req.msgId, sizeof req.msgId);
    if (req.byCorrelId) q.bindBlob(req.correlId, sizeof req.correlId);
    int rc = q.step();
    // Commits although nothing was got, to keep the removal of expired messages.
    if (rc == SQLITE_DONE) return tx.commit();
    if (rc != SQLITE_ROW) return sqlFailure(rc);
    const int64_t seq = q.integer(0);
    // The full length comes from column 2, since column 3 is cut to the buffer: 1000 and 100 bytes
    // for a long message and a short buffer. The blob pointers belong to the current row of q, so
    // q must not be stepped before they are used. The time left means something only when expires
    // is not NULL.
    r = storedMessage({static_cast<const char*>(q.blob(1)), static_cast<size_t>(q.bytes(1))},
                      static_cast<int32_t>(q.integer(2)),
                      {static_cast<const char*>(q.blob(3)), static_cast<size_t>(q.bytes(3))},
                      !q.isNull(4), q.integer(4) - nowMs(), msg);
    if (!r.ok()) return r;
    *found = true;
    // The message keeps its row and place in the queue; *found is already set, so get returns the
    // truncation at once.
    if (staysQueued(req, msg->length)) {
      r = tx.commit();
      return r.ok() ? Result::failed(VX_RC_TRUNCATED) : r;
    }
    r = Query(s_->db, "DELETE FROM msg WHERE seq = ?").bind(seq).run();
    if (r.ok())
      r = Query(s_->db, "UPDATE queue SET depth = depth - 1, dequeued = dequeued + 1 WHERE id = ?")
              .bind(queue_)
              .run();
    if (r.ok()) r = tx.commit();
    return r.ok() ? takenOutcome(req, msg->length) : r;
  }

  std::shared_ptr<Session> s_;
  const int64_t queue_;
  const std::string name_;
  const int64_t handle_;
  // Atomic because close sets it without holding the session's lock.
  std::atomic<bool> closed_{false};
};

class FileConnection : public StoreConnection {
 public:
  explicit FileConnection(std::shared_ptr<Session> session) : s_(std::move(session)) {}

  StoreOpened open(std::string_view queueView, int32_t options,
                   std::string_view patternView) override {
    const std::string queueName(queueView);
    const std::string dynamicPattern(patternView);
    StoreOpened out;
    std::lock_guard lock(s_->mu);
    // An open that its connection's end overtook adds no handle row, which nothing would remove.
    out.result = s_->ended ? Result::failed(VX_RC_CONNECTION) : reap(*s_);
    if (!out.result.ok()) return out;
    Transaction tx(s_->db);
    out.result = tx.begun();
    QueueRow row;
    if (out.result.ok()) out.result = readQueueByName(s_->db, queueName, &row);
    if (!out.result.ok()) return out;
    if (row.info.type == VX_QT_MODEL) {
      // Opening a model queue opens a new queue made from it: row is overwritten with the new
      // queue's row, so the checks and the handle below concern that one.
      out.result = makeTemporary(row.info.settings, dynamicPattern, &row);
      if (!out.result.ok()) return out;
      out.made = true;
    }
    // An exclusive open is stored as input too, so it counts in both openInput and exclusive.
    const bool input = (options & (VX_OO_INPUT_SHARED | VX_OO_INPUT_EXCLUSIVE)) != 0;
    const bool exclusive = (options & VX_OO_INPUT_EXCLUSIVE) != 0;
    out.result = inputRefusal(options, row.info.openInput, row.exclusive);
    if (!out.result.ok()) {
      // The temporary queue was made in this transaction, which is not committed, so the caller
      // must not be told of it.
      out.made = false;
      return out;
    }
    out.result = Query(s_->db,
                       "INSERT INTO handle(conn, queue_id, input, exclusive, output)"
                       " VALUES(?, ?, ?, ?, ?)")
                     .bind(s_->conn)
                     .bind(row.id)
                     .bind(input ? 1 : 0)
                     .bind(exclusive ? 1 : 0)
                     .bind((options & VX_OO_OUTPUT) != 0 ? 1 : 0)
                     .run();
    // SQLite keeps this per database connection; the session's lock keeps another insert from
    // coming between.
    const int64_t handle = sqlite3_last_insert_rowid(s_->db.handle());
    if (out.result.ok()) out.result = tx.commit();
    if (!out.result.ok()) {
      out.made = false;
      return out;
    }
    out.handle = std::make_unique<FileHandle>(s_, row.id, row.info.name, handle);
    return out;
  }

  void deleteTemporary(StoreHandle& handle) override {
    // The cast requires a handle that came from this kind of store.
    const int64_t id = static_cast<FileHandle&>(handle).queueId();
    {
      std::lock_guard lock(s_->mu);
      // The connection's end deals with its temporary queues itself, through dropConnection or a
      // later reap.
      if (s_->ended) return;
      Transaction tx(s_->db);
      if (tx.begun().ok() && dropQueue(s_->db, id).ok()) tx.commit();
    }
    s_->shared->wake.wake(id);
  }

  void end() override {
    std::vector<int64_t> touched;
    {
      std::lock_guard lock(s_->mu);
      Transaction tx(s_->db);
      if (tx.begun().ok() && dropConnection(s_->db, s_->conn, &touched).ok()) tx.commit();
      // Were the rows left behind, the connection is dead from here on and the next reaping
      // of any process deletes them.
      s_->shared->live.release(s_->conn);
      // Set under the lock, so any other call on the session either finished before the rows went
      // or sees the flag.
      s_->ended = true;
    }
    wakeAll(*s_->shared, touched);
  }

  Result define(const std::string& queueName, const QueueSettings& settings) override {
    std::lock_guard lock(s_->mu);
    Transaction tx(s_->db);
    Result r = tx.begun();
    // Checked in the insert's transaction, to report a taken name as such and not as an SQL
    // failure.
    if (r.ok() && queueExists(s_->db, queueName)) return Result::failed(VX_RC_QUEUE_EXISTS);
    if (r.ok()) r = insertQueue(s_->db, queueName, VX_QT_LOCAL, VX_QDT_PREDEFINED, settings, 0);
    return r.ok() ? tx.commit() : r;
  }

  Result alter(const std::string& queueName, int32_t fields,
               const QueueSettings& settings) override {
    QueueRow row;
    {
      std::lock_guard lock(s_->mu);
      Transaction tx(s_->db);
      Result r = tx.begun();
      if (r.ok()) r = readQueueByName(s_->db, queueName, &row);
      if (!r.ok()) return r;
      QueueSettings& q = row.info.settings;
      // Lays the chosen fields over the settings just read; the update can then write all the
      // columns, with unchosen ones keeping their values.
      takeFields(&q, fields, settings);
      r = Query(s_->db,
                "UPDATE queue SET max_depth = ?, max_msg_length = ?, description = ?,"
                " inhibit_put = ?, inhibit_get = ?, altered = ? WHERE id = ?")
              .bind(q.maxDepth)
              .bind(q.maxMsgLength)
              .bindText(q.description)
              .bind(q.inhibitPut ? 1 : 0)
              .bind(q.inhibitGet ? 1 : 0)
              .bindText(stampText(stampNow()))
              .bind(row.id)
              .run();
      if (r.ok()) r = tx.commit();
      if (!r.ok()) return r;
    }
    // A waiting get must look again, as get may have become inhibited.
    s_->shared->wake.wake(row.id);
    return {};
  }

  Result remove(const std::string& queueName, bool purge) override {
    QueueRow row;
    {
      std::lock_guard lock(s_->mu);
      // Handles of dead processes would otherwise make the queue look in use. reap runs a
      // transaction of its own, so it has to finish before tx begins.
      Result r = reap(*s_);
      Transaction tx(s_->db);
      if (r.ok()) r = tx.begun();
      if (r.ok()) r = readQueueByName(s_->db, queueName, &row);
      if (!r.ok()) return r;
      r = removalRefusal(row.info.type, row.handles > 0 || row.owned, row.info.depth, purge);
      if (!r.ok()) return r;
      r = dropQueue(s_->db, row.id);
      if (r.ok()) r = tx.commit();
      if (!r.ok()) return r;
    }
    s_->shared->wake.wake(row.id);
    return {};
  }

  Result clear(const std::string& queueName, int32_t* cleared) override {
    std::lock_guard lock(s_->mu);
    Transaction tx(s_->db);
    QueueRow row;
    Result r = tx.begun();
    if (r.ok()) r = readQueueByName(s_->db, queueName, &row);
    if (!r.ok()) return r;
    if (row.info.type != VX_QT_LOCAL) return Result::failed(VX_RC_QUEUE_TYPE);
    r = Query(s_->db, "DELETE FROM msg WHERE queue_id = ?").bind(row.id).run();
    const auto n = static_cast<int32_t>(sqlite3_changes(s_->db.handle()));
    // Unlike expired messages, cleared ones are not added to dequeued.
    if (r.ok()) r = Query(s_->db, "UPDATE queue SET depth = 0 WHERE id = ?").bind(row.id).run();
    if (r.ok()) r = tx.commit();
    if (r.ok() && cleared != nullptr) *cleared = n;
    return r;
  }

  Result inquireQueue(const std::string& queueName, QueueInfo* info) override {
    std::lock_guard lock(s_->mu);
    Result r = reap(*s_);
    QueueRow row;
    if (r.ok()) r = readQueueByName(s_->db, queueName, &row);
    if (r.ok()) *info = std::move(row.info);
    return r;
  }

  Result list(const std::string& pattern, std::vector<std::string>* names) override {
    std::lock_guard lock(s_->mu);
    // No reaping here, so temporary queues of a process that died may still be listed.
    Query q(s_->db, "SELECT name FROM queue ORDER BY name");
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
      std::string name = q.text(0);
      if (matchesPattern(name, pattern)) names->push_back(std::move(name));
    }
    return rc == SQLITE_DONE ? Result() : sqlFailure(rc);
  }

  Result inquireQMgr(QMgrInfo* info) override {
    std::lock_guard lock(s_->mu);
    Result r = reap(*s_);
    if (!r.ok()) return r;
    Query q(s_->db,
            "SELECT (SELECT count(*) FROM queue), (SELECT count(*) FROM conn),"
            " (SELECT created FROM qmgr LIMIT 1)");
    // The select has no FROM of its own, so it gives one row even if the tables are empty.
    int rc = q.step();
    if (rc != SQLITE_ROW) return sqlFailure(rc);
    info->queueCount = static_cast<int32_t>(q.integer(0));
    info->connectionCount = static_cast<int32_t>(q.integer(1));
    info->created = stampFromText(q.text(2));
    return {};
  }

 private:
  // Makes a temporary queue from the model's settings, named from the pattern. In a transaction.
  Result makeTemporary(QueueSettings settings, const std::string& pattern, QueueRow* row) {
    std::string made;
    // The counter starts at the process number times 65536: process 1234 starts at 80871424 and
    // offers 80871425 first. queueExists catches names already taken, by this process or another.
    Result r = temporaryName(
        pattern, [this] { return s_->shared->names.fetch_add(1) + 1; },
        [this](const std::string& n) { return queueExists(s_->db, n); }, &made);
    if (!r.ok()) return r;
    settings.description.clear();
    r = insertQueue(s_->db, made, VX_QT_LOCAL, VX_QDT_TEMPORARY_DYNAMIC, settings, s_->conn);
    // Read back so that open gets the new queue's id and settings.
    if (r.ok()) r = readQueueByName(s_->db, made, row);
    return r;
  }

  std::shared_ptr<Session> s_;
};

class FileStore : public Store {
 public:
  FileStore(const std::string& qmgrName, std::shared_ptr<Shared> shared)
      : Store(qmgrName), shared_(std::move(shared)) {}

  Result connect(std::unique_ptr<StoreConnection>* conn) override {
    auto s = std::make_shared<Session>();
    s->shared = shared_;
    Result r = s->db.open(shared_->path);
    // The setting belongs to a database connection, not to the file, so each new one needs it.
    if (r.ok()) r = s->db.exec("PRAGMA synchronous = NORMAL");
    if (!r.ok()) return Result::failed(VX_RC_STORE_UNREACHABLE);
    std::lock_guard lock(s->mu);
    r = reap(*s);
    Transaction tx(s->db);
    if (r.ok()) r = tx.begun();
    if (r.ok()) r = Query(s->db, "INSERT INTO conn(pid) VALUES(?)").bind(getpid()).run();
    if (!r.ok()) return r;
    s->conn = sqlite3_last_insert_rowid(s->db.handle());
    // Held before the commit makes the row visible; in the other order another process could see
    // the row without a living owner and reap it.
    if (!shared_->live.hold(s->conn)) return Result::failed(VX_RC_STORE_UNREACHABLE);
    r = tx.commit();
    if (!r.ok()) {
      // The row never appeared, so its id must not stay held.
      shared_->live.release(s->conn);
      return r;
    }
    *conn = std::make_unique<FileConnection>(std::move(s));
    return {};
  }

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace

Result openFileStore(const std::string& qmgrName, const std::string& path,
                     std::shared_ptr<Store>* store) {
  // Made here rather than by SQLite, so that it is the owner's only from the start; the log
  // files SQLite makes beside it take its mode.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Result::failed(VX_RC_STORE_UNREACHABLE);
  ::close(fd);
  // Used just to prepare the file; each connect opens a database connection of its own.
  Db db;
  Result r = db.open(path);
  if (r.ok()) r = prepareLayout(db, qmgrName);
  if (!r.ok()) return r;
  auto shared = std::make_shared<Shared>();
  shared->path = path;
  // Both side files take their names from the database's path, so processes given the same path
  // meet in the same ones. They are opened after the layout check, so a refused file gets none.
  r = shared->live.open(path + "-live");
  if (r.ok()) r = shared->wake.open(path + "-wake");
  if (!r.ok()) return r;
  *store = std::make_shared<FileStore>(qmgrName, std::move(shared));
  return {};
}

}  // namespace vxic
