// Resolving and registering bag handles.
#include "bag/bag_handles.h"

#include "frame/caller_memory.h"
#include "frame/handle_table.h"

namespace zai {

zaiBAG* resolveBag(int32_t handle, bool* inTable) {
  *inTable = false;
  if (handle == ZAI_NO_BAG) return nullptr;
  void* record = lookupRecord(handle);
  *inTable = record != nullptr;
  return liveBag(record);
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
