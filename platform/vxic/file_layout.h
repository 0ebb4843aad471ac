// The tables of a file store and their version. Layout 1:
//   qmgr(name, created)                       one row: the queue manager the file was made for
//   queue(id, name UNIQUE, type, definition_type, max_depth, max_msg_length, inhibit_get,
//         inhibit_put, description, owner_conn, depth, enqueued, dequeued, created, altered)
//   conn(id, pid)                             live connections (liveness.h tells the dead ones)
//   handle(id, conn, queue_id, input, exclusive, output)   open handles: the open counts
//   msg(seq, queue_id, msg_id, correl_id, expires, md, data)  messages in order of seq
// A queue is known to its handles by its id, so a queue made again under a deleted one's name is
// another queue. owner_conn is the connection that made a temporary queue; expires is in
// milliseconds of the machine's real-time clock; md is the message descriptor as put. Stamps are
// the 12-character date and the 8-character time, one after the other.
#ifndef VXIC_FILE_LAYOUT_H
#define VXIC_FILE_LAYOUT_H

#include <string>

#include "platform/vxic/names.h"
#include "platform/vxic/result.h"
#include "platform/vxic/sqlite_db.h"

namespace vxic {

// The start of a SELECT of one queue, up to its WHERE: its columns in the order of the table, then
// its handles open for input, for output, for exclusive input, and all of them. The tables of
// the PostgreSQL store are the same.
extern const char* const kQueueSelect;

// Makes the database at `path` a queue manager's when it is new (an empty file), or checks that
// it is one of a layout this library reads: VX_RC_STORE_LAYOUT otherwise.
Result prepareLayout(Db& db, const std::string& qmgrName);

// A stamp as the tables hold it, and back.
std::string stampText(const Stamp& s);
Stamp stampFromText(const std::string& text);

}  // namespace vxic

#endif  // VXIC_FILE_LAYOUT_H
