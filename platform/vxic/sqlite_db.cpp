#include "platform/vxic/sqlite_db.h"

#include "vxic.h"

namespace vxic {

namespace {
// Long enough for every writer of a busy machine to have its turn.
constexpr int kBusyTimeoutMs = 30000;
}  // namespace

Result sqlFailure(int code) {
  switch (code & 0xFF) {
    case SQLITE_FULL:
      return Result::failed(VX_RC_STORE_FULL);
    case SQLITE_NOMEM:
      return Result::failed(VX_RC_STORAGE);
    default:
      return Result::failed(VX_RC_STORE_FAILED);
  }
}

Db::~Db() {
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  if (db_ != nullptr) sqlite3_close(db_);
}

Result Db::open(const std::string& path) {
  int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) return Result::failed(VX_RC_STORE_UNREACHABLE);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db_, 1);
  return {};
}

Result Db::exec(const char* sql) {
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? Result() : sqlFailure(rc);
}

sqlite3_stmt* Db::prepared(const char* sql) {
  auto it = statements_.find(sql);
  if (it != statements_.end()) return it->second;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
    return nullptr;
  statements_.emplace(sql, stmt);
  return stmt;
}

Transaction::Transaction(Db& db) : db_(db) {
  begun_ = Query(db_, "BEGIN IMMEDIATE").run();
  open_ = begun_.ok();
}

Transaction::~Transaction() {
  if (open_) Query(db_, "ROLLBACK").run();
}

Result Transaction::commit() {
  Result r = Query(db_, "COMMIT").run();
  // A failed commit leaves the transaction open: the destructor rolls it back.
  if (r.ok()) open_ = false;
  return r;
}

}  // namespace vxic
