// The bag's selector index.
#include "bag/selector_index.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/xcs/xcs.h"
#include "zai.h"

namespace zai {
namespace {

// Slots in a class list's first block: room for the nine system items.
constexpr int32_t kFirstClassBlock = 16;
// Slots in a selector's first list, made at its third occurrence.
constexpr int32_t kFirstList = 4;
// Entries renumbered at each removal beside the removed item's own; beyond, they go back to
// epoch slots.
constexpr int32_t kMaxCurrent = 8;
// The table's first size. Once nine tenths of its cells are taken, it is made again with a
// quarter of them free, which keeps the cells of a bag of distinct selectors at 18 to 22 bytes
// per item.
constexpr uint32_t kFirstCells = 64;

void* getMem(size_t size) {
  void* p = nullptr;
  return xcsGetMemFn(0, 25, 0, size, 0, &p) == 0 ? p : nullptr;
}
void freeMem(void* p) {
  if (p != nullptr) xcsFreeMemFn(0, 25, 0, p);
}

// Spreads selectors over the table whatever their pattern (runs, strides, high bits only).
uint32_t spread(int32_t selector) {
  auto h = static_cast<uint32_t>(selector);
  h ^= h >> 16;
  h *= 0x85ebca6bU;
  h ^= h >> 13;
  h *= 0xc2b2ae35U;
  h ^= h >> 16;
  return h;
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
    if (cells_[i].kind == kList) freeMem(cells_[i].list);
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

SelectorIndex::Cell* SelectorIndex::findCell(int32_t selector) const {
  if (capacity_ == 0) return nullptr;
  auto i = static_cast<uint32_t>((uint64_t{spread(selector)} * capacity_) >> 32);
  for (;;) {
    Cell& cell = cells_[i];
    if (cell.kind == kFree) return nullptr;
    if (cell.selector == selector && cell.kind != kGone) return &cell;
    if (++i == capacity_) i = 0;
  }
}

// Cells move: the table is renumbered first, so that no cell is current and every slot is one
// of now.
bool SelectorIndex::grow() {
  uint32_t live = 0;
  for (uint32_t i = 0; i < capacity_; i++) live += cells_[i].live() ? 1 : 0;
  uint64_t wanted = std::max<uint64_t>(kFirstCells, (uint64_t{live} + 1) * 4 / 3);
  if (wanted > UINT32_MAX / 2) return false;
  auto capacity = static_cast<uint32_t>(wanted);
  auto* cells = static_cast<Cell*>(getMem(sizeof(Cell) * capacity));
  if (cells == nullptr) return false;
  std::memset(static_cast<void*>(cells), 0, sizeof(Cell) * capacity);
  renumberAll();
  for (uint32_t i = 0; i < capacity_; i++) {
    Cell& from = cells_[i];
    if (!from.live()) continue;
    auto j = static_cast<uint32_t>((uint64_t{spread(from.selector)} * capacity) >> 32);
    while (cells[j].kind != kFree) {
      if (++j == capacity) j = 0;
    }
    Cell& to = cells[j];
    to.selector = from.selector;
    to.kind = from.kind;
    std::memcpy(to.two, from.two, sizeof to.two);
  }
  freeMem(cells_);
  cells_ = cells;
  capacity_ = capacity;
  used_ = live;
  return true;
}

bool SelectorIndex::insertCell(int32_t selector) {
  if (uint64_t{used_} + 1 > uint64_t{capacity_} * 9 / 10 && !grow()) return false;
  auto i = static_cast<uint32_t>((uint64_t{spread(selector)} * capacity_) >> 32);
  while (cells_[i].live()) {
    if (++i == capacity_) i = 0;
  }
  Cell& cell = cells_[i];
  if (cell.kind == kFree) used_++;
  cell.selector = selector;
  cell.kind = kNone;
  cell.current.store(0, std::memory_order_relaxed);
  return true;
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
  return epoch -
         static_cast<int32_t>(std::lower_bound(removed_, removed_ + removedCount_, epoch) - removed_);
}

// Slots below the first removed epoch slot are the same in both numberings.
void SelectorIndex::toNow(Cell& cell) const {
  for (int32_t* p = std::lower_bound(cell.begin(), cell.end(), removed_[0]); p != cell.end(); ++p) {
    *p = slotNow(*p);
  }
}

void SelectorIndex::toEpoch(Cell& cell) const {
  if (removedCount_ != 0) {
    for (int32_t* p = std::lower_bound(cell.begin(), cell.end(), removed_[0]); p != cell.end();
         ++p) {
      *p = epochSlot(*p);
    }
  }
  cell.current.store(0, std::memory_order_relaxed);
}

void SelectorIndex::catchUp(Cell& cell) const {
  std::lock_guard<std::mutex> hold(lock_);
  if (cell.current.load(std::memory_order_relaxed) != 0) return;
  toNow(cell);
  if (currentCount_ < kMaxCurrentCells) currentCells_[currentCount_] = uint32_t(&cell - cells_);
  currentCount_++;
  cell.current.store(1, std::memory_order_release);
}

void SelectorIndex::renumberAll() {
  for (uint32_t i = 0; i < capacity_; i++) {
    Cell& cell = cells_[i];
    if (!cell.live()) continue;
    if (removedCount_ != 0 && cell.current.load(std::memory_order_relaxed) == 0) toNow(cell);
    cell.current.store(0, std::memory_order_relaxed);
  }
  currentCount_ = 0;
  removedCount_ = 0;
}

std::span<const int32_t> SelectorIndex::slotsOf(int32_t selector) const {
  if (selector == ZAI_SEL_ALL_USER || selector == ZAI_SEL_ALL_SYSTEM) {
    List* list = selector == ZAI_SEL_ALL_USER ? user_ : system_;
    if (list == nullptr) return {};
    return {list->slots(), static_cast<size_t>(list->size)};
  }
  Cell* cell = findCell(selector);
  if (cell == nullptr) return {};
  if (removedCount_ != 0 && cell->current.load(std::memory_order_acquire) == 0) catchUp(*cell);
  return {cell->begin(), static_cast<size_t>(cell->size())};
}

// A new cell has room for its first two slots; the third brings a list.
bool SelectorIndex::reserve(int32_t selector) {
  if (!roomFor(selector < 0 ? system_ : user_, kFirstClassBlock)) return false;
  Cell* cell = findCell(selector);
  if (cell == nullptr) return insertCell(selector);
  if (cell->kind < kTwo) return true;
  if (cell->kind == kList) return roomFor(cell->list, kFirstList);
  List* list = nullptr;
  if (!roomFor(list, kFirstList)) return false;
  list->size = 2;
  std::memcpy(list->slots(), cell->two, sizeof cell->two);
  cell->list = list;
  cell->kind = kList;
  return true;
}

// An appended item comes after every removed one: its epoch slot is slot plus their number.
void SelectorIndex::append(int32_t selector, int32_t slot) {
  Cell& cell = *findCell(selector);
  int32_t value = cell.current.load(std::memory_order_relaxed) != 0 ? slot : slot + removedCount_;
  if (cell.kind == kList) {
    pushOnto(cell.list, value);
  } else {
    cell.two[cell.kind - kNone] = value;
    cell.kind = static_cast<Kind>(cell.kind + 1);
  }
  pushOnto(selector < 0 ? system_ : user_, slot);
}

void SelectorIndex::release(int32_t selector) {
  Cell* cell = findCell(selector);
  if (cell != nullptr && cell->kind == kNone) cell->kind = kGone;
}

void SelectorIndex::shorten(Cell& cell) {
  if (cell.kind == kList) {
    cell.list->size--;
  } else {
    cell.kind = static_cast<Kind>(cell.kind - 1);
  }
}

void SelectorIndex::dropCurrent(const Cell* cell) {
  auto at = uint32_t(cell - cells_);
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
  Cell* own = findCell(selector);
  const int32_t epoch = epochSlot(slot);
  // The other current cells: renumbered in one pass over their tails while there are few,
  // otherwise all back to epoch slots.
  if (currentCount_ > kMaxCurrentCells) {
    for (uint32_t i = 0; i < capacity_; i++) {
      Cell& cell = cells_[i];
      if (&cell != own && cell.live() && cell.current.load(std::memory_order_relaxed) != 0) {
        toEpoch(cell);
      }
    }
    currentCount_ = 0;
    if (own != nullptr && own->current.load(std::memory_order_relaxed) != 0) {
      currentCells_[currentCount_++] = uint32_t(own - cells_);
    }
  } else {
    bool overfull = currentCount_ > kMaxCurrent;
    for (int32_t i = 0; i < currentCount_;) {
      Cell& cell = cells_[currentCells_[i]];
      if (&cell != own && overfull) {
        toEpoch(cell);
        currentCells_[i] = currentCells_[--currentCount_];
        continue;
      }
      if (&cell != own) shiftAfter(cell.begin(), cell.end(), slot);
      i++;
    }
  }
  if (own != nullptr) {
    if (own->current.load(std::memory_order_relaxed) != 0) {
      if (eraseAndShift(own->begin(), own->end(), slot)) shorten(*own);
    } else {
      int32_t* p = std::lower_bound(own->begin(), own->end(), epoch);
      if (p != own->end() && *p == epoch) {
        std::memmove(p, p + 1, sizeof(int32_t) * static_cast<size_t>(own->end() - p - 1));
        shorten(*own);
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
  if (own != nullptr && own->size() == 0) {
    if (own->current.load(std::memory_order_relaxed) != 0) dropCurrent(own);
    if (own->kind == kList) freeMem(own->list);
    own->kind = kGone;
  }
  if (removedCount_ == kMaxRemoved) renumberAll();
}

}  // namespace zai
