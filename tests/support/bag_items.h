// The items of a bag as texts, every item type included, nested bags entered: for comparing what
// a bag holds after a message was read into it. Reads through the bag's read interface.
#ifndef ZAI_TESTS_SUPPORT_BAG_ITEMS_H
#define ZAI_TESTS_SUPPORT_BAG_ITEMS_H

#include <cstdint>
#include <string>
#include <vector>

#include "bag/bag.h"
#include "bag/bag_handles.h"
#include "bag/bag_read.h"

namespace zai::test {

inline std::string quoted(ByteView bytes) {
  static const char* digits = "0123456789abcdef";
  std::string text = "'";
  for (int32_t i = 0; i < bytes.size(); i++) {
    unsigned char b = bytes.data()[i];
    if (b >= 0x20 && b < 0x7f && b != '\\' && b != '\'') {
      text += static_cast<char>(b);
    } else {
      text += "\\x";
      text += digits[b >> 4];
      text += digits[b & 15];
    }
  }
  return text + "'";
}

std::string itemsText(const zaiBAG* bag, bool userOnly, int depth);

// "selector type value": 1, 7 the value; 2 "ccsid 'bytes'"; 3 "{items}"; 4 "'bytes'";
// 5 "op value"; 6 "op ccsid 'bytes'"; 8 "op 'bytes'".
inline std::string itemText(const zaiPROPERTY& item, int depth) {
  std::string text = std::to_string(item.selector) + " " + std::to_string(item.itemType) + " ";
  switch (item.itemType) {
    case ZAI_ITEM_INTEGER:
      return text + std::to_string(itemInteger(item));
    case ZAI_ITEM_INTEGER64:
      return text + std::to_string(itemInteger64(item));
    case ZAI_ITEM_STRING:
      return text + std::to_string(itemCcsid(item)) + " " + quoted(itemBytes(item));
    case ZAI_ITEM_BYTE_STRING:
      return text + quoted(itemBytes(item));
    case ZAI_ITEM_INTEGER_FILTER:
      return text + std::to_string(itemOperator(item)) + " " + std::to_string(itemInteger(item));
    case ZAI_ITEM_STRING_FILTER:
      return text + std::to_string(itemOperator(item)) + " " + std::to_string(itemCcsid(item)) +
             " " + quoted(itemBytes(item));
    case ZAI_ITEM_BYTE_STRING_FILTER:
      return text + std::to_string(itemOperator(item)) + " " + quoted(itemBytes(item));
    case ZAI_ITEM_BAG: {
      const zaiBAG* nested = nestedBag(item);
      if (nested == nullptr) return text + "{no bag}";
      if (depth > 200) return text + "{...}";
      return text + "{" + itemsText(nested, true, depth + 1) + "}";
    }
    default:
      return text + "?";
  }
}

// The items of a bag joined by "; " (user items only when userOnly).
inline std::string itemsText(const zaiBAG* bag, bool userOnly, int depth) {
  std::string text;
  for (int32_t slot = 0; slot < itemCount(bag); slot++) {
    const zaiPROPERTY& item = *itemAt(bag, slot);
    if (userOnly && item.selector < 0) continue;
    if (!text.empty()) text += "; ";
    text += itemText(item, depth);
  }
  return text;
}

// The user items of the bag that handle names, one text each.
inline std::vector<std::string> userItems(int32_t handle) {
  std::vector<std::string> out;
  const zaiBAG* bag = resolveBag(handle);
  if (bag == nullptr) return {"no bag"};
  for (int32_t slot = 0; slot < itemCount(bag); slot++) {
    const zaiPROPERTY& item = *itemAt(bag, slot);
    if (item.selector >= 0) out.push_back(itemText(item, 0));
  }
  return out;
}

// The system items of the bag that handle names, as "selector=value".
inline std::vector<std::string> systemItems(int32_t handle) {
  std::vector<std::string> out;
  const zaiBAG* bag = resolveBag(handle);
  if (bag == nullptr) return {"no bag"};
  for (int32_t slot = 0; slot < itemCount(bag); slot++) {
    const zaiPROPERTY& item = *itemAt(bag, slot);
    if (item.selector < 0) {
      out.push_back(std::to_string(item.selector) + "=" + std::to_string(itemInteger(item)));
    }
  }
  return out;
}

}  // namespace zai::test

#endif  // ZAI_TESTS_SUPPORT_BAG_ITEMS_H
