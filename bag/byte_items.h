// Traits of the item types that own a private copy of bytes: character strings (blank-padded
// on inquire, with a character set), byte strings (zero-padded), and their filters (with an
// operator).
#ifndef ZAI_BAG_BYTE_ITEMS_H
#define ZAI_BAG_BYTE_ITEMS_H

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "bag/bag.h"
#include "bag/byte_store.h"
#include "bag/item_store.h"
#include "frame/byte_view.h"
#include "frame/caller_memory.h"
#include "frame/codes.h"
#include "frame/function_ids.h"

namespace zai {

// Gives the shared item templates, such as addItem and inquireItem, their behaviour for items that
// own bytes. Input goes through make, makeStored or replace into the item's value, and copyOut
// carries the value out to the caller's addresses. In a finished item data is null when length is
// 0 and otherwise points to the item's own copy, with stored telling whether that copy lies in the
// bag's store (1) or came from copyBytes (0).
struct BytesIn {
  ByteView bytes;
  int32_t ccsid;
  int32_t op;
};

struct BytesOut {
  int32_t bufferLength;
  void* buffer;
  int32_t* length;
  int32_t* ccsid;  // null: not wanted
  int32_t* op;     // null: not wanted
};

template <int32_t Type, unsigned char Pad, FnId Add, FnId Set, FnId Inquire>
struct BytesItem {
  static constexpr int32_t kType = Type;
  static constexpr FnId kAdd = Add;
  static constexpr FnId kSet = Set;
  static constexpr FnId kInquire = Inquire;
  static constexpr bool kHasCcsid = Type == ZAI_ITEM_STRING || Type == ZAI_ITEM_STRING_FILTER;
  static constexpr bool kHasOp = Type == ZAI_ITEM_STRING_FILTER || Type == ZAI_ITEM_BYTE_STRING_FILTER;
  static constexpr bool kBagCcsid = kHasCcsid;
  static constexpr bool kMakeCannotFail = false;
  using In = BytesIn;
  using Out = BytesOut;

  // A string filter needs both a character set and an operator, so its operator has a field of its
  // own. A byte-string filter has no character set and keeps its operator in ccsidOrOp: operator 3
  // on a type 8 item lands there, where itemOperator reads it.
  static void setAttributes(zaiVALUE& v, const In& in) {
    if constexpr (kHasCcsid) v.bytes.ccsidOrOp = in.ccsid;
    if constexpr (Type == ZAI_ITEM_STRING_FILTER) v.bytes.op = in.op;
    if constexpr (Type == ZAI_ITEM_BYTE_STRING_FILTER) v.bytes.ccsidOrOp = in.op;
  }
  static bool make(zaiVALUE& v, const In& in) {
    v.bytes.data = nullptr;
    v.bytes.length = in.bytes.size();
    v.bytes.stored = 0;
    // On false the length is already set while data is null, so the value must not be used as an
    // item.
    if (!in.bytes.empty() && (v.bytes.data = copyBytes(in.bytes)) == nullptr) return false;
    setAttributes(v, in);
    return true;
  }
  // make with the bytes in the store of bag, the bag the item is for.
  static bool makeStored(zaiBAG* bag, zaiVALUE& v, const In& in) {
    v.bytes.data = nullptr;
    v.bytes.length = in.bytes.size();
    v.bytes.stored = 1;
    // storeBytes does not take an empty view, hence the test before it.
    if (!in.bytes.empty() && (v.bytes.data = storeBytes(bag, in.bytes)) == nullptr) return false;
    setAttributes(v, in);
    return true;
  }
  static bool replace(zaiVALUE& v, const In& in) {
    int32_t length = in.bytes.size();
    if (length == v.bytes.length) {
      // The bytes stay where they are, so stored keeps its value. memmove allows the input to
      // overlap the item's own bytes.
      if (length > 0) std::memmove(v.bytes.data, in.bytes.data(), static_cast<size_t>(length));
    } else {
      unsigned char* copy = nullptr;
      // The copy is made before the old bytes are freed, so a failure leaves the item as it was,
      // and input lying inside the old bytes can still be read.
      if (length > 0 && (copy = copyBytes(in.bytes)) == nullptr) return false;
      if (v.bytes.length > 0) freeBytes(v);
      v.bytes.data = copy;
      v.bytes.length = length;
      // The new copy comes from copyBytes even if the old bytes lay in the bag's store.
      v.bytes.stored = 0;
    }
    setAttributes(v, in);
    return true;
  }
  static void discard(zaiVALUE& v) {
    if (v.bytes.length > 0) freeBytes(v);
  }
  static void copyOut(const zaiVALUE& v, const Out& out, Codes& codes) {
    int32_t stored = v.bytes.length;
    auto* buffer = static_cast<unsigned char*>(out.buffer);
    if (out.bufferLength != 0) {
      int32_t n = std::min(out.bufferLength, stored);
      if (n > 0) std::memcpy(buffer, v.bytes.data, static_cast<size_t>(n));
      if (stored < out.bufferLength) {
        std::memset(buffer + stored, Pad, static_cast<size_t>(out.bufferLength - stored));
      }
    }
    // With 5 bytes stored, a buffer of 8 gets 5 bytes and 3 pads, while a buffer of 3 gets 3 bytes
    // and this warning. A buffer length of 0 also warns, and the length output still receives 5.
    if (stored > out.bufferLength) codes.warn(ZAI_RC_STRING_TRUNCATED);
    storeTo(out.length, stored);
    if constexpr (kHasCcsid) {
      if (out.ccsid != nullptr) storeTo(out.ccsid, v.bytes.ccsidOrOp);
    }
    if constexpr (Type == ZAI_ITEM_STRING_FILTER) {
      if (out.op != nullptr) storeTo(out.op, v.bytes.op);
    }
    if constexpr (Type == ZAI_ITEM_BYTE_STRING_FILTER) {
      if (out.op != nullptr) storeTo(out.op, v.bytes.ccsidOrOp);
    }
  }
  static int32_t bufferLength(const Out& out) { return out.bufferLength; }
};

// Character strings, blank-padded.
using StringItem =
    BytesItem<ZAI_ITEM_STRING, ' ', fn::kAddString, fn::kSetString, fn::kInquireString>;

}  // namespace zai

#endif  // ZAI_BAG_BYTE_ITEMS_H
