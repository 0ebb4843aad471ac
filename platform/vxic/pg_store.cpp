/*
 * Keeps a queue manager's queues, messages, open handles and connections as rows of one PostgreSQL
 * schema, which several processes can share. openPgStore prepares the schema and starts a
 * listening thread; PgStore::connect then opens a Session, which a PgConnection shares with the
 * PgHandles it opens and whose mutex guards one libpq connection. Changes that take several
 * statements run in a PgTransaction, which rolls back on an early return, so the depth column of
 * queue moves together with the msg rows it counts. A put notifies through the server, and a
 * waiting get sleeps on the shared PgWakes between looks.
 */
#include "platform/vxic/pg_store.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/vxic/file_layout.h"
#include "platform/vxic/pg_db.h"
#include "platform/vxic/pg_wakes.h"
#include "platform/vxic/store_rules.h"

namespace vxic {
namespace {

// A waiting get looks again about this often, so a wake that never arrives delays it by a second
// or so, not for good.
constexpr auto kRecheck = std::chrono::seconds(1);
// Written into each new schema; prepareSchema refuses a schema whose number is above this.
constexpr int64_t kLayoutVersion = 1;
// Milliseconds by the server's clock, so expiry does not depend on the clocks of the processes
// that put and get. Unlike now(), clock_timestamp() moves on within a transaction.
#define VXIC_PG_NOW_MS "(extract(epoch from clock_timestamp()) * 1000)::bigint"

// No foreign keys tie the tables, so dropQueue and dropConnection delete dependent rows
// themselves. seq gives the order in which gets take messages, and the UNIQUE name is what turns a
// second insert of a queue into VX_RC_QUEUE_EXISTS.
constexpr const char* kTables =
    "CREATE TABLE layout(version integer NOT NULL);"
    "CREATE TABLE qmgr(name text NOT NULL, created text NOT NULL);"
    "CREATE TABLE queue(id bigserial PRIMARY KEY, name text NOT NULL UNIQUE,"
    " type integer NOT NULL, definition_type integer NOT NULL, max_depth integer NOT NULL,"
    " max_msg_length integer NOT NULL, inhibit_get integer NOT NULL, inhibit_put integer NOT NULL,"
    " description text NOT NULL, owner_conn bigint, depth integer NOT NULL DEFAULT 0,"
    " enqueued bigint NOT NULL DEFAULT 0, dequeued bigint NOT NULL DEFAULT 0,"
    " created text NOT NULL, altered text NOT NULL);"
    "CREATE TABLE conn(id bigserial PRIMARY KEY, pid integer NOT NULL,"
    " started timestamptz NOT NULL);"
    "CREATE TABLE handle(id bigserial PRIMARY KEY, conn bigint NOT NULL,"
    " queue_id bigint NOT NULL, input integer NOT NULL, exclusive integer NOT NULL,"
    " output integer NOT NULL);"
    "CREATE INDEX ON handle(queue_id);"
    "CREATE INDEX ON handle(conn);"
    "CREATE TABLE msg(seq bigserial PRIMARY KEY, queue_id bigint NOT NULL,"
    " msg_id bytea NOT NULL, correl_id bytea NOT NULL, expires bigint, md bytea NOT NULL,"
    " data bytea NOT NULL);"
    "CREATE INDEX ON msg(queue_id, seq);"
    "CREATE INDEX ON msg(queue_id, msg_id);"
    "CREATE INDEX ON msg(queue_id, correl_id);"
    "CREATE INDEX ON msg(queue_id, expires) WHERE expires IS NOT NULL;";

// schema holds the quoted identifier and is pasted into SQL as it stands, while qmgrName is the
// plain name and travels as a parameter. The store and its sessions share ownership, so a handle
// can outlive the store.
struct Shared {
  std::string uri;
  std::string schema;  // the queue manager's name, as an identifier
  std::string qmgrName;
  std::shared_ptr<PgWakes> wakes = std::make_shared<PgWakes>();
  // The process id sits above the low 16 bits: process 0x4D2 starts at 0x04D20000 and its first
  // temporary queue draws 0x04D20001. Different processes thus start in different ranges, and
  // makeTemporary still looks each name up in case they meet.
  std::atomic<uint64_t> names{static_cast<uint64_t>(getpid()) << 16};  // see file_store.cpp
};

// Opens a session on the queue manager's schema.
PGconn* openSession(const Shared& shared) {
  PGconn* c = PQconnectdb(shared.uri.c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    // PQconnectdb hands back an object even when connecting fails, and that too needs PQfinish.
    PQfinish(c);
    return nullptr;
  }
  std::string set = "SET search_path TO " + shared.schema;
  if (!run(c, set.c_str(), {}).ok()) {
    PQfinish(c);
    return nullptr;
  }
  return c;
}

// One libpq connection and the id of its row in conn. mu serialises the statements, since libpq
// allows one thread at a time on a connection. Handles can outlive PgConnection::end, which leaves
// c null, so they test ended before they use c.
struct Session {
  std::shared_ptr<Shared> shared;
  std::mutex mu;
  PGconn* c = nullptr;
  int64_t conn = 0;
  bool ended = false;
  ~Session() {
    if (c != nullptr) PQfinish(c);
  }
  // A session lost with its server is made again; its connection row then names the new one.
  Result ready() {
    // PQstatus reports what libpq last saw and sends nothing, so the call that meets the loss
    // usually fails and a later one reconnects here.
    if (PQstatus(c) == CONNECTION_OK) return {};
    PQreset(c);
    if (PQstatus(c) != CONNECTION_OK) return Result::failed(VX_RC_STORE_FAILED);
    // The new server session has the default search_path and another pid. Without both statements
    // the table names would not resolve, and a reap in any process would take this connection for
    // dead.
    std::string set = "SET search_path TO " + shared->schema;
    Result r = run(c, set.c_str(), {});
    if (r.ok())
      r = run(c,
              "UPDATE conn SET (pid, started) = (SELECT pid, backend_start FROM pg_stat_activity"
              " WHERE pid = pg_backend_pid()) WHERE id = $1",
              {num(conn)});
    return r;
  }
};

// Finds the queue by id or by name, the other argument being ignored. A missing row means a
// deleted queue to a handle, which had its id, and an unknown one to a caller with a name. The
// lock taken by FOR UPDATE lasts until the transaction ends, so lock is useful only inside a
// PgTransaction.
Result readQueue(PGconn* c, bool byId, int64_t id, const std::string& name, bool lock,
                 QueueRow* row) {
  std::string sql = std::string(kQueueSelect) + (byId ? "WHERE id = $1" : "WHERE name = $1") +
                    (lock ? " FOR UPDATE" : "");
  Rows rows;
  Result r = run(c, sql.c_str(), {byId ? num(id) : text(name)}, &rows);
  if (!r.ok()) return r;
  if (rows.count() == 0) return Result::failed(byId ? VX_RC_QUEUE_DELETED : VX_RC_UNKNOWN_QUEUE);
  // The first row's columns.
  struct {
    const Rows& r;
    int64_t integer(int col) const { return r.integer(0, col); }
    std::string text(int col) const { return r.str(0, col); }
    bool isNull(int col) const { return r.isNull(0, col); }
  } first{rows};
  readQueueRow(first, row);
  return {};
}

// Tells every process's gets on the queue to look again, when the transaction commits.
Result notify(Session& s, int64_t queue) {
  // The payload is the queue manager's name, a blank and the queue id, such as "QM1 42". A channel
  // is common to the whole database, so openPgStore gives its listener the prefix "QM1 " to tell
  // its own wakes by.
  return run(s.c, "SELECT pg_notify('vxic_wake', $1)",
             {text(s.shared->qmgrName + " " + std::to_string(queue))});
}

// Needs the caller's transaction, so that messages and queue row go together. The notification
// makes waiting gets look again, find no row and return VX_RC_QUEUE_DELETED. Rows in handle stay
// until their handle closes or their connection is dropped.
Result dropQueue(Session& s, int64_t id) {
  Result r = run(s.c, "DELETE FROM msg WHERE queue_id = $1", {num(id)});
  if (r.ok()) r = run(s.c, "DELETE FROM queue WHERE id = $1", {num(id)});
  if (r.ok()) r = notify(s, id);
  return r;
}

// Takes the connection's temporary queues with it, as owner_conn is set for those alone. Run in
// the caller's transaction: after a failure part way the conn row is still there for a later reap
// to find.
Result dropConnection(Session& s, int64_t conn) {
  Rows owned;
  Result r = run(s.c, "SELECT id FROM queue WHERE owner_conn = $1", {num(conn)}, &owned);
  if (r.ok()) r = run(s.c, "DELETE FROM handle WHERE conn = $1", {num(conn)});
  for (int i = 0; r.ok() && i < owned.count(); ++i) r = dropQueue(s, owned.integer(i, 0));
  if (r.ok()) r = run(s.c, "DELETE FROM conn WHERE id = $1", {num(conn)});
  return r;
}

// Deletes the connections whose server sessions ended. Under the session's lock.
Result reap(Session& s) {
  // The server can reuse a pid for a later session, so the start time must match as well.
  Rows dead;
  Result r = run(s.c,
                 "SELECT id FROM conn c WHERE NOT EXISTS (SELECT 1 FROM pg_stat_activity a"
                 " WHERE a.pid = c.pid AND a.backend_start = c.started)",
                 {}, &dead);
  // With nothing dead, no transaction is opened. Callers must not be in one of their own, because
  // the commit below would end it.
  if (!r.ok() || dead.count() == 0) return r;
  PgTransaction tx(s.c);
  r = tx.begun();
  for (int i = 0; r.ok() && i < dead.count(); ++i) r = dropConnection(s, dead.integer(i, 0));
  return r.ok() ? tx.commit() : r;
}

// Deletes and counts in one statement, then moves the counters by that count: 3 expired of 10
// leaves depth 7 and adds 3 to dequeued. The caller's transaction keeps the two statements
// together.
Result dropExpired(Session& s, int64_t queue) {
  Rows n;
  Result r = run(s.c,
                 "WITH gone AS (DELETE FROM msg WHERE queue_id = $1 AND expires IS NOT NULL AND"
                 " expires <= " VXIC_PG_NOW_MS " RETURNING 1) SELECT count(*) FROM gone",
                 {num(queue)}, &n);
  if (r.ok() && n.integer(0, 0) > 0)
    r = run(s.c, "UPDATE queue SET depth = depth - $1, dequeued = dequeued + $1 WHERE id = $2",
            {num(n.integer(0, 0)), num(queue)});
  return r;
}

// Also false when the query fails, since rows then stays empty; callers must look at *r before
// trusting the answer.
bool queueExists(Session& s, const std::string& name, Result* r) {
  Rows rows;
  *r = run(s.c, "SELECT 1 FROM queue WHERE name = $1", {text(name)}, &rows);
  return rows.count() > 0;
}

// An owner of 0 is stored as null, which leaves the queue out of every dropConnection; bigserial
// ids start at 1, so 0 is no connection's id. $10 fills both created and altered.
Result insertQueue(Session& s, const std::string& name, int32_t type, int32_t definitionType,
                   const QueueSettings& q, int64_t owner) {
  const std::string now = stampText(stampNow());
  return run(s.c,
             "INSERT INTO queue(name, type, definition_type, max_depth, max_msg_length,"
             " inhibit_get, inhibit_put, description, owner_conn, created, altered)"
             " VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $10)",
             {text(name), num(type), num(definitionType), num(q.maxDepth), num(q.maxMsgLength),
              num(q.inhibitGet ? 1 : 0), num(q.inhibitPut ? 1 : 0), text(q.description),
              owner != 0 ? num(owner) : none(), text(now)});
}

// An open queue, known by its id: a queue deleted and defined again under the same name gets a new
// id, so this handle does not slip over to it.
class PgHandle : public StoreHandle {
 public:
  PgHandle(std::shared_ptr<Session> s, int64_t queue, std::string name, int64_t handle)
      : s_(std::move(s)), queue_(queue), name_(std::move(name)), handle_(handle) {}
  const std::string& queueName() const override { return name_; }

