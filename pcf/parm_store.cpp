// The structures of single items other than integers and strings, whose store functions are
// inline.
#include "pcf/parm_store.h"

namespace zai {

// Stores one non-group item as a complete structure at p, choosing the layout by item type. Each
// case writes the common fields, then the type's own fields, then any data with zero padding.
// Nothing here checks size: zaiWriteSinglePCFParm first computes it and tests that it fits the
// buffer.
bool storeSingle(const zaiPROPERTY& item, unsigned char* p, int64_t size) {
  unsigned char* end = p + size;
  switch (item.itemType) {
    case ZAI_ITEM_INTEGER:
      storeInteger(item, p, size);
      return true;
    case ZAI_ITEM_STRING:
      // Needs no end pointer: it zeroes the structure's last word itself, so size must already
      // include the padding.
      storeString(item, p, size);
      return true;
    case ZAI_ITEM_BYTE_STRING: {
      ByteView bytes = itemBytes(item);
      storeCommon(p, PCF_BYTE_STRING, size, item.selector);
      store32(p + PcfByteStringLayout::kStringLength, bytes.size());
      // Zeroes whatever the data leaves before end: 5 bytes in room for 8 are followed by 3 zero
      // bytes.
      storeData(p + PcfByteStringLayout::kData, bytes, end);
      return true;
    }
    case ZAI_ITEM_INTEGER_FILTER:
      storeCommon(p, PCF_INTEGER_FILTER, size, item.selector);
      store32(p + PcfIntegerFilterLayout::kOperator, itemOperator(item));
      store32(p + PcfIntegerFilterLayout::kValue, itemInteger(item));
      return true;
    case ZAI_ITEM_STRING_FILTER: {
      ByteView bytes = itemBytes(item);
      storeCommon(p, PCF_STRING_FILTER, size, item.selector);
      store32(p + PcfStringFilterLayout::kOperator, itemOperator(item));
      store32(p + PcfStringFilterLayout::kCcsid, itemCcsid(item));
      store32(p + PcfStringFilterLayout::kStringLength, bytes.size());
      storeData(p + PcfStringFilterLayout::kData, bytes, end);
      return true;
    }
    case ZAI_ITEM_BYTE_STRING_FILTER: {
      ByteView bytes = itemBytes(item);
      storeCommon(p, PCF_BYTE_STRING_FILTER, size, item.selector);
      store32(p + PcfByteStringFilterLayout::kOperator, itemOperator(item));
      store32(p + PcfByteStringFilterLayout::kStringLength, bytes.size());
      storeData(p + PcfByteStringFilterLayout::kData, bytes, end);
      return true;
    }
    case ZAI_ITEM_INTEGER64:
      storeCommon(p, PCF_INTEGER64, size, item.selector);
      // storeCommon does not reach this field, so without this store it would keep the buffer's
      // old bytes.
      store32(p + PcfInteger64Layout::kReserved, 0);
      store64(p + PcfInteger64Layout::kValue, itemInteger64(item));
      return true;
    // No byte has been stored at this point, so the caller can report the type without counting a
    // structure.
    default:
      return false;
  }
}

}  // namespace zai
