// The index of a bag's selectors: for each selector the slots of its occurrences in bag order,
// and the slots of the user and the system items. With it, an add, the unique-occurrence test
// and the lookup of the n-th occurrence cost the same in a bag of ten items as in a bag of a
// hundred thousand.
//
// The selectors sit in one flat table of 13-byte cells (open addressing). A selector that occurs
// once or twice keeps its slots in its cell; only one that occurs more often has a list of its
// own. So a bag of distinct selectors costs its index one cell per item, and no allocation per
// selector.
//
// Removing an item renumbers only what is looked at. The lists of the user and the system items,
// of the removed item's selector and of the few selectors looked up since the last removal are
// renumbered at once, in one pass over their slots behind the gap; every other selector keeps its
// slots as they were at the last renumbering of all ("epoch slots") and is brought up to date
// when it is next looked up, from the sorted list of the epoch slots removed since. So a removal
// costs a small fraction of the vector's own shifting, also in a loop removing every occurrence.
// The index renumbers everything once 64 slots were removed since it last did, and before the
// table grows.
//
// Lookups on one bag from several threads at once stay safe: bringing a selector up to date
// happens under the index's own lock. Changes of a bag are not to overlap anything else on it.
//
// The index's memory comes from the common services, as the bag's does; growth is made ahead of
// an append (reserve), so that the append itself cannot fail.
#ifndef ZAI_BAG_SELECTOR_INDEX_H
#define ZAI_BAG_SELECTOR_INDEX_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <span>

#include "zai.h"

namespace zai {

class SelectorIndex {
 public:
  // A new empty index from the common services' memory, or null.
  static SelectorIndex* create();
  static void destroy(SelectorIndex* index);

  // The ascending slots of a selector or of the class -30002 or -30003; empty for a selector
  // that does not occur. Not for -30001, whose n-th item is simply slot n. Valid until the bag
  // next changes.
  std::span<const int32_t> slotsOf(int32_t selector) const {
    if (selector == ZAI_SEL_ALL_USER || selector == ZAI_SEL_ALL_SYSTEM) {
      List* list = selector == ZAI_SEL_ALL_USER ? user_ : system_;
      if (list == nullptr) return {};
      return {list->slots(), static_cast<size_t>(list->size)};
    }
    uint32_t i = findCell(selector);
    if (i == kNoCell) return {};
    if (removedCount_ != 0 && !currentAt(i)) catchUp(i);
    return {beginAt(i), static_cast<size_t>(sizeAt(i))};
  }

  // Makes room for one more occurrence of selector. False when memory is lacking; the index
  // then holds what it held.
  bool reserve(int32_t selector);
  // True while every selector's slots are those of now: no item was removed since the index last
  // renumbered them all.
  bool settled() const { return removedCount_ == 0; }
  // reserve with the same one look at the table giving the first slot of selector in *first
  // (-1 when it has none), whether or not the reserve succeeds. Only while settled(). The usual
  // case, a selector with a cell and room in it and in its class list, needs nothing more.
  bool reserveFirst(int32_t selector, int32_t* first) {
    uint32_t free = kNoCell;
    const uint32_t i = findCell(selector, &free);
    *first = i != kNoCell && sizeAt(i) > 0 ? *beginAt(i) : -1;
    const List* list = selector < 0 ? system_ : user_;
    if (i != kNoCell && kindAt(i) < kTwo && list != nullptr && list->size < list->capacity) {
      reserved_ = i;
      return true;
    }
    return roomFor(selector < 0 ? system_ : user_, kFirstClassBlock) &&
           reserveCell(i, selector, free);
  }
  // append after a successful reserveFirst, nothing else having changed the index since: on
  // the cell that reserveFirst found, whose slots are those of now.
  void appendReserved(int32_t selector, int32_t slot) {
    const uint32_t i = reserved_;
    reserved_ = kNoCell;
    appendAt(i, slot);
    pushOnto(selector < 0 ? system_ : user_, slot);
  }
  // Records an item appended at slot, after a successful reserve. Cannot fail.
  // An appended item comes after every removed one: its epoch slot is slot plus their number.
  void append(int32_t selector, int32_t slot) {
    uint32_t i = reserved_;
    if (i == kNoCell || !liveAt(i) || cells_[i].selector != selector) i = findCell(selector);
    reserved_ = kNoCell;
    appendAt(i, currentAt(i) ? slot : slot + removedCount_);
    pushOnto(selector < 0 ? system_ : user_, slot);
  }
  // Into an index without items whose cells for the n system selectors were kept by a clear
  // (held none since), records them appended at slots 0 to n - 1, in one step. False, with the
  // index as it was, when any of them has no such cell or the system list lacks room.
  bool appendKeptSystemItems(const int32_t* selectors, int32_t n);
  // Undoes a reserve whose append did not happen.
  void release(int32_t selector);
  // Forgets every item, keeping the memory and (unless they are far more than the items) the
  // cells of the selectors, for the refill: the bag was emptied. Cannot fail.
  void clear();
  // The item of selector at slot was removed and the items behind it moved down one slot.
  // Cannot fail.
  void removed(int32_t slot, int32_t selector);

  SelectorIndex() = default;
  SelectorIndex(const SelectorIndex&) = delete;
  SelectorIndex& operator=(const SelectorIndex&) = delete;
  ~SelectorIndex();

