// The selector lists of a small bag.
#include "bag/small_index.h"

#include <algorithm>

#include "zai.h"

namespace zai {
namespace {

// Removes value from the ascending [first, first + n) and counts down every later value.
void eraseAndShift(int32_t* first, int32_t n, int32_t value) {
  int32_t* last = first + n;
  int32_t* at = std::lower_bound(first, last, value);
  std::copy(at + 1, last, at);
  for (int32_t* p = at; p < last - 1; ++p) --*p;
}

}  // namespace

std::span<const int32_t> SmallIndex::slotsOf(int32_t selector) const {
  if (selector == ZAI_SEL_ALL_USER) return {classSlots, static_cast<size_t>(users)};
  if (selector == ZAI_SEL_ALL_SYSTEM) {
    auto systems = count - users;
    return {classSlots + kSmallIndexItems - systems, static_cast<size_t>(systems)};
  }
  const int32_t* end = selectors + count;
  const int32_t* lo = std::lower_bound(selectors, end, selector);
  const int32_t* hi = std::upper_bound(lo, end, selector);
  return {slots + (lo - selectors), static_cast<size_t>(hi - lo)};
}

void SmallIndex::append(int32_t selector, int32_t slot) {
  // The new slot is the largest, so it goes behind every occurrence of its selector.
  auto at = static_cast<int32_t>(std::upper_bound(selectors, selectors + count, selector) -
                                 selectors);
  std::copy_backward(selectors + at, selectors + count, selectors + count + 1);
  std::copy_backward(slots + at, slots + count, slots + count + 1);
  selectors[at] = selector;
  slots[at] = slot;
  if (selector >= 0) {
    classSlots[users++] = slot;
  } else {
    int32_t* systems = classSlots + kSmallIndexItems - (count - users);
    std::copy(systems, classSlots + kSmallIndexItems, systems - 1);
    classSlots[kSmallIndexItems - 1] = slot;
  }
  count++;
}

void SmallIndex::removed(int32_t slot, int32_t selector) {
  int32_t* end = selectors + count;
  int32_t* lo = std::lower_bound(selectors, end, selector);
  int32_t* hi = std::upper_bound(lo, end, selector);
  auto at = static_cast<int32_t>(
      std::lower_bound(slots + (lo - selectors), slots + (hi - selectors), slot) - slots);
  std::copy(selectors + at + 1, selectors + count, selectors + at);
  std::copy(slots + at + 1, slots + count, slots + at);
  for (int32_t i = 0; i < count - 1; i++) {
    if (slots[i] > slot) slots[i]--;
  }
  int32_t systems = count - users;
  if (selector >= 0) {
    eraseAndShift(classSlots, users, slot);
    users--;
    for (int32_t* p = classSlots + kSmallIndexItems - systems; p < classSlots + kSmallIndexItems;
         ++p) {
      if (*p > slot) --*p;
    }
  } else {
    int32_t* first = classSlots + kSmallIndexItems - systems;
    eraseAndShift(first, systems, slot);
    // The system list keeps its top end: move it up over the freed place.
    std::copy_backward(first, first + systems - 1, classSlots + kSmallIndexItems);
    for (int32_t i = 0; i < users; i++) {
      if (classSlots[i] > slot) classSlots[i]--;
    }
  }
  count--;
}

}  // namespace zai