  Result put(Message&& msg) override {
    std::lock_guard lock(s_->mu);
    if (closed_.load() || s_->ended) return Result::failed(VX_RC_OBJECT_CLOSED);
    Result r = s_->ready();
    if (!r.ok()) return r;
    PgTransaction tx(s_->c);
    if (!tx.begun().ok()) return tx.begun();
    // A message that is not persistent may be lost with the server's machine, in return for a
    // commit that does not wait for the disk.
    if (msg.md.Persistence != 1) r = run(s_->c, "SET LOCAL synchronous_commit TO off", {});
    QueueRow row;
    // The row lock holds back other puts to this queue until the commit. The depth tested below
    // therefore cannot grow before the insert, and puts to one queue commit in the order of their
    // seq.
    if (r.ok()) r = readQueue(s_->c, true, queue_, {}, true, &row);
    if (!r.ok()) return r;
    const QueueSettings& q = row.info.settings;
    r = putRefusal(q, msg.length);
    if (!r.ok()) return r;
    // Expired messages still count in depth until something drops them. With maxDepth 5, depth 5
    // and 2 expired, the drop brings depth to 3 and the put goes on. The second read asks for no
    // lock because this transaction already holds it.
    if (row.info.depth >= q.maxDepth) {
      r = dropExpired(*s_, queue_);
      if (r.ok()) r = readQueue(s_->c, true, queue_, {}, false, &row);
      if (!r.ok()) return r;
      if (row.info.depth >= q.maxDepth) return Result::failed(VX_RC_QUEUE_FULL);
    }
    // Expiry times 100 gives milliseconds, so an Expiry of 50 is 5000 ms from now. For an
    // unlimited one $4 is null, and a sum with null is null, so expires stays null. The ids are in
    // md as well; their own columns are there for gets to select by.
    r = run(s_->c,
            "INSERT INTO msg(queue_id, msg_id, correl_id, expires, md, data) VALUES($1, $2, $3,"
            " " VXIC_PG_NOW_MS " + $4::bigint, $5, $6)",
            {num(queue_), bytes(msg.md.MsgId, sizeof msg.md.MsgId),
             bytes(msg.md.CorrelId, sizeof msg.md.CorrelId),
             msg.md.Expiry != VX_EXPIRY_UNLIMITED ? num(int64_t{msg.md.Expiry} * 100) : none(),
             bytes(&msg.md, sizeof msg.md), bytes(msg.data.get(), msg.length)});
    if (r.ok())
      r = run(s_->c, "UPDATE queue SET depth = depth + 1, enqueued = enqueued + 1 WHERE id = $1",
              {num(queue_)});
    if (r.ok()) r = notify(*s_, queue_);
    return r.ok() ? tx.commit() : r;
  }