 private:
  // Ascending slots in one block of common-services memory, behind this header.
  struct List {
    int32_t size;
    int32_t capacity;
    int32_t* slots() { return reinterpret_cast<int32_t*>(this + 1); }
    int32_t* end() { return slots() + size; }
  };
  enum Kind : uint8_t { kFree = 0, kGone, kNone, kOne, kTwo, kList };
  // A selector's cell: its first two slots, or the address of its list. What the cell holds,
  // and whether its slots are those of now, is in its control byte.
  struct Cell {
    int32_t selector;
    int32_t two[2];
  };
  static_assert(sizeof(Cell) == 12);
  static constexpr uint8_t kKindBits = 7;
  // Set by the lookups: the slots are those of now (and the cell is among the current ones),
  // otherwise they are epoch slots.
  static constexpr uint8_t kCurrent = 0x80;

  Kind kindAt(uint32_t i) const {
    return static_cast<Kind>(control_[i].load(std::memory_order_relaxed) & kKindBits);
  }
  bool liveAt(uint32_t i) const { return kindAt(i) >= kNone; }
  bool currentAt(uint32_t i) const {
    return (control_[i].load(std::memory_order_acquire) & kCurrent) != 0;
  }
  void setKind(uint32_t i, Kind kind) {
    uint8_t c = control_[i].load(std::memory_order_relaxed);
    control_[i].store(static_cast<uint8_t>((c & kCurrent) | kind), std::memory_order_relaxed);
  }
  List* listAt(uint32_t i) const {
    List* list;
    std::memcpy(&list, cells_[i].two, sizeof list);
    return list;
  }
  void setList(uint32_t i, List* list) { std::memcpy(cells_[i].two, &list, sizeof list); }
  int32_t* beginAt(uint32_t i) const {
    return kindAt(i) == kList ? listAt(i)->slots() : cells_[i].two;
  }
  int32_t sizeAt(uint32_t i) const {
    Kind kind = kindAt(i);
    return kind == kList ? listAt(i)->size : kind - kNone;
  }
  int32_t* endAt(uint32_t i) const { return beginAt(i) + sizeAt(i); }

  static constexpr uint32_t kNoCell = UINT32_MAX;
  // Slots in a class list's first block: room for the nine system items.
  static constexpr int32_t kFirstClassBlock = 16;
  // A selector's first cell: the top bits of its product with the golden ratio, scaled to the
  // table, which spreads runs and strides of selectors evenly and keeps high bits that differ.
  static uint32_t home(int32_t selector, uint32_t capacity) {
    const uint32_t h = static_cast<uint32_t>(selector) * 0x9E3779B1U;
    return static_cast<uint32_t>((uint64_t{h} * capacity) >> 32);
  }
  // The cell of selector, or kNoCell; then *free (if given) is the cell a new one may take.
  uint32_t findCell(int32_t selector, uint32_t* free = nullptr) const {
    if (capacity_ == 0) {
      if (free != nullptr) *free = kNoCell;
      return kNoCell;
    }
    uint32_t gone = kNoCell;
    for (uint32_t i = home(selector, capacity_);;) {
      const Kind kind = kindAt(i);
      if (kind >= kNone) {
        if (cells_[i].selector == selector) return i;
      } else if (kind == kFree) {
        if (free != nullptr) *free = gone != kNoCell ? gone : i;
        return kNoCell;
      } else if (gone == kNoCell) {
        gone = i;
      }
      if (++i == capacity_) i = 0;
    }
  }
  // A cell for a selector that has none yet, at free unless the table must grow; kNoCell when
  // it cannot.
  uint32_t insertCell(int32_t selector, uint32_t free);
  bool grow();
  // reserve, on the cell findCell gave (i, or kNoCell and free).
  bool reserveCell(uint32_t i, int32_t selector, uint32_t free);
  static bool roomFor(List*& list, int32_t minimum);
  static void pushOnto(List* list, int32_t slot) { list->slots()[list->size++] = slot; }
  // One more slot (in the cell's numbering) behind the cell's last, after a reserve.
  void appendAt(uint32_t i, int32_t value) {
    const Kind kind = kindAt(i);
    if (kind == kList) {
      pushOnto(listAt(i), value);
    } else {
      cells_[i].two[kind - kNone] = value;
      setKind(i, static_cast<Kind>(kind + 1));
    }
  }
  // clear's work on cell i: its list freed, and (keep) the cell kept empty for its selector.
  void clearCell(uint32_t i, bool keep);
  // One slot fewer, after it was moved out of the cell's slots.
  void shorten(uint32_t i);

  // The epoch slot of the item now at slot, and the slot now of an epoch slot.
  int32_t epochSlot(int32_t slot) const;
  int32_t slotNow(int32_t epoch) const;
  void toNow(uint32_t i) const;
  void toEpoch(uint32_t i);
  void catchUp(uint32_t i) const;
  void dropCurrent(uint32_t i);
  // Renumbers every cell, so that epoch slots are slots now.
  void renumberAll();

  // One block: capacity_ cells, then their control bytes.
  Cell* cells_ = nullptr;
  std::atomic<uint8_t>* control_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t used_ = 0;  // cells not free: live ones and those of selectors gone
  uint32_t live_ = 0;
  uint32_t reserved_ = kNoCell;  // the cell of the last reserve, for the append after it
  List* user_ = nullptr;
  List* system_ = nullptr;
  // The epoch slots removed since the last renumbering of all, ascending. Held in the index
  // itself, so that a removal never needs memory: once it is full, everything is renumbered.
  static constexpr int32_t kMaxRemoved = 64;
  int32_t removed_[kMaxRemoved];
  int32_t removedCount_ = 0;
  mutable std::mutex lock_;  // for bringing a cell up to date during a lookup
  // The cells made current since the last removal; past kMaxCurrentCells only counted, and the
  // next removal looks for them in the whole table.
  static constexpr int32_t kMaxCurrentCells = 32;
  mutable uint32_t currentCells_[kMaxCurrentCells];
  mutable int32_t currentCount_ = 0;
};

}  // namespace zai

#endif  // ZAI_BAG_SELECTOR_INDEX_H
