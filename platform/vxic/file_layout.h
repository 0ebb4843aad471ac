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
#include "platform/vxic/store.h"

namespace vxic {

// The start of a SELECT of one queue, up to its WHERE: its columns in the order of the table, then
// its handles open for input, for output, for exclusive input, and all of them. The tables of
// the PostgreSQL store are the same.
extern const char* const kQueueSelect;

// A stamp as the tables hold it, and back.
std::string stampText(const Stamp& s);
Stamp stampFromText(const std::string& text);

// A queue as kQueueSelect gives it.
struct QueueRow {
  int64_t id = 0;
  bool owned = false;  // a temporary queue of some connection
  int32_t exclusive = 0;
  int32_t handles = 0;
  QueueInfo info;
};

// Fills *row from the columns of kQueueSelect, read through columns.integer(i), .text(i) and
// .isNull(i).
template <typename Columns>
void readQueueRow(const Columns& c, QueueRow* row) {
  auto int32 = [&](int i) { return static_cast<int32_t>(c.integer(i)); };
  row->id = c.integer(0);
  QueueInfo& i = row->info;
  i.name = c.text(1);
  i.type = int32(2);
  i.definitionType = int32(3);
  i.settings.maxDepth = int32(4);
  i.settings.maxMsgLength = int32(5);
  i.settings.inhibitGet = c.integer(6) != 0;
  i.settings.inhibitPut = c.integer(7) != 0;
  i.settings.description = c.text(8);
  row->owned = !c.isNull(9);
  i.depth = int32(10);
  i.enqueued = c.integer(11);
  i.dequeued = c.integer(12);
  i.created = stampFromText(c.text(13));
  i.altered = stampFromText(c.text(14));
  i.openInput = int32(15);
  i.openOutput = int32(16);
  row->exclusive = int32(17);
  row->handles = int32(18);
}

// Makes the database at `path` a queue manager's when it is new (an empty file), or checks that
// it is one of a layout this library reads: VX_RC_STORE_LAYOUT otherwise.
Result prepareLayout(Db& db, const std::string& qmgrName);


}  // namespace vxic

#endif  // VXIC_FILE_LAYOUT_H