  GetOutcome get(const GetRequest& req) override {
    for (;;) {
      // Read before the look, so that sleep can tell when a wake came after this point; read
      // later, a put landing between the look and the sleep could go unnoticed.
      const uint64_t seen = s_->shared->wakes->read(queue_);
      GetOutcome out{};
      bool found = false;
      {
        // Held for one look only: sleeping under it would block the session's other calls, close
        // among them.
        std::lock_guard lock(s_->mu);
        if (closed_.load() || s_->ended) {
          out.result = Result::failed(VX_RC_OBJECT_CLOSED);
          return out;
        }
        out.result = s_->ready();
        if (out.result.ok()) out.result = tryGet(req, &out.msg, &found);
      }
      // A truncated message comes with found set and a failed result; either one ends the loop.
      if (found || !out.result.ok()) return out;
      auto now = Clock::now();
      // Tested after the look, so a get that does not wait, or whose deadline has passed, still
      // looks once.
      if (!req.wait || (!req.unlimited && now >= req.deadline)) {
        out.result = Result::failed(VX_RC_NO_MESSAGE);
        return out;
      }
      // With 300 ms left the sleep is limited to 300 ms; with 5 s left, to one second before the
      // next look.
      auto timeout = req.unlimited ? Clock::duration(kRecheck)
                                   : std::min<Clock::duration>(kRecheck, req.deadline - now);
      s_->shared->wakes->sleep(queue_, seen, timeout);
    }
  }

