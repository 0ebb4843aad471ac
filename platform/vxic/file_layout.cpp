/*
 * Sets up the SQLite file behind a file store and decides whether an existing one may be used.
 * prepareLayout reads two numbers from the database header and counts the schema objects; when all
 * are zero, createTables fills the file in one transaction. New and old files then pass the same
 * final check. The queue select and the stamp conversions serve the rows that readQueueRow decodes
 * by column position.
 */
#include "platform/vxic/file_layout.h"

#include <cstring>

#include "platform/vxic/names.h"
#include "vxic.h"

namespace vxic {
namespace {

constexpr int64_t kApplicationId = 0x56584943;  // "VXIC"
constexpr int64_t kLayoutVersion = 1;

// AUTOINCREMENT keeps SQLite from giving out an id again after its row is deleted, so a handle
// left from a deleted queue can't land on a newer one. depth is a stored counter: code that adds
// or deletes messages has to update it in the same transaction.
constexpr const char* kTables =
    "CREATE TABLE qmgr(name TEXT NOT NULL, created TEXT NOT NULL);"
    "CREATE TABLE queue(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE,"
    " type INTEGER NOT NULL, definition_type INTEGER NOT NULL, max_depth INTEGER NOT NULL,"
    " max_msg_length INTEGER NOT NULL, inhibit_get INTEGER NOT NULL, inhibit_put INTEGER NOT NULL,"
    " description TEXT NOT NULL, owner_conn INTEGER, depth INTEGER NOT NULL DEFAULT 0,"
    " enqueued INTEGER NOT NULL DEFAULT 0, dequeued INTEGER NOT NULL DEFAULT 0,"
    " created TEXT NOT NULL, altered TEXT NOT NULL);"
    "CREATE INDEX queue_owner ON queue(owner_conn) WHERE owner_conn IS NOT NULL;"
    "CREATE TABLE conn(id INTEGER PRIMARY KEY AUTOINCREMENT, pid INTEGER NOT NULL);"
    "CREATE TABLE handle(id INTEGER PRIMARY KEY, conn INTEGER NOT NULL, queue_id INTEGER NOT NULL,"
    " input INTEGER NOT NULL, exclusive INTEGER NOT NULL, output INTEGER NOT NULL);"
    "CREATE INDEX handle_queue ON handle(queue_id);"
    "CREATE INDEX handle_conn ON handle(conn);"
    "CREATE TABLE msg(seq INTEGER PRIMARY KEY AUTOINCREMENT, queue_id INTEGER NOT NULL,"
    " msg_id BLOB NOT NULL, correl_id BLOB NOT NULL, expires INTEGER, md BLOB NOT NULL,"
    " data BLOB NOT NULL);"
    "CREATE INDEX msg_queue ON msg(queue_id, seq);"
    "CREATE INDEX msg_msg_id ON msg(queue_id, msg_id);"
    "CREATE INDEX msg_correl_id ON msg(queue_id, correl_id);"
    "CREATE INDEX msg_expires ON msg(queue_id, expires) WHERE expires IS NOT NULL;";

}  // namespace

// readQueueRow takes these columns by number, 0 to 14 from the table and 15 to 18 from the four
// counts. Callers append WHERE right after the trailing space.
const char* const kQueueSelect =
    "SELECT id, name, type, definition_type, max_depth, max_msg_length, inhibit_get,"
    " inhibit_put, description, owner_conn, depth, enqueued, dequeued, created, altered,"
    " (SELECT count(*) FROM handle h WHERE h.queue_id = queue.id AND h.input = 1),"
    " (SELECT count(*) FROM handle h WHERE h.queue_id = queue.id AND h.output = 1),"
    " (SELECT count(*) FROM handle h WHERE h.queue_id = queue.id AND h.exclusive = 1),"
    " (SELECT count(*) FROM handle h WHERE h.queue_id = queue.id) FROM queue ";

namespace {

// No row and a failed step both give 0, so only *code tells them from a real 0.
int64_t pragma(Db& db, const char* sql, int* code) {
  Query q(db, sql);
  *code = q.step();
  return *code == SQLITE_ROW ? q.integer(0) : 0;
}

Result insertQueue(Db& db, const char* name, int32_t type, int32_t maxMsgLength,
                   const char* description, const std::string& now) {
  return Query(db,
               "INSERT INTO queue(name, type, definition_type, max_depth, max_msg_length,"
               " inhibit_get, inhibit_put, description, created, altered)"
               " VALUES(?, ?, ?, ?, ?, 0, 0, ?, ?, ?)")
      .bindText(name)
      .bind(type)
      .bind(VX_QDT_PREDEFINED)
      .bind(VX_DEFAULT_MAX_DEPTH)
      .bind(maxMsgLength)
      .bindText(description)
      .bindText(now)
      .bindText(now)
      .run();
}

Result createTables(Db& db, const std::string& qmgrName) {
  Transaction tx(db);
  if (!tx.begun().ok()) return tx.begun();
  // prepareLayout counted outside a transaction, so the count is repeated here; if tables now
  // exist, the caller goes on to check the numbers the other process wrote.
  int code;
  // Another process may have made it meanwhile.
  if (pragma(db, "SELECT count(*) FROM sqlite_master", &code) > 0) return tx.commit();
  const std::string now = stampText(stampNow());
  Result r = db.exec(kTables);
  if (r.ok())
    r = Query(db, "INSERT INTO qmgr(name, created) VALUES(?, ?)")
            .bindText(qmgrName)
            .bindText(now)
            .run();
  if (r.ok())
    r = insertQueue(db, VX_COMMAND_QUEUE_NAME, VX_QT_LOCAL, VX_DEFAULT_MAX_MSG_LENGTH, "", now);
  if (r.ok())
    // Temporary queues carry replies: they take messages up to the layer's limit.
    r = insertQueue(db, VX_MODEL_QUEUE_NAME, VX_QT_MODEL, VX_MAX_MSG_LENGTH_LIMIT,
                    "Model of temporary dynamic queues", now);
  // Both numbers live in the database header and commit with the tables, so no other connection
  // sees one without the other.
  if (r.ok()) r = db.exec("PRAGMA application_id = 1448626499; PRAGMA user_version = 1");
  return r.ok() ? tx.commit() : r;
}

}  // namespace

std::string stampText(const Stamp& s) {
  return std::string(s.date, sizeof s.date) + std::string(s.time, sizeof s.time);
}

// Short text leaves blanks and long text is cut: 15 characters fill the 12 of the date and 3 of
// the time, leaving 5 blanks.
Stamp stampFromText(const std::string& text) {
  Stamp s;
  memset(&s, ' ', sizeof s);
  memcpy(s.date, text.data(), std::min(text.size(), sizeof s.date));
  if (text.size() > sizeof s.date)
    memcpy(s.time, text.data() + sizeof s.date,
           std::min(text.size() - sizeof s.date, sizeof s.time));
  return s;
}

Result prepareLayout(Db& db, const std::string& qmgrName) {
  static_assert(kApplicationId == 1448626499);
  int code;
  int64_t application = pragma(db, "PRAGMA application_id", &code);
  // A file that is not a database at all fails its first read.
  if (code != SQLITE_ROW)
    return (code & 0xFF) == SQLITE_NOTADB ? Result::failed(VX_RC_STORE_LAYOUT) : sqlFailure(code);
  int64_t version = pragma(db, "PRAGMA user_version", &code);
  int64_t objects = pragma(db, "SELECT count(*) FROM sqlite_master", &code);
  // A foreign database with both numbers 0 but 5 tables is not taken for new; the last check
  // refuses it.
  if (application == 0 && version == 0 && objects == 0) {
    {
      Query wal(db, "PRAGMA journal_mode = WAL");
      if (wal.step() != SQLITE_ROW || wal.text(0) != "wal")
        return Result::failed(VX_RC_STORE_UNREACHABLE);
    }
    Result r = createTables(db, qmgrName);
    if (!r.ok()) return r;
    application = pragma(db, "PRAGMA application_id", &code);
    version = pragma(db, "PRAGMA user_version", &code);
  }
  // Older layouts would be brought up to this one here; 1 is the first.
  return Result().failIf(application != kApplicationId || version < 1 || version > kLayoutVersion,
                         VX_RC_STORE_LAYOUT);
}

}  // namespace vxic
