// The add, inquire and set logic shared by every item type, written once.
//
// An item type is described by a traits type T:
//   kType                  the item type
//   kAdd, kSet, kInquire   trace identifiers of its internal functions
//   In, Out                what add and set take (with the operator of a filter), and where
//                          inquire puts the value (and the operator, when wanted)
//   kBagCcsid              set stores the bag's character set (strings), read first
//   make(value, in)        fills a new item's value area; false when memory is lacking
//   kMakeCannotFail        make never fails: a quiet add writes all its records in one run
//   makeStored(bag, value, in)  make, with the bytes (if any) in the byte store of bag
//   replace(value, in)     changes an item in place; false (item unchanged) when memory is lacking
//   discard(value)         frees what make obtained, for an item that was not added
//   copyOut(value, out, codes)
//   bufferLength(out)      for the parameter line of buffered inquires (-1: none)
#ifndef ZAI_BAG_ITEM_OPS_H
#define ZAI_BAG_ITEM_OPS_H

#include <cstdint>

#include "bag/add_runs.h"
#include "bag/bag.h"
#include "bag/integers.h"
#include "bag/item_store.h"
#include "bag/removal.h"
#include "bag/selectors.h"
#include "frame/caller_memory.h"
#include "frame/codes.h"
#include "frame/records.h"