  Result inquire(QueueInfo* info) override {
    std::lock_guard lock(s_->mu);
    if (closed_.load() || s_->ended) return Result::failed(VX_RC_OBJECT_CLOSED);
    Result r = s_->ready();
    // Clears the handle rows of ended sessions first, so they are not reported as openings.
    if (r.ok()) r = reap(*s_);
    QueueRow row;
    if (r.ok()) r = readQueue(s_->c, true, queue_, {}, false, &row);
    if (r.ok()) *info = std::move(row.info);
    return r;
  }

  // closed_ is set before the lock is waited for, and the wake comes after its release, so a
  // sleeping get can take the lock, see the flag and return. If the delete fails, the row goes
  // with the connection in dropConnection.
  void close() override {
    closed_.store(true);
    {
      std::lock_guard lock(s_->mu);
      if (!s_->ended && s_->ready().ok())
        run(s_->c, "DELETE FROM handle WHERE id = $1", {num(handle_)});
    }
    s_->shared->wakes->wake(queue_);
  }

  int64_t queueId() const { return queue_; }

 private:
  // One look, in a transaction of its own. An ok result with *found unset means nothing matched,
  // which sends get to sleep; *found is set as soon as *msg is filled, even if a later step fails.
  Result tryGet(const GetRequest& req, Message* msg, bool* found) {
    PgTransaction tx(s_->c);
    if (!tx.begun().ok()) return tx.begun();
    QueueRow row;
    Result r = readQueue(s_->c, true, queue_, {}, false, &row);
    if (!r.ok()) return r;
    if (row.info.settings.inhibitGet) return Result::failed(VX_RC_GET_INHIBITED);
    // The select below does not test whether a message has expired, so the expired ones must go
    // first.
    r = dropExpired(*s_, queue_);
    if (!r.ok()) return r;
    // Only as much data as the buffer takes is sent, with the full length beside it: a 10000-byte
    // message for a 4096-byte buffer brings 4096 bytes and the length 10000.
    std::string sql =
        "SELECT seq, md, length(data), substring(data from 1 for $1::integer), expires - " VXIC_PG_NOW_MS
        " FROM msg WHERE queue_id = $2";
    // With both ids the message id is $3 and the correlation id $4; one alone is $3. The value
    // lists below must match, as the server rejects a wrong number of parameters.
    if (req.byMsgId) sql += " AND msg_id = $3";
    if (req.byCorrelId) sql += req.byMsgId ? " AND correl_id = $4" : " AND correl_id = $3";
    // The oldest match is taken. SKIP LOCKED passes over a message that another get holds in an
    // open transaction, so the two do not wait for the same one.
    sql += " ORDER BY seq LIMIT 1 FOR UPDATE SKIP LOCKED";
    Rows rows;
    Param msgId = bytes(req.msgId, sizeof req.msgId),
          correlId = bytes(req.correlId, sizeof req.correlId);
    if (req.byMsgId && req.byCorrelId)
      r = run(s_->c, sql.c_str(), {num(req.bufferLength), num(queue_), msgId, correlId}, &rows);
    else if (req.byMsgId || req.byCorrelId)
      r = run(s_->c, sql.c_str(),
              {num(req.bufferLength), num(queue_), req.byMsgId ? msgId : correlId}, &rows);
    else
      r = run(s_->c, sql.c_str(), {num(req.bufferLength), num(queue_)}, &rows);
    if (!r.ok()) return r;
    // Committed and not rolled back, so that the expired messages dropped above stay dropped.
    if (rows.count() == 0) return tx.commit();
    const int64_t seq = rows.integer(0, 0);
    // A null expires reads as 0 through integer, so isNull is what tells a message without expiry
    // from one due this moment.
    r = storedMessage(rows.blob(0, 1), static_cast<int32_t>(rows.integer(0, 2)), rows.blob(0, 3),
                      !rows.isNull(0, 4), rows.integer(0, 4), msg);
    if (!r.ok()) return r;
    *found = true;
    // The message is not deleted; the commit gives up its row lock, so another get can take it.
    if (staysQueued(req, msg->length)) {
      r = tx.commit();
      return r.ok() ? Result::failed(VX_RC_TRUNCATED) : r;
    }
    r = run(s_->c, "DELETE FROM msg WHERE seq = $1", {num(seq)});
    if (r.ok())
      r = run(s_->c, "UPDATE queue SET depth = depth - 1, dequeued = dequeued + 1 WHERE id = $1",
              {num(queue_)});
    if (r.ok()) r = tx.commit();
    return r.ok() ? takenOutcome(req, msg->length) : r;
  }

