// The bag's selector index.
#include "bag/selector_index.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/xcs/xcs.h"
#include "zai.h"

namespace zai {
namespace {

// Slots in a selector's first list, made at its third occurrence.
constexpr int32_t kFirstList = 4;
// Entries renumbered at each removal beside the removed item's own; beyond, they go back to
// epoch slots.
constexpr int32_t kMaxCurrent = 8;
// The table's first size. Once nine tenths of its cells are taken, it is made again with twice
// as many cells while it is small, later with a quarter of them free, which keeps the cells of a
// bag of distinct selectors at 14.5 to 17.5 bytes per item.
constexpr uint32_t kFirstCells = 64;
constexpr uint32_t kDoubledCells = 65536;

void* getMem(size_t size) {
  void* p = nullptr;
  return xcsGetMemFn(0, 25, 0, size, 0, &p) == 0 ? p : nullptr;
}
void freeMem(void* p) {
  if (p != nullptr) xcsFreeMemFn(0, 25, 0, p);
}

// One less for each slot of [from, to); written so that the compiler makes it a vector loop.
__attribute__((optimize("tree-vectorize"))) void decrement(int32_t* from, int32_t* to) {
  auto n = static_cast<size_t>(to - from);
  for (size_t i = 0; i < n; ++i) from[i] -= 1;
}

// The item at slot left the bag and every later one moved down; slots is ascending. Returns
// whether slot was among them (and is now gone: the caller shortens the list).
bool eraseAndShift(int32_t* slots, int32_t* end, int32_t slot) {
  int32_t* p = std::lower_bound(slots, end, slot);
  if (p == end || *p != slot) {
    decrement(p, end);
    return false;
  }
  std::memmove(p, p + 1, sizeof(int32_t) * static_cast<size_t>(end - p - 1));
  decrement(p, end - 1);
  return true;
}

// An item of another list at slot left the bag.
void shiftAfter(int32_t* slots, int32_t* end, int32_t slot) {
  decrement(std::upper_bound(slots, end, slot), end);
}

}  // namespace

SelectorIndex* SelectorIndex::create() {
  void* mem = getMem(sizeof(SelectorIndex));
  return mem != nullptr ? new (mem) SelectorIndex() : nullptr;
}

void SelectorIndex::destroy(SelectorIndex* index) {
  if (index == nullptr) return;
  index->~SelectorIndex();
  freeMem(index);
}

SelectorIndex::~SelectorIndex() {
  for (uint32_t i = 0; i < capacity_; i++) {
    if (kindAt(i) == kList) freeMem(listAt(i));
  }
  freeMem(cells_);
  freeMem(user_);
  freeMem(system_);
}

bool SelectorIndex::roomFor(List*& list, int32_t minimum) {
  if (list != nullptr && list->size < list->capacity) return true;
  int32_t size = list != nullptr ? list->size : 0;
  if (size > INT32_MAX / 2) return false;
  int32_t capacity = std::max(size * 2, minimum);
  auto* grown = static_cast<List*>(getMem(sizeof(List) + sizeof(int32_t) * size_t(capacity)));
  if (grown == nullptr) return false;
  grown->size = size;
  grown->capacity = capacity;
  if (list != nullptr) std::memcpy(grown->slots(), list->slots(), sizeof(int32_t) * size_t(size));
  freeMem(list);
  list = grown;
  return true;
}

// Cells move: the table is renumbered first, so that no cell is current and every slot is one
// of now.
bool SelectorIndex::grow() {
  const uint32_t live = live_;
  // Doubled while small, where its memory hardly counts and growing often would.
  uint64_t needed = uint64_t{live} + 1;
  uint64_t wanted =
      std::max<uint64_t>(kFirstCells, capacity_ < kDoubledCells ? needed * 2 : needed * 4 / 3);
  if (wanted > UINT32_MAX / 16) return false;
  auto capacity = static_cast<uint32_t>(wanted);
  size_t bytes = (sizeof(Cell) + 1) * size_t{capacity};
  void* block = getMem(bytes);
  if (block == nullptr) return false;
  std::memset(block, 0, bytes);
  auto* cells = static_cast<Cell*>(block);
  auto* control = reinterpret_cast<std::atomic<uint8_t>*>(cells + capacity);
  if (removedCount_ != 0 || currentCount_ != 0) renumberAll();
  for (uint32_t i = 0; i < capacity_; i++) {
    if (!liveAt(i)) continue;
    uint32_t j = home(cells_[i].selector, capacity);
    while (control[j].load(std::memory_order_relaxed) != kFree) {
      if (++j == capacity) j = 0;
    }
    cells[j] = cells_[i];
    control[j].store(kindAt(i), std::memory_order_relaxed);
  }
  freeMem(cells_);
  cells_ = cells;
  control_ = control;
  capacity_ = capacity;
  used_ = live;
  return true;
}

uint32_t SelectorIndex::insertCell(int32_t selector, uint32_t free) {
  if (uint64_t{used_} + 1 > uint64_t{capacity_} * 9 / 10) {
    if (!grow()) return kNoCell;
    findCell(selector, &free);
  }
  if (kindAt(free) == kFree) used_++;
  live_++;
  cells_[free].selector = selector;
  control_[free].store(kNone, std::memory_order_relaxed);
  return free;
}

// The epoch slot e of the item now at slot is slot + j, j the number of removed epoch slots
// below e: the first j with removed[j] - j > slot (removed[j] - j never decreases).
int32_t SelectorIndex::epochSlot(int32_t slot) const {
  int32_t lo = 0;
  int32_t hi = removedCount_;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (removed_[mid] - mid > slot) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return slot + lo;
}

int32_t SelectorIndex::slotNow(int32_t epoch) const {
  return epoch - static_cast<int32_t>(std::lower_bound(removed_, removed_ + removedCount_, epoch) -
                                      removed_);
}

// Slots below the first removed epoch slot are the same in both numberings.
void SelectorIndex::toNow(uint32_t i) const {
  int32_t* end = endAt(i);
  for (int32_t* p = std::lower_bound(beginAt(i), end, removed_[0]); p != end; ++p) {
    *p = slotNow(*p);
  }
}

void SelectorIndex::toEpoch(uint32_t i) {
  if (removedCount_ != 0) {
    int32_t* end = endAt(i);
    for (int32_t* p = std::lower_bound(beginAt(i), end, removed_[0]); p != end; ++p) {
      *p = epochSlot(*p);
    }
  }
  control_[i].store(kindAt(i), std::memory_order_relaxed);
}

void SelectorIndex::catchUp(uint32_t i) const {
  std::lock_guard<std::mutex> hold(lock_);
  if (currentAt(i)) return;
  toNow(i);
  if (currentCount_ < kMaxCurrentCells) currentCells_[currentCount_] = i;
  currentCount_++;
  control_[i].fetch_or(kCurrent, std::memory_order_release);
}

void SelectorIndex::renumberAll() {
  for (uint32_t i = 0; i < capacity_; i++) {
    if (!liveAt(i)) continue;
    if (removedCount_ != 0 && !currentAt(i)) toNow(i);
    control_[i].store(kindAt(i), std::memory_order_relaxed);
  }
  currentCount_ = 0;
  removedCount_ = 0;
}

// A new cell has room for its first two slots; the third brings a list.
bool SelectorIndex::reserve(int32_t selector) {
  if (!roomFor(selector < 0 ? system_ : user_, kFirstClassBlock)) return false;
  uint32_t free = kNoCell;
  uint32_t i = findCell(selector, &free);
  return reserveCell(i, selector, free);
}

bool SelectorIndex::reserveCell(uint32_t i, int32_t selector, uint32_t free) {
  if (i == kNoCell) {
    reserved_ = insertCell(selector, free);
    return reserved_ != kNoCell;
  }
  reserved_ = i;
  Kind kind = kindAt(i);
  if (kind < kTwo) return true;
  if (kind == kList) {
    List* list = listAt(i);
    if (!roomFor(list, kFirstList)) return false;
    setList(i, list);
    return true;
  }
  List* list = nullptr;
  if (!roomFor(list, kFirstList)) return false;
  list->size = 2;
  std::memcpy(list->slots(), cells_[i].two, sizeof cells_[i].two);
  setList(i, list);
  setKind(i, kList);
  return true;
}

// Empties every selector, keeping the memory. The cells of the selectors stay, empty, so that
// a refill with the same selectors (a bag read again and again) finds them rather than
// inserting them anew; but when they are far more than the items the bag held, the table is
// emptied as well, so that selectors no longer used do not pile up.
void SelectorIndex::clearCell(uint32_t i, bool keep) {
  const Kind kind = kindAt(i);
  if (kind < kNone) return;
  if (kind == kList) freeMem(listAt(i));
  if (keep) control_[i].store(kNone, std::memory_order_relaxed);
}

void SelectorIndex::clear() {
  const uint32_t items = static_cast<uint32_t>((user_ != nullptr ? user_->size : 0) +
                                               (system_ != nullptr ? system_->size : 0));
  const bool keepCells = live_ <= 2 * items + kFirstCells;
  // Held in locals: the stores of control bytes would otherwise make the members be read again.
  const uint32_t capacity = capacity_;
  std::atomic<uint8_t>* const control = control_;
  // Eight control bytes at a time: a group without a list has its live cells set to none in
  // one step (the kinds are 0 to 5 in the low three bits; live ones have bit 1 or 2 set).
  constexpr uint64_t kOnes = 0x0101010101010101u;
  uint32_t i = 0;
  for (; i + 8 <= capacity; i += 8) {
    uint64_t group;
    std::memcpy(&group, static_cast<const void*>(control + i), sizeof group);
    const uint64_t kinds = group & (kOnes * kKindBits);
    const uint64_t notList = kinds ^ (kOnes * kList);
    if (((notList - kOnes) & ~notList & (kOnes * 0x80)) == 0) {
      if (keepCells) {
        const uint64_t live = ((kinds >> 1) | (kinds >> 2)) & kOnes;
        group = (group & ~(live * 0xFF)) | (live * kNone);
        std::memcpy(static_cast<void*>(control + i), &group, sizeof group);
      }
      continue;
    }
    for (uint32_t j = i; j < i + 8; j++) clearCell(j, keepCells);
  }
  for (; i < capacity; i++) clearCell(i, keepCells);
  if (!keepCells) {
    if (capacity_ != 0) std::memset(static_cast<void*>(control_), 0, capacity_);
    used_ = 0;
    live_ = 0;
  }
  reserved_ = kNoCell;
  if (user_ != nullptr) user_->size = 0;
  if (system_ != nullptr) system_->size = 0;
  removedCount_ = 0;
  currentCount_ = 0;
}

bool SelectorIndex::appendKeptSystemItems(const int32_t* selectors, int32_t n) {
  List* list = system_;
  if (removedCount_ != 0 || list == nullptr || list->size != 0 || list->capacity < n ||
      (user_ != nullptr && user_->size != 0)) {
    return false;
  }
  for (int32_t k = 0; k < n; k++) {
    const uint32_t i = findCell(selectors[k]);
    if (i == kNoCell || kindAt(i) != kNone) {
      // Undone from the last: a selector met twice had its cell taken by its first.
      while (--k >= 0) setKind(findCell(selectors[k]), kNone);
      return false;
    }
    cells_[i].two[0] = k;
    setKind(i, kOne);
  }
  for (int32_t k = 0; k < n; k++) list->slots()[k] = k;
  list->size = n;
  return true;
}

void SelectorIndex::release(int32_t selector) {
  reserved_ = kNoCell;
  uint32_t i = findCell(selector);
  if (i != kNoCell && kindAt(i) == kNone) {
    control_[i].store(kGone, std::memory_order_relaxed);
    live_--;
  }
}

void SelectorIndex::shorten(uint32_t i) {
  Kind kind = kindAt(i);
  if (kind == kList) {
    listAt(i)->size--;
  } else {
    setKind(i, static_cast<Kind>(kind - 1));
  }
}

void SelectorIndex::dropCurrent(uint32_t at) {
  int32_t n = std::min(currentCount_, kMaxCurrentCells);
  for (int32_t i = 0; i < n; i++) {
    if (currentCells_[i] == at) {
      currentCells_[i] = currentCells_[n - 1];
      currentCount_--;
      return;
    }
  }
}

void SelectorIndex::removed(int32_t slot, int32_t selector) {
  reserved_ = kNoCell;
  const uint32_t own = findCell(selector);
  const int32_t epoch = epochSlot(slot);
  // The other current cells: renumbered in one pass over their tails while there are few,
  // otherwise all back to epoch slots.
  if (currentCount_ > kMaxCurrentCells) {
    for (uint32_t i = 0; i < capacity_; i++) {
      if (i != own && liveAt(i) && currentAt(i)) toEpoch(i);
    }
    currentCount_ = 0;
    if (own != kNoCell && currentAt(own)) currentCells_[currentCount_++] = own;
  } else {
    bool overfull = currentCount_ > kMaxCurrent;
    for (int32_t n = 0; n < currentCount_;) {
      uint32_t i = currentCells_[n];
      if (i != own && overfull) {
        toEpoch(i);
        currentCells_[n] = currentCells_[--currentCount_];
        continue;
      }
      if (i != own) shiftAfter(beginAt(i), endAt(i), slot);
      n++;
    }
  }
  if (own != kNoCell) {
    if (currentAt(own)) {
      if (eraseAndShift(beginAt(own), endAt(own), slot)) shorten(own);
    } else {
      int32_t* end = endAt(own);
      int32_t* p = std::lower_bound(beginAt(own), end, epoch);
      if (p != end && *p == epoch) {
        std::memmove(p, p + 1, sizeof(int32_t) * static_cast<size_t>(end - p - 1));
        shorten(own);
      }
    }
  }
  List* mine = selector < 0 ? system_ : user_;
  List* other = selector < 0 ? user_ : system_;
  if (mine != nullptr && eraseAndShift(mine->slots(), mine->end(), slot)) mine->size--;
  if (other != nullptr) shiftAfter(other->slots(), other->end(), slot);
  int32_t* end = removed_ + removedCount_;
  int32_t* at = std::upper_bound(removed_, end, epoch);
  std::copy_backward(at, end, end + 1);
  *at = epoch;
  removedCount_++;
  if (own != kNoCell && sizeAt(own) == 0) {
    if (currentAt(own)) dropCurrent(own);
    if (kindAt(own) == kList) freeMem(listAt(own));
    control_[own].store(kGone, std::memory_order_relaxed);
    live_--;
  }
  if (removedCount_ == kMaxRemoved) renumberAll();
}

}  // namespace zai
