// A thin layer over one SQLite connection: statements prepared once and kept (by the address of
// their text, a literal), statements in use reset when they go out of scope, write transactions
// begun IMMEDIATE and rolled back unless committed, and SQLite's codes turned into reasons.
//
// Thread safety: none; the owner serialises every use of one Db.
#ifndef VXIC_SQLITE_DB_H
#define VXIC_SQLITE_DB_H

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/vxic/result.h"

namespace vxic {

// The reason of a failed SQLite call: full, out of memory, or any other failure of the store.
Result sqlFailure(int code);

class Db {
 public:
  Db() = default;
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // Opens the database file (which must exist), with the busy timeout every connection uses.
  // VX_RC_STORE_UNREACHABLE when it cannot be opened.
  Result open(const std::string& path);
  // Runs statements that give no rows.
  Result exec(const char* sql);
  // The statement of this text, prepared at its first use on this connection; null on failure.
  sqlite3_stmt* prepared(const char* sql);
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

// A prepared statement in use: values bound in order, rows stepped, reset at the end.
class Query {
 public:
  Query(Db& db, const char* sql) : stmt_(db.prepared(sql)) {}
  ~Query() {
    if (stmt_ != nullptr) {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  Query& bind(int64_t value) {
    if (stmt_ != nullptr) sqlite3_bind_int64(stmt_, ++next_, value);
    return *this;
  }
  Query& bindText(std::string_view text) {
    if (stmt_ != nullptr)
      sqlite3_bind_text(stmt_, ++next_, text.data(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT);
    return *this;
  }
  Query& bindBlob(const void* data, int32_t length) {
    if (stmt_ != nullptr) sqlite3_bind_blob(stmt_, ++next_, length == 0 ? "" : data, length,
                                            SQLITE_STATIC);
    return *this;
  }
  Query& bindNull() {
    if (stmt_ != nullptr) sqlite3_bind_null(stmt_, ++next_);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or the failure's code.
  int step() { return stmt_ == nullptr ? SQLITE_ERROR : sqlite3_step(stmt_); }
  // Steps a statement that gives no row.
  Result run() {
    int rc = step();
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? Result() : sqlFailure(rc);
  }
  int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
  bool isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
  std::string text(int column) const {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p == nullptr ? std::string() : std::string(p, sqlite3_column_bytes(stmt_, column));
  }
  const void* blob(int column) const { return sqlite3_column_blob(stmt_, column); }
  int32_t bytes(int column) const { return sqlite3_column_bytes(stmt_, column); }

 private:
  sqlite3_stmt* stmt_;
  int next_ = 0;
};

// A write transaction (BEGIN IMMEDIATE): rolled back when it goes unless committed.
class Transaction {
 public:
  explicit Transaction(Db& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  const Result& begun() const { return begun_; }
  Result commit();

 private:
  Db& db_;
  Result begun_;
  bool open_ = false;
};

}  // namespace vxic

#endif  // VXIC_SQLITE_DB_H
