// The bag's selector index.
#include "bag/selector_index.h"

#include <algorithm>
#include <cstring>

#include "zai.h"

namespace zai {
namespace {

// Slots in a list's first block: room for the nine system items.
constexpr int32_t kFirstBlock = 16;
// Entries renumbered at each removal beside the removed item's own; beyond, they go back to
// epoch slots.
constexpr int32_t kMaxCurrent = 8;

void freeBlock(int32_t* block) { xcsFreeMemFn(0, 25, 0, block); }

}  // namespace

SlotList::~SlotList() {
  if (onHeap()) freeBlock(heap_);
}

int32_t* SlotList::lowerBound(int32_t slot) { return std::lower_bound(data(), last(), slot); }

bool SlotList::reserveOne() {
  if (size_ < capacity_) return true;
  if (capacity_ > INT32_MAX / 2) return false;
  int32_t capacity = std::max(capacity_ * 2, kFirstBlock);
  void* block = nullptr;
  if (xcsGetMemFn(0, 25, 0, sizeof(int32_t) * static_cast<size_t>(capacity), 0, &block) != 0) {
    return false;
  }
  std::copy(data(), last(), static_cast<int32_t*>(block));
  if (onHeap()) freeBlock(heap_);
  heap_ = static_cast<int32_t*>(block);
  capacity_ = capacity;
  return true;
}

void SlotList::erase(int32_t slot) {
  int32_t* it = lowerBound(slot);
  if (it != last() && *it == slot) {
    std::copy(it + 1, last(), it);
    size_--;
  }
}

namespace {

// One less for each slot of [from, to); written so that the compiler makes it a vector loop.
__attribute__((optimize("tree-vectorize"))) void decrement(int32_t* from, int32_t* to) {
  auto n = static_cast<size_t>(to - from);
  for (size_t i = 0; i < n; ++i) from[i] -= 1;
}

}  // namespace

void SlotList::eraseAndShift(int32_t slot) {
  int32_t* p = lowerBound(slot);
  int32_t* end = last();
  if (p == end || *p != slot) return shiftAfter(slot);
  std::memmove(p, p + 1, sizeof(int32_t) * static_cast<size_t>(end - p - 1));
  decrement(p, end - 1);
  size_--;
}

void SlotList::shiftAfter(int32_t slot) {
  int32_t* end = last();
  decrement(std::upper_bound(data(), end, slot), end);
}

SelectorIndex* SelectorIndex::create() {
  void* mem = nullptr;
  if (xcsGetMemFn(0, 25, 0, sizeof(SelectorIndex), 0, &mem) != 0) return nullptr;
  return new (mem) SelectorIndex();
}

void SelectorIndex::destroy(SelectorIndex* index) {
  if (index == nullptr) return;
  index->~SelectorIndex();
  xcsFreeMemFn(0, 25, 0, index);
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
  return epoch - static_cast<int32_t>(std::lower_bound(removed_, removedEnd(), epoch) - removed_);
}

void SelectorIndex::linkCurrent(Entry& entry) const {
  entry.nextCurrent = current_;
  current_ = &entry;
  currentCount_++;
}

// Slots below the first removed epoch slot are the same in both numberings.
void SelectorIndex::catchUp(const Entry& entry) const {
  std::lock_guard<std::mutex> hold(lock_);
  if (entry.current.load(std::memory_order_relaxed)) return;
  auto& e = const_cast<Entry&>(entry);
  for (int32_t* p = e.slots.lowerBound(removed_[0]); p != e.slots.last(); ++p) {
    *p = slotNow(*p);
  }
  linkCurrent(e);
  e.current.store(true, std::memory_order_release);
}

void SelectorIndex::toEpoch(Entry& entry) const {
  if (removedCount_ != 0) {
    for (int32_t* p = entry.slots.lowerBound(removed_[0]); p != entry.slots.last(); ++p) {
      *p = epochSlot(*p);
    }
  }
  entry.current.store(false, std::memory_order_relaxed);
  entry.nextCurrent = nullptr;
}

void SelectorIndex::renumberAll() {
  for (auto& [selector, entry] : entries_) {
    if (!entry.current.load(std::memory_order_relaxed) && removedCount_ != 0) {
      for (int32_t* p = entry.slots.lowerBound(removed_[0]); p != entry.slots.last(); ++p) {
        *p = slotNow(*p);
      }
    }
    entry.current.store(false, std::memory_order_relaxed);
    entry.nextCurrent = nullptr;
  }
  current_ = nullptr;
  currentCount_ = 0;
  removedCount_ = 0;
}

const SelectorIndex::Entry* SelectorIndex::find(int32_t selector) const {
  auto it = entries_.find(selector);
  if (it == entries_.end()) return nullptr;
  makeCurrent(it->second);
  return &it->second;
}

const SlotList* SelectorIndex::slotsOf(int32_t selector) const {
  if (selector == ZAI_SEL_ALL_USER) return &user_;
  if (selector == ZAI_SEL_ALL_SYSTEM) return &system_;
  const Entry* entry = find(selector);
  return entry != nullptr ? &entry->slots : nullptr;
}

// A new entry has inline room for its first slot; a failed insertion leaves the map as it was.
bool SelectorIndex::reserve(int32_t selector) {
  if (!classList(selector).reserveOne()) return false;
  try {
    return entries_.try_emplace(selector).first->second.slots.reserveOne();
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// An appended item comes after every removed one: its epoch slot is slot plus their number.
void SelectorIndex::append(int32_t selector, int32_t type, int32_t slot) {
  Entry& entry = entries_.find(selector)->second;
  entry.type = type;
  bool current = entry.current.load(std::memory_order_relaxed);
  entry.slots.push(current ? slot : slot + removedCount_);
  classList(selector).push(slot);
}

void SelectorIndex::release(int32_t selector) {
  auto it = entries_.find(selector);
  if (it != entries_.end() && it->second.slots.empty()) entries_.erase(it);
}

void SelectorIndex::removed(int32_t slot, int32_t selector, int32_t,
                            const std::function<int32_t(int32_t)>&) {
  auto it = entries_.find(selector);
  Entry* own = it != entries_.end() ? &it->second : nullptr;
  const int32_t epoch = epochSlot(slot);
  // The other current entries: renumbered in one pass over their tails while there are few,
  // otherwise all back to epoch slots.
  bool overfull = currentCount_ > kMaxCurrent;
  Entry** link = &current_;
  while (Entry* entry = *link) {
    if (entry != own && overfull) {
      *link = entry->nextCurrent;
      currentCount_--;
      toEpoch(*entry);
      continue;
    }
    if (entry != own) entry->slots.shiftAfter(slot);
    link = &entry->nextCurrent;
  }
  if (own != nullptr) {
    if (own->current.load(std::memory_order_relaxed)) {
      own->slots.eraseAndShift(slot);
    } else {
      own->slots.erase(epoch);
    }
  }
  classList(selector).eraseAndShift(slot);
  (selector < 0 ? user_ : system_).shiftAfter(slot);
  int32_t* end = removed_ + removedCount_;
  int32_t* at = std::upper_bound(removed_, end, epoch);
  std::copy_backward(at, end, end + 1);
  *at = epoch;
  removedCount_++;
  if (own != nullptr && own->slots.empty()) {
    if (own->current.load(std::memory_order_relaxed)) {
      for (link = &current_; *link != own; link = &(*link)->nextCurrent) {
      }
      *link = own->nextCurrent;
      currentCount_--;
    }
    entries_.erase(it);
  }
  if (removedCount_ == kMaxRemoved) renumberAll();
}

}  // namespace zai
