// The bag's selector index.
#include "bag/selector_index.h"

#include <algorithm>

#include "zai.h"

namespace zai {
namespace {

// Room for one more element, growing geometrically so that appends stay amortised O(1).
void reserveOne(SlotList& list) {
  if (list.size() == list.capacity()) list.reserve(list.empty() ? 4 : list.capacity() * 2);
}

void eraseSlot(SlotList& list, int32_t slot) {
  auto it = std::lower_bound(list.begin(), list.end(), slot);
  if (it != list.end() && *it == slot) list.erase(it);
}

}  // namespace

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

bool SelectorIndex::reserve(int32_t selector) {
  bool inserted = false;
  try {
    reserveOne(classList(selector));
    auto [it, added] = entries_.try_emplace(selector);
    inserted = added;
    reserveOne(it->second.slots);
    return true;
  } catch (const std::bad_alloc&) {
    if (inserted) release(selector);
    return false;
  }
}

void SelectorIndex::append(int32_t selector, int32_t type, int32_t slot) {
  Entry& entry = entries_.find(selector)->second;
  entry.type = type;
  entry.slots.push_back(slot);
  classList(selector).push_back(slot);
}

void SelectorIndex::release(int32_t selector) {
  auto it = entries_.find(selector);
  if (it != entries_.end() && it->second.slots.empty()) entries_.erase(it);
}

void SelectorIndex::removed(int32_t slot, int32_t selector, int32_t newCount,
                            const std::function<int32_t(int32_t)>& selectorAt) {
  auto it = entries_.find(selector);
  if (it != entries_.end()) {
    eraseSlot(it->second.slots, slot);
    if (it->second.slots.empty()) entries_.erase(it);
  }
  eraseSlot(classList(selector), slot);
  for (int32_t s = slot; s < newCount; s++) {
    SlotList& slots = entries_.find(selectorAt(s))->second.slots;
    *std::lower_bound(slots.begin(), slots.end(), s + 1) = s;
  }
  for (SlotList* list : {&user_, &system_}) {
    for (auto p = std::lower_bound(list->begin(), list->end(), slot); p != list->end(); ++p) --*p;
  }
}

void SelectorIndex::clear() {
  entries_.clear();
  user_.clear();
  system_.clear();
}

}  // namespace zai
