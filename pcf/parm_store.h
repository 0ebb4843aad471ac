// The bytes of each parameter structure, stored at a place the caller has checked to hold them:
// the store functions that every route through the writer uses. They change nothing but the bytes
// they are given.
#ifndef ZAI_PCF_PARM_STORE_H
#define ZAI_PCF_PARM_STORE_H

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "bag/bag.h"
#include "bag/bag_read.h"
#include "frame/byte_view.h"
#include "pcf/format.h"

namespace zai {

// The three fields every parameter structure starts with, stored at p.
inline void storeCommon(unsigned char* p, int32_t type, int64_t length, int32_t selector) {
  store32(p + PcfCommonLayout::kType, type);
  store32(p + PcfCommonLayout::kLength, static_cast<int32_t>(length));
  store32(p + PcfCommonLayout::kSelector, selector);
}

// n bytes of data at p, then zero bytes up to the end of the structure at end.
inline void storeData(unsigned char* p, const ByteView& bytes, unsigned char* end) {
  const auto n = static_cast<size_t>(bytes.size());
  if (n > 0) std::memcpy(p, bytes.data(), n);
  if (p + n < end) std::memset(p + n, 0, static_cast<size_t>(end - (p + n)));
}

// n bytes (more than 0) from src to p: 16 to 64 bytes, the length of most names, in line by two
// or four moves of 16 bytes from both ends, which may overlap; others by the C library.
inline void copyBytes(unsigned char* p, const unsigned char* src, size_t n) {
  if (n < 16 || n > 64) {
    std::memcpy(p, src, n);
    return;
  }
  std::memcpy(p, src, 16);
  std::memcpy(p + n - 16, src + n - 16, 16);
  if (n > 32) {
    std::memcpy(p + 16, src + 16, 16);
    std::memcpy(p + n - 32, src + n - 32, 16);
  }
}

// The structures of an integer and of a string item, size bytes, stored whole at p.
inline void storeInteger(const zaiPROPERTY& item, unsigned char* p, int64_t size) {
  storeCommon(p, PCF_INTEGER, size, item.selector);
  store32(p + PcfIntegerLayout::kValue, itemInteger(item));
}
// (size is the string's structure length, pcfStringLength of its bytes.)
inline void storeString(const zaiPROPERTY& item, unsigned char* p, int64_t size) {
  const ByteView bytes = itemBytes(item);
  // The last word first: it holds the pad, which the bytes then leave as zero bytes. Without
  // bytes it is the length field, stored next.
  store32(p + size - 4, 0);
  storeCommon(p, PCF_STRING, size, item.selector);
  store32(p + PcfStringLayout::kCcsid, itemCcsid(item));
  store32(p + PcfStringLayout::kStringLength, bytes.size());
  if (bytes.size() > 0) {
    copyBytes(p + PcfStringLayout::kData, bytes.data(), static_cast<size_t>(bytes.size()));
  }
}
// The structure of an item that is not a nested bag, size bytes, stored whole at p; false for an
// impossible type.
bool storeSingle(const zaiPROPERTY& item, unsigned char* p, int64_t size);

// The structure type and fixed length of the list of an item type; a length of -1 for a type
// that no list carries.
struct PcfListShape {
  int32_t type;
  int64_t fixed;
  int32_t countOffset;
};
constexpr PcfListShape listShapeOf(int32_t itemType) {
  switch (itemType) {
    case ZAI_ITEM_INTEGER:
      return {PCF_INTEGER_LIST, PcfIntegerListLayout::kFixed, PcfIntegerListLayout::kCount};
    case ZAI_ITEM_STRING:
      return {PCF_STRING_LIST, PcfStringListLayout::kFixed, PcfStringListLayout::kCount};
    case ZAI_ITEM_INTEGER64:
      return {PCF_INTEGER64_LIST, PcfInteger64ListLayout::kFixed, PcfInteger64ListLayout::kCount};
    default:
      return {0, -1, 0};
  }
}

// The fixed part of a list of first's type under selector, stored at p with a count of 0; a
// string list also gets first's character set and the element length.
inline void storeListHeader(unsigned char* p, const PcfListShape& shape, int32_t selector,
                            const zaiPROPERTY& first, int32_t elementLength) {
  storeCommon(p, shape.type, shape.fixed, selector);
  store32(p + shape.countOffset, 0);
  if (shape.type == PCF_STRING_LIST) {
    store32(p + PcfStringListLayout::kCcsid, itemCcsid(first));
    store32(p + PcfStringListLayout::kElementLength, elementLength);
  }
}

// One element of item, size bytes, stored at p and counted in the list at list: a string's
// bytes, no more than size, are followed by zero bytes up to size.
inline void storeListValue(unsigned char* list, const PcfListShape& shape, unsigned char* p,
                           const zaiPROPERTY& item, int64_t size) {
  switch (item.itemType) {
    case ZAI_ITEM_INTEGER:
      store32(p, itemInteger(item));
      break;
    case ZAI_ITEM_INTEGER64:
      store64(p, itemInteger64(item));
      break;
    default: {
      const ByteView bytes = itemBytes(item);
      const auto n = std::min(static_cast<size_t>(bytes.size()), static_cast<size_t>(size));
      if (n > 0) std::memcpy(p, bytes.data(), n);
      std::memset(p + n, 0, static_cast<size_t>(size) - n);
    }
  }
  store32(list + PcfCommonLayout::kLength,
          load32(list + PcfCommonLayout::kLength) + static_cast<int32_t>(size));
  store32(list + shape.countOffset, load32(list + shape.countOffset) + 1);
}

// The structure length of an item that is not a nested bag, written singly; -1 for a nested
// bag or an impossible type.
inline int64_t plainLength(const zaiPROPERTY& item) {
  const int64_t n = ownsBytes(item.itemType) ? itemLength(item) : 0;
  switch (item.itemType) {
    case ZAI_ITEM_INTEGER: return pcfIntegerLength();
    case ZAI_ITEM_STRING: return pcfStringLength(n);
    case ZAI_ITEM_BYTE_STRING: return pcfByteStringLength(n);
    case ZAI_ITEM_INTEGER_FILTER: return pcfIntegerFilterLength();
    case ZAI_ITEM_STRING_FILTER: return pcfStringFilterLength(n);
    case ZAI_ITEM_INTEGER64: return pcfInteger64Length();
    case ZAI_ITEM_BYTE_STRING_FILTER: return pcfByteStringFilterLength(n);
    default: return -1;
  }
}

}  // namespace zai

#endif  // ZAI_PCF_PARM_STORE_H
