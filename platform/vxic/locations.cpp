#include "platform/vxic/locations.h"

#include <map>
#include <mutex>

#include "platform/vxic/memory_store.h"

namespace vxic {
namespace {

struct Locations {
  std::mutex mu;
  std::map<std::string, std::shared_ptr<Store>> attached;
};

// Never destroyed: other threads may still call while the process ends.
Locations& locations() {
  static auto* l = new Locations;
  return *l;
}

}  // namespace

Result attachStore(const std::string& qmgrName, std::shared_ptr<Store>* store) {
  Locations& l = locations();
  std::lock_guard lock(l.mu);
  auto& slot = l.attached[qmgrName];
  if (slot == nullptr) slot = makeMemoryStore(qmgrName);
  *store = slot;
  return {};
}

}  // namespace vxic