namespace zai {

// The rest of an add with trace off after its one look at the bag (lookForAdd), writing the
// records of the lookup and the vector add it stands for.
template <typename T>
void addLooked(zaiBAG* bag, int32_t selector, const typename T::In& in, const AddLook& look,
               xihTHREADBLOCK* tb, Codes& codes) {
  const int32_t firstType = look.firstType;
  if (firstType != 0) {
    replayRecords<kLookFound>(tb);
  } else {
    replayRecords<kLookAbsent>(tb);
  }
  if (firstType != 0 && firstType != T::kType) {
    if (!look.noMemory) abandonLook(bag, selector);
    return codes.fail(ZAI_RC_INCONSISTENT_TYPE);
  }
  if (look.noMemory) return codes.fail(ZAI_RC_NO_STORAGE);
  zaiPROPERTY item{{'Z', 'A', 'P', 'R'}, selector, T::kType, {}};
  if (!T::make(item.value, in)) {
    abandonLook(bag, selector);
    return codes.fail(ZAI_RC_NO_STORAGE);
  }
  if (int32_t reason = appendLooked(bag, item, tb); reason != 0) {
    T::discard(item.value);
    codes.fail(reason);
  }
}

// The work of addItem after its entry record and parameter line; quiet is recordsQuiet(tb).
template <typename T>
void addItemBody(zaiBAG* bag, int32_t selector, const typename T::In& in, xihTHREADBLOCK* tb,
                 bool quiet, Codes& codes) {
  if (quiet) {
    if (AddLook look = lookForAdd(bag, selector); look.ready) {
      return addLooked<T>(bag, selector, in, look, tb, codes);
    }
  }
  int32_t slot = 0;
  const zaiPROPERTY* found = zaiFindSelector(bag, 0, selector, 0, &slot, codes);
  if (codes.ok() && found->itemType != T::kType) return codes.fail(ZAI_RC_INCONSISTENT_TYPE);
  if (codes.rc == ZAI_RC_SELECTOR_NOT_PRESENT) codes.clear();
  if (!codes.ok()) return;
  zaiPROPERTY item{{'Z', 'A', 'P', 'R'}, selector, T::kType, {}};
  if (!T::make(item.value, in)) return codes.fail(ZAI_RC_NO_STORAGE);
  if (int32_t reason = appendItem(bag, item); reason != 0) {
    T::discard(item.value);
    codes.fail(reason);
  }
}

// addItem for a caller that has found the thread's records quiet (recordsQuiet(tb)): its
// records are written without a parameter line to decide. In the usual case, an add that the
// one look finds possible into a vector with room, they are written in two runs.
template <typename T>
void addItemQuietly(zaiBAG* bag, int32_t selector, const typename T::In& in, xihTHREADBLOCK* tb,
                    Codes& codes) {
  codes.clear();
  const AddLook look = lookForAdd(bag, selector);
  if (look.ready && !look.noMemory && (look.firstType == 0 || look.firstType == T::kType) &&
      roomForOne(bag)) {
    using Runs = QuietAddRuns<T::kAdd>;
    zaiPROPERTY item{{'Z', 'A', 'P', 'R'}, selector, T::kType, {}};
    if constexpr (T::kMakeCannotFail) {
      // Every record of the add is known at once.
      if (look.firstType != 0) {
        replayRecords<Runs::kFoundAdded>(tb);
      } else {
        replayRecords<Runs::kAbsentAdded>(tb);
      }
      T::make(item.value, in);
      return storeLooked(bag, item);
    }
    if (look.firstType != 0) {
      replayRecords<Runs::kFound>(tb);
    } else {
      replayRecords<Runs::kAbsent>(tb);
    }
    if (!T::makeStored(bag, item.value, in)) {
      abandonLook(bag, selector);
      codes.fail(ZAI_RC_NO_STORAGE);
      return writeExitRecord(tb, T::kAdd, codes.rc);
    }
    replayRecords<Runs::kAdded>(tb);
    return storeLooked(bag, item);
  }
  writeEntryRecord(tb, T::kAdd);
  if (look.ready) {
    addLooked<T>(bag, selector, in, look, tb, codes);
  } else {
    addItemBody<T>(bag, selector, in, tb, false, codes);
  }
  writeExitRecord(tb, T::kAdd, codes.rc);
}

template <typename T>
void addItem(zaiBAG* bag, int32_t selector, const typename T::In& in, Codes& codes) {
  xihTHREADBLOCK* tb = callingThread();
  // An item whose make cannot fail is added the same way as a quiet caller adds it: its
  // records then go in one run.
  if constexpr (requires { requires T::kMakeCannotFail; }) {
    if (recordsQuiet(tb)) return addItemQuietly<T>(bag, selector, in, tb, codes);
  }
  codes.clear();
  FunctionScope scope(T::kAdd, &codes.rc, tb);
  traceParms(T::kAdd, kParmKindEntry, "pBag:%p, selector:%d", static_cast<void*>(bag), selector);
  addItemBody<T>(bag, selector, in, tb, recordsQuiet(tb), codes);
}

// inquireItem with its records quiet, for an item type whose copy out cannot fail: when the item
// of a user or system selector is there, of the type, it is copied out and the records of the
// inquiry and its lookup go in one run; returns false, having done nothing, otherwise.
template <typename T>
bool inquireFoundQuietly(const zaiBAG* bag, int32_t selector, int32_t itemIndex,
                         const typename T::Out& out, xihTHREADBLOCK* tb, Codes& codes) {
  if (isSpecialSelector(selector)) return false;
  const std::span<const int32_t> slots = slotsOf(bag, selector);
  const zaiPROPERTY* item = nullptr;
  if (itemIndex == ZAI_INDEX_ONLY) {
    if (slots.size() != 1) return false;
    item = itemAt(bag, slots.front());
    if (item->itemType != T::kType) return false;
    static constexpr RecordStep kOnly[] = {entryStep(T::kInquire),
                                           entryStep(fn::kFindSelector),
                                           entryStep(fn::kCheckUniqueSelector),
                                           exitStep(fn::kCheckUniqueSelector, 0),
                                           exitStep(fn::kFindSelector, 0),
                                           exitStep(T::kInquire, 0)};
    replayRecords<kOnly>(tb);
  } else {
    if (itemIndex < 0 || static_cast<size_t>(itemIndex) >= slots.size()) return false;
    item = itemAt(bag, slots[static_cast<size_t>(itemIndex)]);
    if (item->itemType != T::kType) return false;
    static constexpr RecordStep kNth[] = {entryStep(T::kInquire), entryStep(fn::kFindSelector),
                                          exitStep(fn::kFindSelector, 0), exitStep(T::kInquire, 0)};
    replayRecords<kNth>(tb);
  }
  codes.clear();
  T::copyOut(item->value, out, codes);
  return true;
}

template <typename T>
void inquireItem(const zaiBAG* bag, int32_t selector, int32_t itemIndex, const typename T::Out& out,
                 Codes& codes) {
  xihTHREADBLOCK* tb = callingThread();
  if constexpr (requires { requires T::kCopyOutCannotFail; }) {
    if (recordsQuiet(tb) && inquireFoundQuietly<T>(bag, selector, itemIndex, out, tb, codes)) {
      return;
    }
  }
  codes.clear();
  FunctionScope scope(T::kInquire, &codes.rc, tb);
  if (int32_t length = T::bufferLength(out); length >= 0) {
    traceParms(T::kInquire, kParmKindEntry, "pBag:%p, selector:%d, itemIndex:%d, bufferLength:%d",
               static_cast<const void*>(bag), selector, itemIndex, length);
  } else {
    traceParms(T::kInquire, kParmKindEntry, "pBag:%p, selector:%d, itemIndex:%d",
               static_cast<const void*>(bag), selector, itemIndex);
  }
  int32_t slot = 0;
  const zaiPROPERTY* item = recordsQuiet(tb)
                                ? findSelectorQuietly(bag, selector, itemIndex, &slot, tb, codes)
                                : zaiFindSelector(bag, 0, selector, itemIndex, &slot, codes);
  if (!codes.ok()) return;
  if (item->itemType != T::kType) return codes.fail(ZAI_RC_WRONG_ITEM_TYPE);
  T::copyOut(item->value, out, codes);
}

// Item index -2 replaces every occurrence, of any type, by one new item at the end of the bag;
// any other index changes one item in place.
template <typename T>
void setItem(zaiBAG* bag, int32_t selector, int32_t itemIndex, typename T::In in, Codes& codes) {
  codes.clear();
  xihTHREADBLOCK* tb = callingThread();
  FunctionScope scope(T::kSet, &codes.rc, tb);
  traceParms(T::kSet, kParmKindEntry, "pBag:%p, selector:%d, itemIndex:%d", static_cast<void*>(bag),
             selector, itemIndex);
  if constexpr (T::kBagCcsid) {
    readBagCcsid(bag, &in.ccsid, codes);
    if (!codes.ok()) return;
    if (in.ccsid == -1) return codes.fail(ZAI_RC_CCSID);
  }
  if (itemIndex == ZAI_INDEX_ALL) {
    zaiDeleteItem(bag, selector, ZAI_INDEX_ALL, false, codes);
    if (codes.ok()) addItem<T>(bag, selector, in, codes);
    return;
  }
  int32_t slot = 0;
  zaiPROPERTY* item = recordsQuiet(tb)
                          ? findSelectorQuietly(bag, selector, itemIndex, &slot, tb, codes)
                          : zaiFindSelector(bag, 0, selector, itemIndex, &slot, codes);
  if (!codes.ok()) return;
  if (item->itemType != T::kType) return codes.fail(ZAI_RC_WRONG_ITEM_TYPE);
  if (!T::replace(item->value, in)) codes.fail(ZAI_RC_NO_STORAGE);
}

// Traits of the item types that hold one fixed-size value, and for the integer filter an
// operator beside it. Slot gives the value's place in the value area (value(v)) and, when
// kHasOp, the operator's (op(v)).
template <typename Value>
struct ScalarIn {
  Value value;
  int32_t op = 0;
};
template <typename Value>
struct ScalarOut {
  Value* value;
  int32_t* op = nullptr;  // null: not wanted
};

template <int32_t Type, typename Value, typename Slot, FnId Add, FnId Set, FnId Inquire>
struct ScalarItem {
  static constexpr int32_t kType = Type;
  static constexpr FnId kAdd = Add;
  static constexpr FnId kSet = Set;
  static constexpr FnId kInquire = Inquire;
  static constexpr bool kBagCcsid = false;
  static constexpr bool kMakeCannotFail = true;
  static constexpr bool kCopyOutCannotFail = true;
  using In = ScalarIn<Value>;
  using Out = ScalarOut<Value>;
  static bool make(zaiVALUE& v, const In& in) {
    Slot::value(v) = in.value;
    if constexpr (Slot::kHasOp) Slot::op(v) = in.op;
    return true;
  }
  static bool makeStored(zaiBAG*, zaiVALUE& v, const In& in) { return make(v, in); }
  static bool replace(zaiVALUE& v, const In& in) { return make(v, in); }
  static void discard(zaiVALUE&) {}
  static void copyOut(const zaiVALUE& v, const Out& out, Codes&) {
    storeTo(out.value, Slot::value(v));
    if constexpr (Slot::kHasOp) {
      if (out.op != nullptr) storeTo(out.op, Slot::op(v));
    }
  }
  static int32_t bufferLength(const Out&) { return -1; }
};

struct IntegerSlot {
  static constexpr bool kHasOp = false;
  static int32_t& value(zaiVALUE& v) { return v.integer; }
  static int32_t value(const zaiVALUE& v) { return v.integer; }
};
struct Integer64Slot {
  static constexpr bool kHasOp = false;
  static int64_t& value(zaiVALUE& v) { return v.integer64; }
  static int64_t value(const zaiVALUE& v) { return v.integer64; }
};
struct IntegerFilterSlot {
  static constexpr bool kHasOp = true;
  static int32_t& value(zaiVALUE& v) { return v.integerFilter.value; }
  static int32_t value(const zaiVALUE& v) { return v.integerFilter.value; }
  static int32_t& op(zaiVALUE& v) { return v.integerFilter.op; }
  static int32_t op(const zaiVALUE& v) { return v.integerFilter.op; }
};

}  // namespace zai

#endif  // ZAI_BAG_ITEM_OPS_H
