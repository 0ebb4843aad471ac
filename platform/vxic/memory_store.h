// The memory store: queue managers that live in the calling process (queue_manager.h, queue.h)
// and end with it. The default, and the reference the other stores are tested against.
#ifndef VXIC_MEMORY_STORE_H
#define VXIC_MEMORY_STORE_H

#include <memory>
#include <string>

#include "platform/vxic/store.h"

namespace vxic {

// The process's queue manager of that name in memory, made with its predefined queues at its
// first connection.
std::shared_ptr<Store> makeMemoryStore(const std::string& qmgrName);

}  // namespace vxic

#endif  // VXIC_MEMORY_STORE_H
