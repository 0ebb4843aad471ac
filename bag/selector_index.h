// The index of a bag's selectors: for each selector its item type and the slots of its
// occurrences in bag order, and the slots of the user and the system items. With it, an add, the
// unique-occurrence test and the lookup of the n-th occurrence cost the same in a bag of ten
// items as in a bag of a hundred thousand. Removing an item costs time proportional to the items
// behind it (the vector moves them too).
//
// The index's memory comes from the common services, as the bag's does; growth is made ahead of
// an append (reserve), so that the append itself cannot fail.
#ifndef ZAI_BAG_SELECTOR_INDEX_H
#define ZAI_BAG_SELECTOR_INDEX_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/xcs/xcs.h"

namespace zai {

// Allocates from the common services; throws std::bad_alloc on failure, which the index turns
// into a false result before it leaves the index.
template <typename T>
struct XcsAllocator {
  using value_type = T;
  XcsAllocator() = default;
  template <typename U>
  XcsAllocator(const XcsAllocator<U>&) {}
  T* allocate(size_t n) {
    void* p = nullptr;
    if (n > SIZE_MAX / sizeof(T) || xcsGetMemFn(0, 25, 0, n * sizeof(T), 0, &p) != 0) {
      throw std::bad_alloc();
    }
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { xcsFreeMemFn(0, 25, 0, p); }
  template <typename U>
  bool operator==(const XcsAllocator<U>&) const { return true; }
};

using SlotList = std::vector<int32_t, XcsAllocator<int32_t>>;

class SelectorIndex {
 public:
  struct Entry {
    int32_t type = 0;
    SlotList slots;  // ascending
  };

  // A new empty index from the common services' memory, or null.
  static SelectorIndex* create();
  static void destroy(SelectorIndex* index);

  const Entry* find(int32_t selector) const;
  // The ascending slots of a selector or of the class -30002 or -30003; null for a selector
  // that does not occur. Not for -30001, whose n-th item is simply slot n.
  const SlotList* slotsOf(int32_t selector) const;

  // Makes room for one more occurrence of selector. False when memory is lacking; the index
  // then holds what it held.
  bool reserve(int32_t selector);
  // Records an item appended at slot, after a successful reserve. Cannot fail.
  void append(int32_t selector, int32_t type, int32_t slot);
  // Undoes a reserve whose append did not happen.
  void release(int32_t selector);
  // The item of selector at slot was removed and the items behind it moved down one slot;
  // selectorAt(s) gives the selector of the item now at s, for s from slot to newCount - 1.
  void removed(int32_t slot, int32_t selector, int32_t newCount,
               const std::function<int32_t(int32_t)>& selectorAt);
  void clear();

 private:
  using Map = std::unordered_map<int32_t, Entry, std::hash<int32_t>, std::equal_to<int32_t>,
                                 XcsAllocator<std::pair<const int32_t, Entry>>>;
  SlotList& classList(int32_t selector) { return selector < 0 ? system_ : user_; }

  Map entries_;
  SlotList user_;
  SlotList system_;
};

}  // namespace zai

#endif  // ZAI_BAG_SELECTOR_INDEX_H
