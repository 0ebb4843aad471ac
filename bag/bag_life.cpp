// Bag records: creation with the system items, deletion, freeing of items.
#include "bag/bag_life.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "bag/bag_handles.h"
#include "bag/byte_store.h"
#include "bag/integers.h"
#include "bag/item_store.h"
#include "bag/selector_index.h"
#include "frame/function_ids.h"
#include "frame/records.h"
#include "platform/xcs/xcs.h"

namespace zai {
namespace {

std::atomic<uint64_t> gNextSerial{1};

// Nested bags whose deletion this thread has still to do. Deleting a bag frees its items; a
// bag item met there puts its bag on this list rather than deleting it at once, and the
// outermost free works the list off. So a chain of any depth is deleted in a loop, and each
// entry is resolved by handle and serial only when its turn comes: a bag nested twice is
// deleted once, and a handle given to a later bag never deletes that bag.
thread_local std::vector<NestedRef>* tPendingBags = nullptr;

struct PendingScope {
  explicit PendingScope(std::vector<NestedRef>* pending) { tPendingBags = pending; }
  ~PendingScope() { tPendingBags = nullptr; }
  PendingScope(const PendingScope&) = delete;
  PendingScope& operator=(const PendingScope&) = delete;
};

void deleteNested(NestedRef ref) {
  if (tPendingBags != nullptr) {
    tPendingBags->push_back(ref);
    return;
  }
  std::vector<NestedRef> pending{ref};
  PendingScope scope(&pending);
  while (!pending.empty()) {
    NestedRef next = pending.back();
    pending.pop_back();
    zaiBAG* nested = resolveNested(next);
    Codes ignored;
    if (nested != nullptr) zaiDeleteBag(&nested, ignored);
  }
}

int32_t optionsItem(const zaiBAG* bag) {
  return (bag->systemBag ? ZAI_OPT_SYSTEM_BAG : 0) | (bag->adminBag ? ZAI_OPT_ADMIN_BAG : 0) |
         (bag->reorder ? ZAI_OPT_REORDER : 0) | (bag->listForm ? ZAI_OPT_LIST_FORM : 0) |
         (bag->checkSelectors ? ZAI_OPT_CHECK_SELECTORS : 0) |
         (bag->commandBag ? ZAI_OPT_COMMAND_BAG : 0) | (bag->groupBag ? ZAI_OPT_GROUP_BAG : 0);
}

// The selector lists of a bag holding the first n of the system items, added in order.
SmallIndex systemLists(const int32_t (*items)[2], int32_t n) {
  SmallIndex lists{};
  for (int32_t i = 0; i < n; i++) lists.append(items[i][0], i);
  return lists;
}

// The most system items a bag starts with.
constexpr int32_t kSystemItems = 9;

constexpr RecordStep kAddAbsent[] = {entryStep(fn::kAddInteger), entryStep(fn::kFindSelector),
                                     exitStep(fn::kFindSelector, ZAI_RC_SELECTOR_NOT_PRESENT)};
constexpr RecordStep kAddDone[] = {exitStep(fn::kAddInteger, 0)};
// All of one add, when the vector has room.
constexpr RecordStep kAdded[] = {entryStep(fn::kAddInteger),
                                 entryStep(fn::kFindSelector),
                                 exitStep(fn::kFindSelector, ZAI_RC_SELECTOR_NOT_PRESENT),
                                 entryStep(fn::kVectorAdd),
                                 exitStep(fn::kVectorAdd, 0),
                                 exitStep(fn::kAddInteger, 0)};

// With trace off, into an empty bag, appends the system items as zaiAddInteger would, writing
// the records of its failed lookup and vector add; false (nothing done) when trace is on or the
// bag holds items. An item the direct way cannot take (memory for the bag's index is lacking)
// goes through zaiAddInteger, and the first failure ends the adds, as on the full path.
bool addSystemItemsDirectly(zaiBAG* bag, const int32_t (*items)[2], int32_t n, Codes& codes) {
  xihTHREADBLOCK* tb = callingThread();
  zaiVECTOR* v = bag->items;
  if (!recordsQuiet(tb) || v->count != 0) return false;
  if (bag->index == nullptr && bag->small.count == 0 && v->capacity >= n && (n == 2 || n == 9)) {
    // The bag's own lists: nothing can fail. Their content is always the same for the n items.
    static const SmallIndex kLists[2] = {systemLists(items, 2), systemLists(items, 9)};
    replayRepeated<kAdded>(tb, n);
    for (int32_t i = 0; i < n; i++) {
      zaiPROPERTY item{{'Z', 'A', 'P', 'R'}, items[i][0], ZAI_ITEM_INTEGER, {}};
      item.value.integer = items[i][1];
      std::memcpy(v->slots[i], &item, sizeof item);
    }
    bag->small.assign(kLists[n == 2 ? 0 : 1]);
    v->count = n;
    return true;
  }
  if (bag->index != nullptr && v->capacity >= n && n <= kSystemItems) {
    // After a clear the index keeps the system selectors' cells: all of them taken at once.
    int32_t selectors[kSystemItems];
    for (int32_t i = 0; i < n; i++) selectors[i] = items[i][0];
    if (bag->index->appendKeptSystemItems(selectors, n)) {
      replayRepeated<kAdded>(tb, n);
      for (int32_t i = 0; i < n; i++) {
        zaiPROPERTY item{{'Z', 'A', 'P', 'R'}, items[i][0], ZAI_ITEM_INTEGER, {}};
        item.value.integer = items[i][1];
        std::memcpy(v->slots[i], &item, sizeof item);
      }
      v->count = n;
      return true;
    }
  }
  for (int32_t i = 0; i < n && codes.ok(); i++) {
    const int32_t selector = items[i][0];
    AddLook look = lookForAdd(bag, selector);
    if (!look.ready || look.noMemory || look.firstType != 0) {
      if (look.ready && !look.noMemory) abandonLook(bag, selector);
      zaiAddInteger(bag, selector, items[i][1], codes);
      continue;
    }
    zaiPROPERTY item{{'Z', 'A', 'P', 'R'}, selector, ZAI_ITEM_INTEGER, {}};
    item.value.integer = items[i][1];
    if (roomForOne(bag)) {
      replayRecords<kAdded>(tb);
      storeLooked(bag, item);
      continue;
    }
    replayRecords<kAddAbsent>(tb);
    if (int32_t reason = appendLooked(bag, item, tb); reason != 0) {
      writeExitRecord(tb, fn::kAddInteger, reason);
      codes.fail(reason);
      break;
    }
    replayRecords<kAddDone>(tb);
  }
  return true;
}

// Frees every item from the last slot to the first, whatever each reports.
void freeAllItems(zaiBAG* bag) {
  if (freeItemsDirectly(bag)) return;
  for (int32_t slot = itemCount(bag) - 1; slot >= 0; slot--) {
    Codes ignored;
    zaiFreeItem(bag, slot, ignored);
  }
}

void releaseRecord(zaiBAG* bag) { xcsFreeMemFn(0, fn::kCreateBag.component, 0, bag); }

// The one teardown of a bag record: the record is marked deleted, so that nothing resolves to it
// again; items, vector and index go; and, unless the record must stay (a slot of the handle
// table may still name it), it is released.
// The selector lists go first: no lookup reaches a bag marked deleted, so the frees of its items
// need not keep them in step.
void teardownBag(zaiBAG* bag, bool keepRecord) {
  bag->eyeCatcher[0] = '?';
  SelectorIndex::destroy(bag->index);
  bag->index = nullptr;
  if (bag->items != nullptr) {
    freeAllItems(bag);
    zaiVectorDestroy(bag->items);
    bag->items = nullptr;
  }
  if (bag->byteStore != nullptr) releaseByteStore(bag);
  if (!keepRecord) releaseRecord(bag);
}

}  // namespace

void discardBag(zaiBAG* bag) { teardownBag(bag, false); }

constexpr RecordStep kFreeSteps[] = {entryStep(fn::kFreeItem), entryStep(fn::kVectorRemoveAt),
                                     exitStep(fn::kVectorRemoveAt, 0), exitStep(fn::kFreeItem, 0)};

bool freeItemsDirectly(zaiBAG* bag) {
  xihTHREADBLOCK* tb = callingThread();
  if (!recordsQuiet(tb)) return false;
  zaiVECTOR* v = bag->items;
  int32_t slot = v->count - 1;
  while (slot >= 0) {
    // The items down to the next nested bag are freed (their bytes' frees write no records),
    // then their frees' records written in one run.
    const int32_t high = slot;
    for (; slot >= 0; slot--) {
      const zaiPROPERTY& item = *itemAt(bag, slot);
      if (item.itemType == ZAI_ITEM_BAG) break;
      if (ownsBytes(item.itemType) && item.value.bytes.length > 0) freeBytes(item.value);
    }
    replayRepeated<kFreeSteps>(tb, high - slot);
    if (slot >= 0) {
      // The nested bag's deletion has records of its own: the full free, on the last slot.
      v->count = slot + 1;
      Codes ignored;
      zaiFreeItem(bag, slot, ignored);
      slot--;
    }
  }
  v->count = 0;
  return true;
}

bool freeUserItemsDirectly(zaiBAG* bag, int32_t freeing) {
  xihTHREADBLOCK* tb = callingThread();
  if (!recordsQuiet(tb)) return false;
  zaiVECTOR* v = bag->items;
  for (int32_t slot = v->count - 1; slot >= 0 && freeing > 0; slot--) {
    const zaiPROPERTY& item = *itemAt(bag, slot);
    if (item.selector < 0) continue;
    freeing--;
    if (item.itemType == ZAI_ITEM_BAG) {
      Codes ignored;
      zaiFreeItem(bag, slot, ignored);
      continue;
    }
    replayRecords<kFreeSteps>(tb);
    if (ownsBytes(item.itemType) && item.value.bytes.length > 0) freeBytes(item.value);
    if (slot < v->count - 1) {
      std::memmove(v->slots[slot], v->slots[slot + 1],
                   static_cast<size_t>(v->count - 1 - slot) * static_cast<size_t>(v->stride));
    }
    v->count--;
  }
  return true;
}

void zaiCreateBag(int32_t options, zaiBAG** out, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kCreateBag, &codes.rc);
  traceParms(fn::kCreateBag, kParmKindEntry, "options:%d ", options);
  void* mem = nullptr;
  if (xcsGetMemFn(0, fn::kCreateBag.component, fn::kCreateBag.function, sizeof(zaiBAG), 0, &mem) !=
      0) {
    return codes.fail(ZAI_RC_NO_STORAGE);
  }
  auto* bag = static_cast<zaiBAG*>(std::memset(mem, 0, sizeof(zaiBAG)));
  if (zaiVectorCreate(kInitialItems, sizeof(zaiPROPERTY), &bag->items) != kVectorOk) {
    releaseRecord(bag);
    return codes.fail(ZAI_RC_NO_STORAGE);
  }
  std::memcpy(bag->eyeCatcher, "ZABG", 4);
  bag->systemBag = (options & ZAI_OPT_SYSTEM_BAG) ? 1 : 0;
  if (options & ZAI_OPT_ADMIN_BAG) {
    bag->adminBag = bag->reorder = bag->listForm = 1;
  } else if (options & ZAI_OPT_GROUP_BAG) {
    bag->groupBag = bag->reorder = bag->listForm = 1;
  } else {
    bag->commandBag = (options & ZAI_OPT_COMMAND_BAG) ? 1 : 0;
    bag->listForm = (options & ZAI_OPT_LIST_FORM) ? 1 : 0;
    bag->reorder = (options & ZAI_OPT_REORDER) ? 1 : 0;
  }
  bag->checkSelectors = ((options & ZAI_OPT_ADMIN_BAG) ||
                         ((options & ZAI_OPT_CHECK_SELECTORS) && !(options & ZAI_OPT_GROUP_BAG)))
                            ? 1
                            : 0;
  bag->serial = gNextSerial.fetch_add(1, std::memory_order_relaxed);
  zaiAddDefaultSystemItems(bag, codes);
  if (!codes.ok()) {
    discardBag(bag);
    return;
  }
  *out = bag;
  traceParms(fn::kCreateBag, kParmKindEntry, "pBag:%p", static_cast<void*>(bag));
}