  std::shared_ptr<Session> s_;
  const int64_t queue_;
  const std::string name_;
  const int64_t handle_;
  std::atomic<bool> closed_{false};
};

// Calls on one caller's Session. Those that reap (open, remove and the inquiries) do so before
// opening a transaction, since reap opens its own.
class PgConnection : public StoreConnection {
 public:
  explicit PgConnection(std::shared_ptr<Session> s) : s_(std::move(s)) {}

  StoreOpened open(std::string_view queueView, int32_t options,
                   std::string_view patternView) override {
    const std::string queueName(queueView);
    const std::string dynamicPattern(patternView);
    StoreOpened out;
    std::lock_guard lock(s_->mu);
    // An open that its connection's end overtook adds no handle row, which nothing would remove.
    out.result = s_->ended ? Result::failed(VX_RC_CONNECTION) : s_->ready();
    if (out.result.ok()) out.result = reap(*s_);
    if (!out.result.ok()) return out;
    PgTransaction tx(s_->c);
    out.result = tx.begun();
    QueueRow row;
    // The row lock keeps the queue from being deleted between this read and the commit of its
    // handle row.
    if (out.result.ok()) out.result = readQueue(s_->c, false, 0, queueName, true, &row);
    if (!out.result.ok()) return out;
    // Opening a model queue opens a new temporary queue instead: row is overwritten with the new
    // one, whose id and name the handle gets. Later failures set made back to false, because the
    // rollback removes the queue too.
    if (row.info.type == VX_QT_MODEL) {
      out.result = makeTemporary(row.info.settings, dynamicPattern, &row);
      if (!out.result.ok()) return out;
      out.made = true;
    }
    const bool input = (options & (VX_OO_INPUT_SHARED | VX_OO_INPUT_EXCLUSIVE)) != 0;
    const bool exclusive = (options & VX_OO_INPUT_EXCLUSIVE) != 0;
    out.result = inputRefusal(options, row.info.openInput, row.exclusive);
    if (!out.result.ok()) {
      out.made = false;
      return out;
    }
    Rows id;
    out.result = run(s_->c,
                     "INSERT INTO handle(conn, queue_id, input, exclusive, output)"
                     " VALUES($1, $2, $3, $4, $5) RETURNING id",
                     {num(s_->conn), num(row.id), num(input ? 1 : 0), num(exclusive ? 1 : 0),
                      num((options & VX_OO_OUTPUT) != 0 ? 1 : 0)},
                     &id);
    if (out.result.ok()) out.result = tx.commit();
    if (!out.result.ok()) {
      out.made = false;
      return out;
    }
    out.handle = std::make_unique<PgHandle>(s_, row.id, row.info.name, id.integer(0, 0));
    return out;
  }

