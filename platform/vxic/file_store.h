// The file store: a queue manager in one SQLite database file (write-ahead log, mode 0600) that
// any number of processes of one machine share, each with any number of threads. Two small side
// files beside it, PATH-live and PATH-wake, tell the live connections (liveness.h) and carry the
// wakes of waiting gets (wake_area.h). The tables are in file_layout.h.
//
// Each connection of the layer has a database connection of its own, used by one thread at a
// time; a get that waits lets go of it while it sleeps. Every change is one transaction begun
// IMMEDIATE; a put returns once its message is committed, and a persistent one once the commit is
// on the disk.
#ifndef VXIC_FILE_STORE_H
#define VXIC_FILE_STORE_H

#include <memory>
#include <string>

#include "platform/vxic/store.h"

namespace vxic {

// The store of the database at `path`, made with its predefined queues if the file is new.
// VX_RC_STORE_UNREACHABLE when it cannot be opened or made, VX_RC_STORE_LAYOUT when it is not a
// queue manager's or of a newer layout.
Result openFileStore(const std::string& qmgrName, const std::string& path,
                     std::shared_ptr<Store>* store);

}  // namespace vxic

#endif  // VXIC_FILE_STORE_H
