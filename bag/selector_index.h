// The index of a bag's selectors: for each selector its item type and the slots of its
// occurrences in bag order, and the slots of the user and the system items. With it, an add, the
// unique-occurrence test and the lookup of the n-th occurrence cost the same in a bag of ten
// items as in a bag of a hundred thousand.
//
// Removing an item renumbers only what is looked at. The lists of the user and the system items,
// of the removed item's selector and of the few selectors looked up since the last removal are
// renumbered at once, in one pass over their slots behind the gap; every other selector keeps its
// slots as they were at the last renumbering of all ("epoch slots") and is brought up to date
// when it is next looked up, from the sorted list of the epoch slots removed since. So a removal
// costs a small fraction of the vector's own shifting, also in a loop removing every occurrence.
// The index renumbers everything once 64 slots were removed since it last did.
//
// Lookups on one bag from several threads at once stay safe: bringing a selector up to date
// happens under the index's own lock. Changes of a bag are not to overlap anything else on it.
//
// The index's memory comes from the common services, as the bag's does; growth is made ahead of
// an append (reserve), so that the append itself cannot fail. A selector's first two slots sit
// in its entry, so that most selectors cost one allocation: their entry.
#ifndef ZAI_BAG_SELECTOR_INDEX_H
#define ZAI_BAG_SELECTOR_INDEX_H

#include <cstddef>
#include <cstdint>
#include <atomic>
#include <functional>
#include <mutex>
#include <new>
#include <unordered_map>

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

// Ascending slots: up to two inline, more in a block from the common services.
class SlotList {
 public:
  SlotList() = default;
  SlotList(const SlotList&) = delete;
  SlotList& operator=(const SlotList&) = delete;
  ~SlotList();

  const int32_t* begin() const { return data(); }
  const int32_t* end() const { return data() + size_; }
  size_t size() const { return static_cast<size_t>(size_); }
  bool empty() const { return size_ == 0; }
  int32_t back() const { return data()[size_ - 1]; }

 private:
  friend class SelectorIndex;
  static constexpr int32_t kInline = 2;

  bool onHeap() const { return capacity_ > kInline; }
  const int32_t* data() const { return onHeap() ? heap_ : inline_; }
  int32_t* data() { return onHeap() ? heap_ : inline_; }
  int32_t* last() { return data() + size_; }
  int32_t* lowerBound(int32_t slot);
  // Room for one more slot; false, and the list unchanged, when memory is lacking.
  bool reserveOne();
  void push(int32_t slot) { data()[size_++] = slot; }
  void erase(int32_t slot);
  // The item at slot left the bag and every later one moved down: one pass over the tail.
  void eraseAndShift(int32_t slot);
  // An item of another list at slot left the bag.
  void shiftAfter(int32_t slot);

  union {
    int32_t inline_[kInline] = {};
    int32_t* heap_;
  };
  int32_t size_ = 0;
  int32_t capacity_ = kInline;
};

class SelectorIndex {
 public:
  struct Entry {
    int32_t type = 0;
    SlotList slots;  // ascending
    // Private to the index. current: the slots are those of now (and the entry is on the list
    // of current entries), otherwise they are epoch slots.
    std::atomic<bool> current{false};
    Entry* nextCurrent = nullptr;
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
  // The item of selector at slot was removed and the items behind it moved down one slot,
  // leaving newCount items. Cannot fail. (selectorAt, the selector of the item now at a slot, is
  // no longer needed: the index renumbers from its own lists.)
  void removed(int32_t slot, int32_t selector, int32_t newCount,
               const std::function<int32_t(int32_t)>& selectorAt);

 private:
  using Map = std::unordered_map<int32_t, Entry, std::hash<int32_t>, std::equal_to<int32_t>,
                                 XcsAllocator<std::pair<const int32_t, Entry>>>;
  SlotList& classList(int32_t selector) { return selector < 0 ? system_ : user_; }

  // The epoch slot of the item now at slot, and the slot now of an epoch slot.
  int32_t epochSlot(int32_t slot) const;
  int32_t slotNow(int32_t epoch) const;
  // Brings an entry's slots up to date before they are read.
  void makeCurrent(const Entry& entry) const {
    if (removedCount_ != 0 && !entry.current.load(std::memory_order_acquire)) catchUp(entry);
  }
  void catchUp(const Entry& entry) const;
  void linkCurrent(Entry& entry) const;
  // Turns a current entry's slots back into epoch slots.
  void toEpoch(Entry& entry) const;
  // Renumbers every entry, so that epoch slots are slots now.
  void renumberAll();
  const int32_t* removedEnd() const { return removed_ + removedCount_; }

  mutable Map entries_;
  SlotList user_;
  SlotList system_;
  // The epoch slots removed since the last renumbering of all, ascending. Held in the index
  // itself, so that a removal never needs memory: once it is full, everything is renumbered.
  static constexpr int32_t kMaxRemoved = 64;
  int32_t removed_[kMaxRemoved];
  int32_t removedCount_ = 0;
  mutable std::mutex lock_;  // for bringing an entry up to date during a lookup
  mutable Entry* current_ = nullptr;
  mutable int32_t currentCount_ = 0;
};

}  // namespace zai

#endif  // ZAI_BAG_SELECTOR_INDEX_H