  // The cast is unchecked, so the handle must come from this store. A failure is not reported; the
  // queue keeps its owner_conn and goes when the connection is dropped.
  void deleteTemporary(StoreHandle& handle) override {
    const int64_t id = static_cast<PgHandle&>(handle).queueId();
    {
      std::lock_guard lock(s_->mu);
      if (s_->ended || !s_->ready().ok()) return;
      PgTransaction tx(s_->c);
      if (tx.begun().ok() && dropQueue(*s_, id).ok()) tx.commit();
    }
    s_->shared->wakes->wake(id);
  }

  void end() override {
    std::lock_guard lock(s_->mu);
    // Were the rows left behind, the session's end makes them dead for the next reaping.
    if (s_->ready().ok()) {
      PgTransaction tx(s_->c);
      if (tx.begun().ok() && dropConnection(*s_, s_->conn).ok()) tx.commit();
    }
    // Set under the lock, so a handle's put, get or inquire that comes later answers
    // VX_RC_OBJECT_CLOSED without touching the finished connection. The null below keeps ~Session
    // from finishing it twice.
    s_->ended = true;
    PQfinish(s_->c);
    s_->c = nullptr;
  }

  Result define(const std::string& queueName, const QueueSettings& settings) override {
    std::lock_guard lock(s_->mu);
    Result r = s_->ready();
    // When two processes define one name at once, both may pass this test; the UNIQUE column then
    // refuses the later insert with the same reason.
    if (r.ok() && queueExists(*s_, queueName, &r)) return Result::failed(VX_RC_QUEUE_EXISTS);
    if (r.ok()) r = insertQueue(*s_, queueName, VX_QT_LOCAL, VX_QDT_PREDEFINED, settings, 0);
    return r;
  }

  Result alter(const std::string& queueName, int32_t fields,
               const QueueSettings& settings) override {
    std::lock_guard lock(s_->mu);
    Result r = s_->ready();
    PgTransaction tx(s_->c);
    QueueRow row;
    if (r.ok()) r = tx.begun();
    if (r.ok()) r = readQueue(s_->c, false, 0, queueName, true, &row);
    if (!r.ok()) return r;
    // These settings were read under the row lock and all are written back, so an alter running at
    // the same time cannot undo the fields changed here.
    QueueSettings& q = row.info.settings;
    takeFields(&q, fields, settings);
    r = run(s_->c,
            "UPDATE queue SET max_depth = $1, max_msg_length = $2, description = $3,"
            " inhibit_put = $4, inhibit_get = $5, altered = $6 WHERE id = $7",
            {num(q.maxDepth), num(q.maxMsgLength), text(q.description), num(q.inhibitPut ? 1 : 0),
             num(q.inhibitGet ? 1 : 0), text(stampText(stampNow())), num(row.id)});
    // Waiting gets look again and, if the queue is now inhibited for gets, return
    // VX_RC_GET_INHIBITED.
    if (r.ok()) r = notify(*s_, row.id);
    return r.ok() ? tx.commit() : r;
  }

  Result remove(const std::string& queueName, bool purge) override {
    std::lock_guard lock(s_->mu);
    Result r = s_->ready();
    // Without this, a handle left by a process that died would still count as an opening against
    // the removal.
    if (r.ok()) r = reap(*s_);
    PgTransaction tx(s_->c);
    QueueRow row;
    if (r.ok()) r = tx.begun();
    if (r.ok()) r = readQueue(s_->c, false, 0, queueName, true, &row);
    if (!r.ok()) return r;
    r = removalRefusal(row.info.type, row.handles > 0 || row.owned, row.info.depth, purge);
    if (!r.ok()) return r;
    r = dropQueue(*s_, row.id);
    return r.ok() ? tx.commit() : r;
  }

  Result clear(const std::string& queueName, int32_t* cleared) override {
    std::lock_guard lock(s_->mu);
    Result r = s_->ready();
    PgTransaction tx(s_->c);
    QueueRow row;
    if (r.ok()) r = tx.begun();
    if (r.ok()) r = readQueue(s_->c, false, 0, queueName, true, &row);
    if (!r.ok()) return r;
    if (row.info.type != VX_QT_LOCAL) return Result::failed(VX_RC_QUEUE_TYPE);
    Rows n;
    r = run(s_->c,
            "WITH gone AS (DELETE FROM msg WHERE queue_id = $1 RETURNING 1)"
            " SELECT count(*) FROM gone",
            {num(row.id)}, &n);
    // The row lock keeps puts out until the commit, so no message arrives between the delete and
    // this reset. Unlike a get, clearing leaves dequeued as it was.
    if (r.ok()) r = run(s_->c, "UPDATE queue SET depth = 0 WHERE id = $1", {num(row.id)});
    if (r.ok()) r = tx.commit();
    if (r.ok() && cleared != nullptr) *cleared = static_cast<int32_t>(n.integer(0, 0));
    return r;
  }

