// Where each queue manager lives: the store attached to a name at its first connection, made from
// the location that vxicSetQMgrLocation gave the name, else the one VXIC_QMGRS gives it, else
// memory. A store stays attached to its name until the process ends.
//
// Thread safety: one lock guards the names and their stores; connecting to a store that must be
// reached (a file, a server) happens under it, so that two first connections attach one store.
#ifndef VXIC_LOCATIONS_H
#define VXIC_LOCATIONS_H

#include <memory>
#include <string>

#include "platform/vxic/result.h"
#include "platform/vxic/store.h"

namespace vxic {

// The store of the queue manager `qmgrName` (well formed), attached at the first call.
Result attachStore(const std::string& qmgrName, std::shared_ptr<Store>* store);

}  // namespace vxic

#endif  // VXIC_LOCATIONS_H
