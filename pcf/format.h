// The PCF message format as the library's writer and reader use it: the layout of zai_pcf.h
// (structure types, offsets, field access, lengths) under C++ names, and what the library adds
// to it: the system items the header mirrors, format names and message types, and the shapes
// a reader accepts.
//
// This header only describes the format; it holds no state and is safe from any thread.
#ifndef ZAI_PCF_FORMAT_H
#define ZAI_PCF_FORMAT_H

#include <cstdint>
#include <cstring>

#include "zai.h"
#include "zai_pcf.h"

namespace zai {

// The header and structure types are those of zai_pcf.h, also under this namespace.
using ::PCF_COMMAND, ::PCF_RESPONSE, ::PCF_EVENT, ::PCF_USER;
using ::PCF_INTEGER, ::PCF_STRING, ::PCF_INTEGER_LIST, ::PCF_STRING_LIST, ::PCF_BYTE_STRING,
    ::PCF_INTEGER_FILTER, ::PCF_STRING_FILTER, ::PCF_BYTE_STRING_FILTER, ::PCF_GROUP,
    ::PCF_INTEGER64, ::PCF_INTEGER64_LIST;

// ---- Field access ----------------------------------------------------------------------------

inline int32_t load32(const unsigned char* p) { return zaiPcfLoad32(p); }
inline int64_t load64(const unsigned char* p) { return zaiPcfLoad64(p); }
inline void store32(unsigned char* p, int32_t v) { zaiPcfStore32(p, v); }
inline void store64(unsigned char* p, int64_t v) { zaiPcfStore64(p, v); }

// n raised to the next multiple of 4 (n itself when it is one). 64-bit, so no length overflows.
inline constexpr int64_t up4(int64_t n) { return ZAI_PCF_UP4(n); }

inline constexpr int64_t kMaxMessageLength = ZAI_PCF_MAX_MESSAGE_LENGTH;

// ---- Header (36 bytes, always first) ---------------------------------------------------------

struct PcfHeaderLayout {
  static constexpr int32_t kType = ZAI_PCF_HEADER_TYPE;
  static constexpr int32_t kLength = ZAI_PCF_HEADER_LENGTH;
  static constexpr int32_t kVersion = ZAI_PCF_HEADER_VERSION;
  static constexpr int32_t kCommand = ZAI_PCF_HEADER_COMMAND;
  static constexpr int32_t kMsgSeqNumber = ZAI_PCF_HEADER_MSG_SEQ_NUMBER;
  static constexpr int32_t kControl = ZAI_PCF_HEADER_CONTROL;
  static constexpr int32_t kCompCode = ZAI_PCF_HEADER_COMP_CODE;
  static constexpr int32_t kReason = ZAI_PCF_HEADER_REASON;
  static constexpr int32_t kParameterCount = ZAI_PCF_HEADER_PARAMETER_COUNT;
  static constexpr int32_t kSize = ZAI_PCF_HEADER_SIZE;
};
inline constexpr int32_t kPcfHeaderLength = PcfHeaderLayout::kSize;

// The bag's system item that each header field mirrors (structure length and parameter count
// belong to the message alone).
struct PcfHeaderMirror {
  int32_t offset;
  int32_t selector;
};
inline constexpr PcfHeaderMirror kPcfHeaderMirrors[] = {
    {PcfHeaderLayout::kType, ZAI_SEL_TYPE},
    {PcfHeaderLayout::kVersion, ZAI_SEL_VERSION},
    {PcfHeaderLayout::kCommand, ZAI_SEL_COMMAND},
    {PcfHeaderLayout::kMsgSeqNumber, ZAI_SEL_MSG_SEQ_NUMBER},
    {PcfHeaderLayout::kControl, ZAI_SEL_CONTROL},
    {PcfHeaderLayout::kCompCode, ZAI_SEL_COMP_CODE},
    {PcfHeaderLayout::kReason, ZAI_SEL_REASON},
};

// ---- Header types, format names and message types -------------------------------------------

// Message format names: 8 bytes, blank-filled on the right, no terminator (the arrays below
// hold one more byte for the literal's null, which is not part of the name).
inline constexpr int32_t kPcfFormatLength = 8;
inline constexpr char kPcfFormatAdmin[] = "VXADMIN ";
inline constexpr char kPcfFormatEvent[] = "VXEVENT ";
inline constexpr char kPcfFormatPcf[] = "VXPCF   ";

// Message types that go into the message descriptor.
inline constexpr int32_t kPcfMsgTypeRequest = 1;
inline constexpr int32_t kPcfMsgTypeReply = 2;
inline constexpr int32_t kPcfMsgTypeReport = 4;
inline constexpr int32_t kPcfMsgTypeDatagram = 8;

struct PcfMessageKind {
  const char* format;  // kPcfFormatLength bytes
  int32_t msgType;
};

// Format name and message type of a message of the given header type.
constexpr PcfMessageKind pcfMessageKind(int32_t headerType) {
  switch (headerType) {
    case PCF_COMMAND: return {kPcfFormatAdmin, kPcfMsgTypeRequest};
    case PCF_RESPONSE: return {kPcfFormatAdmin, kPcfMsgTypeReply};
    case PCF_EVENT: return {kPcfFormatEvent, kPcfMsgTypeDatagram};
    case 10: return {kPcfFormatAdmin, kPcfMsgTypeDatagram};
    case 12: return {kPcfFormatAdmin, kPcfMsgTypeReport};
    default: return {kPcfFormatPcf, kPcfMsgTypeDatagram};  // PCF_USER and any other
  }
}

inline constexpr int32_t kPcfMaxGroupDepth = ZAI_PCF_MAX_GROUP_DEPTH;

// ---- Versions --------------------------------------------------------------------------------

inline constexpr int32_t kPcfVersion1 = ZAI_PCF_VERSION_1;  // integers, strings and their lists
inline constexpr int32_t kPcfVersion2 = ZAI_PCF_VERSION_2;  // byte strings
inline constexpr int32_t kPcfVersion3 = ZAI_PCF_VERSION_3;  // groups, filters, 64-bit integers
inline constexpr int32_t kPcfVersionMin = ZAI_PCF_VERSION_MIN;
inline constexpr int32_t kPcfVersionMax = ZAI_PCF_VERSION_MAX;

// ---- Parameter structures --------------------------------------------------------------------

// The three fields every parameter structure starts with.
struct PcfCommonLayout {
  static constexpr int32_t kType = ZAI_PCF_TYPE;
  static constexpr int32_t kLength = ZAI_PCF_LENGTH;
  static constexpr int32_t kSelector = ZAI_PCF_SELECTOR;
};

// Offsets of the fields after the common three; kFixed is the fixed part (no data).
struct PcfIntegerLayout : PcfCommonLayout {  // 3: one integer
  static constexpr int32_t kValue = ZAI_PCF_INTEGER_VALUE, kFixed = ZAI_PCF_INTEGER_FIXED;
};
struct PcfStringLayout : PcfCommonLayout {  // 4: one character string; data padded to 4
  static constexpr int32_t kCcsid = ZAI_PCF_STRING_CCSID, kStringLength = ZAI_PCF_STRING_LENGTH,
                           kData = ZAI_PCF_STRING_DATA, kFixed = ZAI_PCF_STRING_FIXED;
};
struct PcfIntegerListLayout : PcfCommonLayout {  // 5: k integers of one selector
  static constexpr int32_t kCount = ZAI_PCF_INTEGER_LIST_COUNT,
                           kValues = ZAI_PCF_INTEGER_LIST_VALUES,
                           kFixed = ZAI_PCF_INTEGER_LIST_FIXED,
                           kElement = ZAI_PCF_INTEGER_LIST_ELEMENT;
};
struct PcfStringListLayout : PcfCommonLayout {  // 6: k strings of one selector and CCSID
  static constexpr int32_t kCcsid = ZAI_PCF_STRING_LIST_CCSID, kCount = ZAI_PCF_STRING_LIST_COUNT,
                           kElementLength = ZAI_PCF_STRING_LIST_ELEMENT_LENGTH,
                           kData = ZAI_PCF_STRING_LIST_DATA, kFixed = ZAI_PCF_STRING_LIST_FIXED;
};
struct PcfByteStringLayout : PcfCommonLayout {  // 9: one byte string; data padded to 4
  static constexpr int32_t kStringLength = ZAI_PCF_BYTE_STRING_LENGTH,
                           kData = ZAI_PCF_BYTE_STRING_DATA, kFixed = ZAI_PCF_BYTE_STRING_FIXED;
};
struct PcfIntegerFilterLayout : PcfCommonLayout {  // 13: one integer filter
  static constexpr int32_t kOperator = ZAI_PCF_INTEGER_FILTER_OPERATOR,
                           kValue = ZAI_PCF_INTEGER_FILTER_VALUE,
                           kFixed = ZAI_PCF_INTEGER_FILTER_FIXED;
};
struct PcfStringFilterLayout : PcfCommonLayout {  // 14: one string filter; data padded to 4
  static constexpr int32_t kOperator = ZAI_PCF_STRING_FILTER_OPERATOR,
                           kCcsid = ZAI_PCF_STRING_FILTER_CCSID,
                           kStringLength = ZAI_PCF_STRING_FILTER_LENGTH,
                           kData = ZAI_PCF_STRING_FILTER_DATA, kFixed = ZAI_PCF_STRING_FILTER_FIXED;
};
struct PcfByteStringFilterLayout : PcfCommonLayout {  // 15: one byte-string filter; padded to 4
  static constexpr int32_t kOperator = ZAI_PCF_BYTE_STRING_FILTER_OPERATOR,
                           kStringLength = ZAI_PCF_BYTE_STRING_FILTER_LENGTH,
                           kData = ZAI_PCF_BYTE_STRING_FILTER_DATA,
                           kFixed = ZAI_PCF_BYTE_STRING_FILTER_FIXED;
};
struct PcfGroupLayout : PcfCommonLayout {  // 20: a nested bag; its p parameters follow it
  static constexpr int32_t kParameterCount = ZAI_PCF_GROUP_PARAMETER_COUNT,
                           kFixed = ZAI_PCF_GROUP_FIXED;
};
struct PcfInteger64Layout : PcfCommonLayout {  // 23: one 64-bit integer
  static constexpr int32_t kReserved = ZAI_PCF_INTEGER64_RESERVED,
                           kValue = ZAI_PCF_INTEGER64_VALUE, kFixed = ZAI_PCF_INTEGER64_FIXED;
};
struct PcfInteger64ListLayout : PcfCommonLayout {  // 25: k 64-bit integers of one selector
  static constexpr int32_t kCount = ZAI_PCF_INTEGER64_LIST_COUNT,
                           kValues = ZAI_PCF_INTEGER64_LIST_VALUES,
                           kFixed = ZAI_PCF_INTEGER64_LIST_FIXED,
                           kElement = ZAI_PCF_INTEGER64_LIST_ELEMENT;
};

// ---- Structure lengths as written ------------------------------------------------------------
//
// Those of zai_pcf.h, in 64 bits. A group's structure length is 16; its extent in the message is
// 16 plus the extents of its parameters.

inline constexpr int64_t pcfIntegerLength() { return PcfIntegerLayout::kFixed; }
inline int64_t pcfStringLength(int64_t n) { return zaiPcfStringLength(n); }
inline int64_t pcfIntegerListLength(int64_t k) { return zaiPcfIntegerListLength(k); }
inline int64_t pcfStringListLength(int64_t k, int64_t m) { return zaiPcfStringListLength(k, m); }
inline int64_t pcfByteStringLength(int64_t n) { return zaiPcfByteStringLength(n); }
inline constexpr int64_t pcfIntegerFilterLength() { return PcfIntegerFilterLayout::kFixed; }
inline int64_t pcfStringFilterLength(int64_t n) { return zaiPcfStringFilterLength(n); }
inline int64_t pcfByteStringFilterLength(int64_t n) { return zaiPcfByteStringFilterLength(n); }
inline constexpr int64_t pcfGroupLength() { return PcfGroupLayout::kFixed; }
inline constexpr int64_t pcfInteger64Length() { return PcfInteger64Layout::kFixed; }
inline int64_t pcfInteger64ListLength(int64_t k) { return zaiPcfInteger64ListLength(k); }

// ---- Shapes a reader accepts -----------------------------------------------------------------
//
// One row per structure type. A structure is accepted when
//   - its length is at least kFixed (exactly kFixed when exact),
//   - its length is a multiple of `multiple`,
//   - each count or length field named (offset >= 0) is 0 or more, and
//   - its length is at least kFixed + count * width + dataLength (see below).
// Bytes beyond what the fields need are skipped: the next structure starts at this one's start
// plus its structure length. A selector below 0 is refused (ZAI_RC_SELECTOR_RANGE); every other
// fault in a shape is ZAI_RC_PCF_HEADER.
struct PcfShape {
  int32_t type;
  int32_t fixed;        // the fixed part: the least structure length
  bool exact;           // the structure length must be exactly `fixed`
  int32_t multiple;     // the structure length is a multiple of this
  int32_t countOffset;  // offset of an element count k, or -1
  int32_t widthOffset;  // offset of the element length m (string list), or -1
  int32_t width;        // element width when fixed (integer lists), else 0
  int32_t lengthOffset; // offset of a data length n, or -1
  int32_t version;      // lowest header version whose content includes this structure
};

inline constexpr PcfShape kPcfShapes[] = {
    {PCF_INTEGER, 16, true, 4, -1, -1, 0, -1, kPcfVersion1},
    {PCF_STRING, 20, false, 4, -1, -1, 0, PcfStringLayout::kStringLength, kPcfVersion1},
    {PCF_INTEGER_LIST, 16, false, 4, PcfIntegerListLayout::kCount, -1, 4, -1, kPcfVersion1},
    {PCF_STRING_LIST, 24, false, 4, PcfStringListLayout::kCount, PcfStringListLayout::kElementLength,
     0, -1, kPcfVersion1},
    {PCF_BYTE_STRING, 16, false, 4, -1, -1, 0, PcfByteStringLayout::kStringLength, kPcfVersion2},
    {PCF_INTEGER_FILTER, 20, true, 4, -1, -1, 0, -1, kPcfVersion3},
    {PCF_STRING_FILTER, 24, false, 4, -1, -1, 0, PcfStringFilterLayout::kStringLength, kPcfVersion3},
    {PCF_BYTE_STRING_FILTER, 20, false, 4, -1, -1, 0, PcfByteStringFilterLayout::kStringLength,
     kPcfVersion3},
    {PCF_GROUP, 16, true, 4, -1, -1, 0, -1, kPcfVersion3},
    {PCF_INTEGER64, 24, true, 4, -1, -1, 0, -1, kPcfVersion3},
    {PCF_INTEGER64_LIST, 16, false, 8, PcfInteger64ListLayout::kCount, -1, 8, -1, kPcfVersion3},
};

// The row of a structure type; null for a type that is neither written nor accepted.
constexpr const PcfShape* pcfShapeOf(int32_t type) {
  for (const PcfShape& s : kPcfShapes) {
    if (s.type == type) return &s;
  }
  return nullptr;
}

// True when the structure at p, of the row's type, has an accepted shape. The caller has made
// sure that the structure's first `shape.fixed` bytes and its whole structure length lie inside
// the message. Does not look at the selector.
inline bool pcfShapeAccepts(const PcfShape& shape, const unsigned char* p) {
  const int64_t length = load32(p + PcfCommonLayout::kLength);
  if (length < shape.fixed || (shape.exact && length != shape.fixed)) return false;
  if (length % shape.multiple != 0) return false;
  int64_t need = shape.fixed;
  if (shape.countOffset >= 0) {
    const int64_t k = load32(p + shape.countOffset);
    int64_t m = shape.width;
    if (shape.widthOffset >= 0) m = load32(p + shape.widthOffset);
    if (k < 0 || m < 0) return false;
    need += k * m;  // at most 2^62: no overflow
  }
  if (shape.lengthOffset >= 0) {
    const int64_t n = load32(p + shape.lengthOffset);
    if (n < 0) return false;
    need += n;
  }
  return length >= need;
}

// True when the 36 bytes at p are an accepted header: structure length 36, version 1 to 3,
// parameter count 0 or more.
inline bool pcfHeaderAccepts(const unsigned char* p) {
  const int32_t version = load32(p + PcfHeaderLayout::kVersion);
  return load32(p + PcfHeaderLayout::kLength) == kPcfHeaderLength && version >= kPcfVersionMin &&
         version <= kPcfVersionMax && load32(p + PcfHeaderLayout::kParameterCount) >= 0;
}

// Lowest header version that a message holding an item of this type needs: 1 for integers and
// strings, 2 for byte strings, 3 for nested bags, filters and 64-bit integers. A message's
// version is at least the highest of its items'; the header may give a higher one.
constexpr int32_t pcfVersionOfItemType(int32_t itemType) {
  switch (itemType) {
    case ZAI_ITEM_BYTE_STRING: return kPcfVersion2;
    case ZAI_ITEM_BAG:
    case ZAI_ITEM_INTEGER_FILTER:
    case ZAI_ITEM_STRING_FILTER:
    case ZAI_ITEM_INTEGER64:
    case ZAI_ITEM_BYTE_STRING_FILTER: return kPcfVersion3;
    default: return kPcfVersion1;
  }
}

}  // namespace zai

#endif  // ZAI_PCF_FORMAT_H