  Result inquireQueue(const std::string& queueName, QueueInfo* info) override {
    std::lock_guard lock(s_->mu);
    Result r = s_->ready();
    if (r.ok()) r = reap(*s_);
    QueueRow row;
    if (r.ok()) r = readQueue(s_->c, false, 0, queueName, false, &row);
    if (r.ok()) *info = std::move(row.info);
    return r;
  }

  Result list(const std::string& pattern, std::vector<std::string>* names) override {
    std::lock_guard lock(s_->mu);
    Result r = s_->ready();
    Rows rows;
    // The "C" collation sorts by byte value whatever the database's own, so upper case comes
    // before lower. Patterns are matched here because LIKE would read '_' and '%', both legal in
    // names, as wildcards.
    if (r.ok()) r = run(s_->c, "SELECT name FROM queue ORDER BY name COLLATE \"C\"", {}, &rows);
    for (int i = 0; r.ok() && i < rows.count(); ++i) {
      std::string name = rows.str(i, 0);
      if (matchesPattern(name, pattern)) names->push_back(std::move(name));
    }
    return r;
  }

  Result inquireQMgr(QMgrInfo* info) override {
    std::lock_guard lock(s_->mu);
    Result r = s_->ready();
    if (r.ok()) r = reap(*s_);
    Rows rows;
    if (r.ok())
      r = run(s_->c,
              "SELECT (SELECT count(*) FROM queue), (SELECT count(*) FROM conn),"
              " (SELECT created FROM qmgr LIMIT 1)",
              {}, &rows);
    if (!r.ok()) return r;
    // Models and temporary queues are counted too, and the connections include this one.
    info->queueCount = static_cast<int32_t>(rows.integer(0, 0));
    info->connectionCount = static_cast<int32_t>(rows.integer(0, 1));
    info->created = stampFromText(rows.str(0, 2));
    return {};
  }

 private:
  // Runs in open's transaction, so a refused open leaves no queue behind. settings is a copy
  // because row, where it came from, is overwritten at the end.
  Result makeTemporary(QueueSettings settings, const std::string& pattern, QueueRow* row) {
    std::string made;
    Result looked;
    Result r = temporaryName(
        pattern, [this] { return s_->shared->names.fetch_add(1) + 1; },
        [&](const std::string& n) { return queueExists(*s_, n, &looked) || !looked.ok(); },
        &made);
    // A failed query answers the lookup as a taken name does, so looked is tested before r to
    // report the store's failure itself.
    if (!looked.ok()) return looked;
    if (!r.ok()) return r;
    settings.description.clear();
    r = insertQueue(*s_, made, VX_QT_LOCAL, VX_QDT_TEMPORARY_DYNAMIC, settings, s_->conn);
    if (r.ok()) r = readQueue(s_->c, false, 0, made, true, row);
    return r;
  }

  std::shared_ptr<Session> s_;
};

class PgStore : public Store {
 public:
  PgStore(const std::string& qmgrName, std::shared_ptr<Shared> shared)
      : Store(qmgrName), shared_(std::move(shared)) {}

  Result connect(std::unique_ptr<StoreConnection>* conn) override {
    auto s = std::make_shared<Session>();
    s->shared = shared_;
    s->c = openSession(*shared_);
    if (s->c == nullptr) return Result::failed(VX_RC_STORE_UNREACHABLE);
    std::lock_guard lock(s->mu);
    // On a failure here or below, the last reference to the session goes and ~Session finishes the
    // connection.
    Result r = reap(*s);
    Rows id;
    if (r.ok())
      r = run(s->c,
              "INSERT INTO conn(pid, started) SELECT pid, backend_start FROM pg_stat_activity"
              " WHERE pid = pg_backend_pid() RETURNING id",
              {}, &id);
    if (!r.ok()) return r;
    // The row is made from the pid and start time that the server reports, the pair reap compares;
    // without it handles would have no connection id to carry.
    if (id.count() != 1) return Result::failed(VX_RC_STORE_FAILED);
    s->conn = id.integer(0, 0);
    *conn = std::make_unique<PgConnection>(std::move(s));
    return {};
  }

