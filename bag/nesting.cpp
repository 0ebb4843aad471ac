// Nested-bag items, internal calls, and the containment test that keeps nesting free of cycles.
#include "bag/nesting.h"

#include <unordered_set>
#include <vector>

#include "bag/bag_handles.h"
#include "bag/bag_read.h"
#include "bag/item_ops.h"

namespace zai {
namespace {

struct NestedIn {
  int32_t handle;
  uint64_t serial;
};
struct NestedOut {
  int32_t* handle;
};

// The bag item: the handle with the serial of the bag it named when nested.
struct NestedBag {
  static constexpr int32_t kType = ZAI_ITEM_BAG;
  static constexpr FnId kAdd = fn::kAddBag;
  static constexpr FnId kInquire = fn::kInquireBag;
  using In = NestedIn;
  using Out = NestedOut;
  static bool make(zaiVALUE& v, const In& in) {
    v.bag.handle = in.handle;
    v.bag.reserved = 0;
    v.bag.serial = in.serial;
    return true;
  }
  static void discard(zaiVALUE&) {}
  static void copyOut(const zaiVALUE& v, const Out& out, Codes&) {
    storeTo(out.handle, v.bag.handle);
  }
  static int32_t bufferLength(const Out&) { return -1; }
};

// Serial 0 belongs to no bag: an item made from a handle that names none never resolves.
constexpr uint64_t kNoSerial = 0;

}  // namespace

void zaiAddBag(zaiBAG* bag, int32_t selector, int32_t handle, Codes& codes) {
  zaiBAG* nested = resolveBag(handle);
  addItem<NestedBag>(bag, selector, {handle, nested != nullptr ? nested->serial : kNoSerial},
                     codes);
  if (codes.ok() && nested != nullptr) nested->beenNested = 1;
}

void zaiInquireBag(const zaiBAG* bag, int32_t selector, int32_t itemIndex, int32_t* handle,
                   Codes& codes) {
  inquireItem<NestedBag>(bag, selector, itemIndex, {handle}, codes);
}

bool bagContains(const zaiBAG* nested, const zaiBAG* bag) {
  // Only a bag that some item holds can lie inside another: most nestings need no walk.
  if (nested == bag) return true;
  if (!bag->beenNested) return false;
  std::vector<const zaiBAG*> pending{nested};
  std::unordered_set<const zaiBAG*> seen{nested};
  while (!pending.empty()) {
    const zaiBAG* b = pending.back();
    pending.pop_back();
    if (b == bag) return true;
    for (int32_t slot = 0; slot < itemCount(b); slot++) {
      const zaiPROPERTY* item = itemAt(b, slot);
      if (item->itemType != ZAI_ITEM_BAG) continue;
      const zaiBAG* inner = nestedBag(*item);
      if (inner != nullptr && seen.insert(inner).second) pending.push_back(inner);
    }
  }
  return false;
}

}  // namespace zai
