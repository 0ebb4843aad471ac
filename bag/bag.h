// The bag record and the item record.
//
// A bag is an ordered list of items held by value in its vector, with the flags it was created
// with, and the lists of its selectors: inside the record while the bag is small
// (bag/small_index.h), then an index of their own (bag/selector_index.h) that keeps lookups by
// selector independent of the bag's size. Bags are not locked: a bag must not be used by two threads at
// the same time.
#ifndef ZAI_BAG_BAG_H
#define ZAI_BAG_BAG_H

#include <cstdint>

#include "bag/small_index.h"
#include "bag/vector.h"
#include "zai.h"

namespace zai {

class SelectorIndex;
struct ByteBlock;

struct zaiBAG {
  char eyeCatcher[4];  // "ZABG"; "?ABG" once deleted
  int32_t systemBag;
  int32_t adminBag;
  int32_t commandBag;
  int32_t reorder;
  int32_t listForm;
  int32_t checkSelectors;
  zaiVECTOR* items;
  int32_t groupBag;
  // Private to the bag store.
  SelectorIndex* index;  // null while the bag is small: its lists are then `small`
  uint64_t serial;  // never reused in the process: tells a bag from a later one at its handle
  int32_t beenNested;  // an item of some bag has held this bag: only then can it lie in a cycle
  int32_t listsDropped;  // the selector lists are gone while most items are being freed
  ByteBlock* byteStore;  // the bytes of items a read added (bag/byte_store.h), or null
  SmallIndex small;
};

// The value area of an item, laid out by item type.
union zaiVALUE {
  int32_t integer;  // 1
  struct {
    int32_t value;
    int32_t op;
  } integerFilter;  // 5
  int64_t integer64;  // 7
  struct {
    int32_t handle;
    int32_t reserved;
    uint64_t serial;  // of the bag that handle named when the item was made
  } bag;  // 3
  struct {
    unsigned char* data;  // private copy; null when length is 0
    int32_t length;
    int32_t ccsidOrOp;    // 2, 6: character set; 8: operator
    int32_t op;           // 6: operator
    int32_t stored;       // 1: data lies in the bag's byte store; 0: it is from the C heap
  } bytes;  // 2, 4, 6, 8
};

static_assert(sizeof(zaiVALUE) == 24);

struct zaiPROPERTY {
  char eyeCatcher[4];  // "ZAPR"
  int32_t selector;
  int32_t itemType;
  zaiVALUE value;
};

inline zaiPROPERTY* itemAt(const zaiBAG* bag, int32_t slot) {
  return static_cast<zaiPROPERTY*>(vectorAt(bag->items, slot));
}
inline int32_t itemCount(const zaiBAG* bag) { return bag->items->count; }

inline bool ownsBytes(int32_t itemType) {
  return itemType == ZAI_ITEM_STRING || itemType == ZAI_ITEM_BYTE_STRING ||
         itemType == ZAI_ITEM_STRING_FILTER || itemType == ZAI_ITEM_BYTE_STRING_FILTER;
}

inline constexpr int32_t kInitialItems = 40;

}  // namespace zai

#endif  // ZAI_BAG_BAG_H
