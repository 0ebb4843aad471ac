// A thin layer over one libpq connection: statements run with every value a parameter (text, or
// bytes sent as they are), their rows read as text, transactions rolled back unless committed,
// and the server's failures turned into reasons.
//
// Thread safety: none; the owner serialises every use of one connection.
#ifndef VXIC_PG_DB_H
#define VXIC_PG_DB_H

#include <libpq-fe.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/vxic/result.h"

namespace vxic {

// One value of a statement: text, or bytes sent as they are, or null.
struct Param {
  std::string value;
  int format = 0;
  bool null = false;
};
inline Param num(int64_t v) { return {std::to_string(v)}; }
inline Param text(std::string_view s) { return {std::string(s)}; }
inline Param bytes(const void* p, size_t n) { return {std::string(static_cast<const char*>(p), n), 1}; }
inline Param none() { return {{}, 0, true}; }

class Rows {
 public:
  Rows() = default;
  ~Rows() { PQclear(r_); }
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;
  void reset(PGresult* r) {
    PQclear(r_);
    r_ = r;
  }
  int count() const { return r_ == nullptr ? 0 : PQntuples(r_); }
  bool isNull(int row, int col) const { return PQgetisnull(r_, row, col) != 0; }
  std::string str(int row, int col) const {
    return std::string(PQgetvalue(r_, row, col), PQgetlength(r_, row, col));
  }
  int64_t integer(int row, int col) const { return strtoll(PQgetvalue(r_, row, col), nullptr, 10); }
  // A bytea column, as its bytes.
  std::string blob(int row, int col) const {
    size_t n = 0;
    unsigned char* p =
        PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(r_, row, col)), &n);
    if (p == nullptr) return {};
    std::string out(reinterpret_cast<char*>(p), n);
    PQfreemem(p);
    return out;
  }

 private:
  PGresult* r_ = nullptr;
};

// The reason of a failed statement: the server's disk full, a queue name taken, or any other
// failure of the store (the server gone among them).
Result pgFailure(PGconn* c, PGresult* r);
// Runs one statement with its values as parameters; *out (unless null) receives its rows.
Result run(PGconn* c, const char* sql, std::initializer_list<Param> params, Rows* out = nullptr);

class PgTransaction {
 public:
  explicit PgTransaction(PGconn* c) : c_(c) {
    begun_ = run(c_, "BEGIN", {});
    open_ = begun_.ok();
  }
  ~PgTransaction() {
    if (open_) run(c_, "ROLLBACK", {});
  }
  PgTransaction(const PgTransaction&) = delete;
  PgTransaction& operator=(const PgTransaction&) = delete;
  const Result& begun() const { return begun_; }
  Result commit() {
    Result r = run(c_, "COMMIT", {});
    if (r.ok()) open_ = false;
    return r;
  }

 private:
  PGconn* c_;
  Result begun_;
  bool open_ = false;
};

}  // namespace vxic

#endif  // VXIC_PG_DB_H
