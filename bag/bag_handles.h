// Bag handles: entering a bag into the process's handle table and resolving a handle to a live
// bag record.
#ifndef ZAI_BAG_BAG_HANDLES_H
#define ZAI_BAG_BAG_HANDLES_H

#include <cstdint>
#include <cstring>

#include "bag/bag.h"
#include "frame/handle_table.h"
#include "platform/xcs/xcs.h"

namespace zai {

// A record that the handle table holds, as a live bag: usable for a bag record's length and
// carrying the bag eye-catcher; else null.
inline zaiBAG* liveBag(void* record) {
  auto* bag = static_cast<zaiBAG*>(record);
  if (bag == nullptr || xcsCheckPointer(bag, sizeof(zaiBAG), kXcsCheckReadWrite) != 0 ||
      std::memcmp(bag->eyeCatcher, "ZABG", 4) != 0) {
    return nullptr;
  }
  return bag;
}
// The live bag that handle names, or null (-2, odd, negative, unused, deleted).
inline zaiBAG* resolveBag(int32_t handle) { return liveBag(lookupRecord(handle)); }
// Like resolveBag, and *inTable tells whether the table holds a record for handle at all.
zaiBAG* resolveBag(int32_t handle, bool* inTable);
// The bag a nested-bag item holds: null unless its handle still names the very bag that was
// nested (its serial), never a later bag that has been given the handle.
zaiBAG* resolveNested(const zaiPROPERTY& item);
// A nested bag by the handle and serial that an item held.
struct NestedRef {
  int32_t handle;
  uint64_t serial;
};
zaiBAG* resolveNested(NestedRef ref);
// Enters bag under the creation lock; writes its handle only on success. Returns a reason.
int32_t registerBag(zaiBAG* bag, int32_t* handle);
// Removes bag from the table under the creation lock. Returns a reason.
int32_t unregisterBag(const zaiBAG* bag);

}  // namespace zai

#endif  // ZAI_BAG_BAG_HANDLES_H
