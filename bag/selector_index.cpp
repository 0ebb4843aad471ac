// The bag's selector index.
#include "bag/selector_index.h"

#include <algorithm>

#include "zai.h"

namespace zai {
namespace {

// Slots in a list's first block: room for the nine system items.
constexpr int32_t kFirstBlock = 16;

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

const SelectorIndex::Entry* SelectorIndex::find(int32_t selector) const {
  auto it = entries_.find(selector);
  return it != entries_.end() ? &it->second : nullptr;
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

void SelectorIndex::append(int32_t selector, int32_t type, int32_t slot) {
  Entry& entry = entries_.find(selector)->second;
  entry.type = type;
  entry.slots.push(slot);
  classList(selector).push(slot);
}

void SelectorIndex::release(int32_t selector) {
  auto it = entries_.find(selector);
  if (it != entries_.end() && it->second.slots.empty()) entries_.erase(it);
}

void SelectorIndex::removed(int32_t slot, int32_t selector, int32_t newCount,
                            const std::function<int32_t(int32_t)>& selectorAt) {
  auto it = entries_.find(selector);
  if (it != entries_.end()) {
    it->second.slots.erase(slot);
    if (it->second.slots.empty()) entries_.erase(it);
  }
  classList(selector).erase(slot);
  for (int32_t s = slot; s < newCount; s++) {
    *entries_.find(selectorAt(s))->second.slots.lowerBound(s + 1) = s;
  }
  for (SlotList* list : {&user_, &system_}) {
    for (int32_t* p = list->lowerBound(slot); p != list->last(); ++p) --*p;
  }
}

}  // namespace zai
