// Resolving and registering bag handles.
#include "bag/bag_handles.h"

#include <cstring>

#include "frame/caller_memory.h"
#include "frame/handle_table.h"
#include "platform/xcs/xcs.h"

namespace zai {

// Maps handles to live bag records and enters or removes those records in the handle table. Each
// lookup ends in this function; the resolveNested pair adds a serial comparison to it, so that a
// reused handle does not match.
zaiBAG* resolveBag(int32_t handle, bool* inTable) {
  *inTable = false;
  if (handle == ZAI_NO_BAG) return nullptr;
  auto* bag = static_cast<zaiBAG*>(lookupRecord(handle));
  *inTable = bag != nullptr;
  // The address is checked before the eye-catcher is read. A record kept after deletion fails the
  // compare, with *inTable still true.
  if (bag == nullptr || xcsCheckPointer(bag, sizeof(zaiBAG), kXcsCheckReadWrite) != 0 ||
      std::memcmp(bag->eyeCatcher, "ZABG", 4) != 0) {
    return nullptr;
  }
  return bag;
}

zaiBAG* resolveBag(int32_t handle) {
  bool inTable = false;
  return resolveBag(handle, &inTable);
}

zaiBAG* resolveNested(NestedRef ref) {
  zaiBAG* bag = resolveBag(ref.handle);
  return bag != nullptr && bag->serial == ref.serial ? bag : nullptr;
}

zaiBAG* resolveNested(const zaiPROPERTY& item) {
  return resolveNested(NestedRef{item.value.bag.handle, item.value.bag.serial});
}

int32_t registerBag(zaiBAG* bag, int32_t* handle) {
  int32_t entered = ZAI_NO_BAG;
  int32_t reason = enterRecord(bag, &entered);
  if (reason == 0) storeTo(handle, entered);
  return reason;
}

int32_t unregisterBag(const zaiBAG* bag) { return removeRecord(bag, sizeof(zaiBAG)); }

}  // namespace zai
