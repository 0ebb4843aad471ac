// The records of a quiet add, and quiet adds of integers and strings written in runs joined
// with the records their caller writes around them.
#ifndef ZAI_BAG_ADD_RUNS_H
#define ZAI_BAG_ADD_RUNS_H

#include <cstdint>

#include "bag/bag.h"
#include "bag/byte_items.h"
#include "bag/item_store.h"
#include "frame/byte_view.h"
#include "frame/codes.h"
#include "frame/function_ids.h"
#include "frame/records.h"
#include "platform/xcs/xcs.h"

namespace zai {

// The records of the lookup an add stands for, found and absent.
inline constexpr RecordStep kLookFound[] = {entryStep(fn::kFindSelector),
                                            exitStep(fn::kFindSelector, 0)};
inline constexpr RecordStep kLookAbsent[] = {
    entryStep(fn::kFindSelector), exitStep(fn::kFindSelector, ZAI_RC_SELECTOR_NOT_PRESENT)};

// The runs of a quiet add of the add function Add: its entry and lookup, found or absent; its
// vector add and exit; and both at once.
template <FnId Add>
struct QuietAddRuns {
  static constexpr RecordStep kFound[] = {entryStep(Add), kLookFound[0], kLookFound[1]};
  static constexpr RecordStep kAbsent[] = {entryStep(Add), kLookAbsent[0], kLookAbsent[1]};
  static constexpr RecordStep kAdded[] = {entryStep(fn::kVectorAdd), exitStep(fn::kVectorAdd, 0),
                                          exitStep(Add, 0)};
  static constexpr RecordStep kFoundAdded[] = {kFound[0], kFound[1], kFound[2],
                                               kAdded[0], kAdded[1], kAdded[2]};
  static constexpr RecordStep kAbsentAdded[] = {kAbsent[0], kAbsent[1], kAbsent[2],
                                                kAdded[0],  kAdded[1],  kAdded[2]};
};

// The look of an add of an item of type done at once: true when the look is ready, with memory,
// finds no item of selector (*found false) or one of type first (*found true), and the vector
// has room. Otherwise false, with the look undone.
inline bool lookForAddAtOnce(zaiBAG* bag, int32_t selector, int32_t type, bool* found) {
  const AddLook look = lookForAdd(bag, selector);
  if (!look.ready) return false;
  if (look.noMemory || (look.firstType != 0 && look.firstType != type) || !roomForOne(bag))
      [[unlikely]] {
    if (!look.noMemory) abandonLook(bag, selector);
    return false;
  }
  *found = look.firstType != 0;
  return true;
}

// zaiAddInteger with trace off (recordsQuiet(tb)), for a caller whose records Before come just
// ahead of the add's and After just behind them: when the add cannot fail (a ready look, no item
// of selector or an integer first, room in the vector), writes all of those records in one run,
// adds, and returns true. Otherwise returns false with nothing written and the bag as it was.
template <const auto& Before, const auto& After>
bool addIntegerWithin(zaiBAG* bag, int32_t selector, int32_t value, xihTHREADBLOCK* tb) {
  using Runs = QuietAddRuns<fn::kAddInteger>;
  bool found = false;
  if (!lookForAddAtOnce(bag, selector, ZAI_ITEM_INTEGER, &found)) return false;
  if (found) {
    replayRecords<JoinedRuns<Before, Runs::kFoundAdded, After>::kSteps>(tb);
  } else {
    replayRecords<JoinedRuns<Before, Runs::kAbsentAdded, After>::kSteps>(tb);
  }
  zaiPROPERTY item{{'Z', 'A', 'P', 'R'}, selector, ZAI_ITEM_INTEGER, {}};
  item.value.integer = value;
  storeLooked(bag, item);
  return true;
}

// zaiAddString with trace off (recordsQuiet(tb)), its bytes in the bag's store, for a caller
// whose records Before come just ahead of the add's and After just behind them: when the look
// finds the add possible (no item of selector or a string first, room in the vector), writes
// Before with the lookup's records in one run, and the vector add's with After in another, and
// returns true. When the bytes find no memory the add fails as zaiAddString does, with its exit
// record written: the caller writes its own exits for codes, not After. Otherwise returns false
// with nothing written and the bag as it was.
template <const auto& Before, const auto& After>
bool addStringWithin(zaiBAG* bag, int32_t selector, ByteView bytes, int32_t ccsid,
                     xihTHREADBLOCK* tb, Codes& codes) {
  using Runs = QuietAddRuns<fn::kAddString>;
  bool found = false;
  if (!lookForAddAtOnce(bag, selector, ZAI_ITEM_STRING, &found)) return false;
  if (found) {
    replayRecords<JoinedRuns<Before, Runs::kFound>::kSteps>(tb);
  } else {
    replayRecords<JoinedRuns<Before, Runs::kAbsent>::kSteps>(tb);
  }
  zaiPROPERTY item{{'Z', 'A', 'P', 'R'}, selector, ZAI_ITEM_STRING, {}};
  if (!StringItem::makeStored(bag, item.value, BytesIn{bytes, ccsid, 0})) [[unlikely]] {
    abandonLook(bag, selector);
    codes.fail(ZAI_RC_NO_STORAGE);
    writeExitRecord(tb, fn::kAddString, codes.rc);
    return true;
  }
  replayRecords<JoinedRuns<Runs::kAdded, After>::kSteps>(tb);
  storeLooked(bag, item);
  return true;
}

}  // namespace zai

#endif  // ZAI_BAG_ADD_RUNS_H
