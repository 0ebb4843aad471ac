/*
 * Sends statements through PQexecParams, hands each good result to the caller's Rows or clears it,
 * and sorts failures by SQLSTATE.
 */
#include "platform/vxic/pg_db.h"

#include <cstring>
#include <vector>

#include "vxic.h"

namespace vxic {

Result pgFailure(PGconn* c, PGresult* r) {
  const char* state = r == nullptr ? nullptr : PQresultErrorField(r, PG_DIAG_SQLSTATE);
  if (PQstatus(c) != CONNECTION_OK || state == nullptr) return Result::failed(VX_RC_STORE_FAILED);
  if (strcmp(state, "53100") == 0) return Result::failed(VX_RC_STORE_FULL);
  if (strcmp(state, "23505") == 0) return Result::failed(VX_RC_QUEUE_EXISTS);
  return Result::failed(VX_RC_STORE_FAILED);
}

Result run(PGconn* c, const char* sql, std::initializer_list<Param> params, Rows* out) {
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  for (const Param& p : params) {
    // For text (format 0) libpq ignores the length and reads up to the null byte that std::string
    // supplies; binary values use the length, so they may contain null bytes. The pointers stay
    // valid because params outlives the call.
    values.push_back(p.null ? nullptr : p.value.data());
    lengths.push_back(static_cast<int>(p.value.size()));
    formats.push_back(p.format);
  }
  PGresult* r = PQexecParams(c, sql, static_cast<int>(values.size()), nullptr, values.data(),
                             lengths.data(), formats.data(), 0);
  ExecStatusType status = PQresultStatus(r);
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
    if (out != nullptr)
      out->reset(r);
    else
      PQclear(r);
    return {};
  }
  Result f = pgFailure(c, r);
  PQclear(r);
  return f;
}

}  // namespace vxic
