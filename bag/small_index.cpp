// The selector lists of a small bag.
#include "bag/small_index.h"

#include <algorithm>

#include "zai.h"

namespace zai {
namespace {

// One less for each value above slot in [first, last).
void decrementAbove(int32_t* first, int32_t* last, int32_t slot) {
  for (int32_t* p = first; p < last; ++p) {
    if (*p > slot) --*p;
  }
}

}  // namespace

std::span<const int32_t> SmallIndex::classSlotsOf(int32_t selector) const {
  if (selector == ZAI_SEL_ALL_USER) return {classSlots, static_cast<size_t>(users)};
  auto systems = count - users;
  return {classSlots + kSmallIndexItems - systems, static_cast<size_t>(systems)};
}

void SmallIndex::append(int32_t selector, int32_t slot) {
  // The new slot is the largest, so it goes behind every occurrence of its selector.
  // The lists are short: moving their entries one by one costs less than a call to move them.
  int32_t at = count;
  for (; at > 0 && selectors[at - 1] > selector; at--) {
    selectors[at] = selectors[at - 1];
    slots[at] = slots[at - 1];
  }
  selectors[at] = selector;
  slots[at] = slot;
  if (selector >= 0) {
    classSlots[users++] = slot;
  } else {
    for (int32_t i = kSmallIndexItems - (count - users); i < kSmallIndexItems; i++) {
      classSlots[i - 1] = classSlots[i];
    }
    classSlots[kSmallIndexItems - 1] = slot;
  }
  count++;
}

void SmallIndex::assign(const SmallIndex& other) {
  const auto n = static_cast<size_t>(other.count);
  const auto users = static_cast<size_t>(other.users);
  const size_t systems = n - users;
  count = other.count;
  this->users = other.users;
  std::copy_n(other.selectors, n, selectors);
  std::copy_n(other.slots, n, slots);
  std::copy_n(other.classSlots, users, classSlots);
  std::copy_n(other.classSlots + kSmallIndexItems - systems, systems,
              classSlots + kSmallIndexItems - systems);
}

void SmallIndex::removed(int32_t slot, int32_t selector) {
  // The lists are short: a walk finds the entry, and entries move one by one, for less than the
  // searches and calls to move them would cost.
  int32_t pos = 0;
  while (selectors[pos] != selector || slots[pos] != slot) pos++;
  for (int32_t i = pos + 1; i < count; i++) {
    selectors[i - 1] = selectors[i];
    slots[i - 1] = slots[i];
  }
  int32_t* top = classSlots + kSmallIndexItems;
  int32_t* systems = top - (count - users);
  if (selector >= 0) {
    int32_t in = 0;
    while (classSlots[in] != slot) in++;
    for (int32_t i = in + 1; i < users; i++) classSlots[i - 1] = classSlots[i];
    users--;
  } else {
    // The system slots keep the top end: those below the removed one move up.
    int32_t* in = systems;
    while (*in != slot) in++;
    for (; in > systems; in--) *in = in[-1];
    systems++;
  }
  count--;
  // The last slot, as when a bag is freed from its end: no other slot moves.
  if (slot == count) return;
  decrementAbove(slots, slots + count, slot);
  decrementAbove(classSlots, classSlots + users, slot);
  decrementAbove(systems, top, slot);
}

}  // namespace zai
