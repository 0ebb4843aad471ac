// The PostgreSQL store: a queue manager in a PostgreSQL database that processes on many hosts
// share. Each queue manager has a schema of its own in the database, named after it, holding the
// tables of the file store (file_layout.h) with a one-row table for the layout's version. Every
// value goes to the server as a parameter. Competing gets take different messages (FOR UPDATE
// SKIP LOCKED); a put notifies the channel vxic_wake, which one listening session per process
// turns into wakes of its waiting gets. A connection counts while its server session lives
// (pg_stat_activity). Expiry goes by the server's clock. Non-persistent puts commit
// asynchronously; persistent ones wait for the commit to be on the server's disk.
#ifndef VXIC_PG_STORE_H
#define VXIC_PG_STORE_H

#include <memory>
#include <string>

#include "platform/vxic/store.h"

namespace vxic {

// The store of the queue manager in the database of the connection URI `uri`, its schema and
// predefined queues made if new. VX_RC_STORE_UNREACHABLE when the server cannot be reached,
// VX_RC_STORE_LAYOUT when the schema is of a newer layout.
Result openPgStore(const std::string& qmgrName, const std::string& uri,
                   std::shared_ptr<Store>* store);

}  // namespace vxic

#endif  // VXIC_PG_STORE_H