 private:
  std::shared_ptr<Shared> shared_;
};

// Makes the schema with its tables and predefined queues if new, and checks its layout.
Result prepareSchema(PGconn* c, const Shared& shared) {
  // PostgreSQL undoes CREATE SCHEMA and CREATE TABLE on rollback, so a failure part way leaves no
  // half-made schema.
  PgTransaction tx(c);
  Result r = tx.begun();
  // One maker at a time, of any process.
  if (r.ok()) r = run(c, "SELECT pg_advisory_xact_lock(hashtext($1))", {text(shared.qmgrName)});
  Rows exists;
  if (r.ok())
    r = run(c, "SELECT 1 FROM information_schema.schemata WHERE schema_name = $1",
            {text(shared.qmgrName)}, &exists);
  if (!r.ok()) return r;
  std::string set = "SET LOCAL search_path TO " + shared.schema;
  if (exists.count() == 0) {
    std::string create = "CREATE SCHEMA " + shared.schema;
    const std::string now = stampText(stampNow());
    r = run(c, create.c_str(), {});
    if (r.ok()) r = run(c, set.c_str(), {});
    // PQexec, because PQexecParams accepts only one statement a call. PQclear below takes the null
    // left when an earlier step failed.
    PGresult* made = r.ok() ? PQexec(c, kTables) : nullptr;
    if (made != nullptr && PQresultStatus(made) != PGRES_COMMAND_OK) r = pgFailure(c, made);
    PQclear(made);
    if (r.ok()) r = run(c, "INSERT INTO layout(version) VALUES($1)", {num(kLayoutVersion)});
    if (r.ok())
      r = run(c, "INSERT INTO qmgr(name, created) VALUES($1, $2)",
              {text(shared.qmgrName), text(now)});
    for (const char* name : {VX_COMMAND_QUEUE_NAME, VX_MODEL_QUEUE_NAME}) {
      QueueSettings s;
      const bool model = strcmp(name, VX_MODEL_QUEUE_NAME) == 0;
      // Temporary queues carry replies: they take messages up to the layer's limit.
      if (model) {
        s.description = "Model of temporary dynamic queues";
        // makeTemporary copies the model's settings, so this limit carries over to the temporary
        // queues.
        s.maxMsgLength = VX_MAX_MSG_LENGTH_LIMIT;
      }
      if (r.ok())
        r = run(c,
                "INSERT INTO queue(name, type, definition_type, max_depth, max_msg_length,"
                " inhibit_get, inhibit_put, description, created, altered)"
                " VALUES($1, $2, $3, $4, $5, 0, 0, $6, $7, $7)",
                {text(name), num(model ? VX_QT_MODEL : VX_QT_LOCAL), num(VX_QDT_PREDEFINED),
                 num(s.maxDepth), num(s.maxMsgLength), text(s.description), text(now)});
    }
  } else {
    r = run(c, set.c_str(), {});
  }
  Rows version;
  if (r.ok()) r = run(c, "SELECT version FROM layout", {}, &version);
  // With the connection still up, a general failure is reported as a wrong layout, as when a
  // schema of that name has no layout table. A lost connection keeps its own reason.
  if (!r.ok())
    return r.rc == VX_RC_STORE_FAILED && PQstatus(c) == CONNECTION_OK
               ? Result::failed(VX_RC_STORE_LAYOUT)
               : r;
  if (version.count() != 1 || version.integer(0, 0) < 1 || version.integer(0, 0) > kLayoutVersion)
    return Result::failed(VX_RC_STORE_LAYOUT);
  return tx.commit();
}

}  // namespace

Result openPgStore(const std::string& qmgrName, const std::string& uri,
                   std::shared_ptr<Store>* store) {
  auto shared = std::make_shared<Shared>();
  shared->uri = uri;
  shared->qmgrName = qmgrName;
  // Serves the preparation alone and is finished before returning; each session opens its own.
  PGconn* c = PQconnectdb(uri.c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    PQfinish(c);
    return Result::failed(VX_RC_STORE_UNREACHABLE);
  }
  // Quoting keeps a name such as QM.a one identifier, with its dot and its case. The copy belongs
  // to libpq, hence PQfreemem.
  char* schema = PQescapeIdentifier(c, qmgrName.data(), qmgrName.size());
  Result r = schema != nullptr ? Result() : Result::failed(VX_RC_STORE_FAILED);
  if (schema != nullptr) {
    shared->schema = schema;
    PQfreemem(schema);
    r = prepareSchema(c, *shared);
  }
  PQfinish(c);
  if (!r.ok()) return r;
  std::string setPath = "SET search_path TO " + shared->schema;
  // Started only once the schema is ready, so a failed open leaves no thread. It has copies of its
  // arguments and shares ownership of wakes, so it may outlive the store.
  std::thread(listenForWakes, uri, setPath, qmgrName + " ", shared->wakes).detach();
  *store = std::make_shared<PgStore>(qmgrName, std::move(shared));
  return {};
}

}  // namespace vxic