void zaiAddDefaultSystemItems(zaiBAG* bag, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kAddDefaultSystemItems, &codes.rc);
  bool command = bag->adminBag || bag->commandBag;
  const int32_t items[][2] = {
      {ZAI_SEL_BAG_OPTIONS, optionsItem(bag)},
      {ZAI_SEL_CCSID, 0},
      {ZAI_SEL_TYPE, command ? 1 : 8},
      {ZAI_SEL_VERSION, 1},
      {ZAI_SEL_COMMAND, 0},
      {ZAI_SEL_MSG_SEQ_NUMBER, 1},
      {ZAI_SEL_CONTROL, 1},
      {ZAI_SEL_COMP_CODE, 0},
      {ZAI_SEL_REASON, 0},
  };
  int32_t n = bag->groupBag ? 2 : 9;
  if (addSystemItemsDirectly(bag, items, n, codes)) return;
  for (int32_t i = 0; i < n && codes.ok(); i++) zaiAddInteger(bag, items[i][0], items[i][1], codes);
}

// The bag leaves the handle table before anything is freed: lookups of the first slots take no
// lock, so a slot must never name freed memory, nor a new bag at the same address lose its slot.
void zaiDeleteBag(zaiBAG** pBag, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kDeleteBag, &codes.rc);
  zaiBAG* bag = *pBag;
  traceParms(fn::kDeleteBag, kParmKindEntry, "*ppBag:%p", static_cast<void*>(bag));
  // When the table keeps a stale slot, that slot must go on resolving to no bag: the record
  // block stays, marked deleted.
  teardownBag(bag, unregisterBag(bag) != 0);
  *pBag = nullptr;
}

void zaiFreeItem(zaiBAG* bag, int32_t slot, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kFreeItem, &codes.rc);
  traceParms(fn::kFreeItem, kParmKindEntry, "pBag:%p, vectorIdx:%d", static_cast<void*>(bag), slot);
  if (slot < 0 || slot >= itemCount(bag)) return codes.fail(ZAI_RC_INDEX_NOT_PRESENT);
  // Only what the free needs is kept of the item: its slot is reused at once.
  const zaiPROPERTY& at = *itemAt(bag, slot);
  const int32_t itemType = at.itemType;
  const zaiVALUE value = at.value;
  removeSlot(bag, slot, at.selector);
  if (ownsBytes(itemType)) {
    if (value.bytes.length > 0) freeBytes(value);
  } else if (itemType == ZAI_ITEM_BAG) {
    deleteNested({value.bag.handle, value.bag.serial});
  }
}

}  // namespace zai
