// The readers of the single and list structures: each tests the structure's shape, then its
// selector, then adds its items in order, stopping at the first failure.
#include "bag/add_runs.h"
#include "bag/byte_strings.h"
#include "bag/filters.h"
#include "bag/integers.h"
#include "bag/selector_ranges.h"
#include "bag/selectors.h"
#include "bag/strings.h"
#include "frame/byte_view.h"
#include "frame/records.h"
#include "pcf/format.h"
#include "pcf/reader.h"
#include "pcf/reader_parts.h"

namespace zai {
namespace {

// The common steps of every reader; add(selector) adds the structure's items. The caller has made
// sure the structure lies inside the message, so every field within its structure length is
// readable.
template <typename Add>
void readStructure(FnId fn, const unsigned char* p, zaiBAG* bag, int32_t itemType, Codes& codes,
                   Add add) {
  codes.clear();
  FunctionScope scope(fn, &codes.rc);
  const PcfShape& shape = *pcfShapeOf(load32(p + PcfCommonLayout::kType));
  const int32_t selector = load32(p + PcfCommonLayout::kSelector);
  if (!pcfShapeAccepts(shape, p) ||
      (shape.countOffset >= 0 && load32(p + shape.countOffset) > kMaxListCount)) {
    codes.fail(ZAI_RC_PCF_HEADER);
  } else if (selector < 0) {
    codes.fail(ZAI_RC_SELECTOR_RANGE);
  } else {
    zaiCheckSelector(bag, selector, itemType, false, false, codes);
  }
  if (codes.ok()) add(selector);
  if (!codes.ok()) tracePcfData(fn, nullptr, p, shape.fixed);
}

// The n data bytes whose length field is at lengthOffset, from dataOffset on; the shape test has
// made sure they lie inside the structure.
ByteView dataOf(const unsigned char* p, int32_t lengthOffset, int32_t dataOffset) {
  return ByteView::checked(p + dataOffset, load32(p + lengthOffset));
}

// Adds each value of an integer or 64-bit integer list, in order, while the codes are ok.
template <typename L, typename Value, typename Add>
void eachValue(const unsigned char* p, Value (*load)(const unsigned char*), Codes& codes, Add add) {
  const int32_t count = load32(p + L::kCount);
  for (int32_t i = 0; i < count && codes.ok(); i++) {
    add(load(p + L::kValues + int64_t{L::kElement} * i));
  }
}

// The adds of the readers: through the internal calls, or, when the thread's records are quiet,
// through their quiet twins.
struct FullAdds {
  void integer(zaiBAG* bag, int32_t selector, int32_t v, Codes& codes) const {
    zaiAddInteger(bag, selector, v, codes);
  }
  void integer64(zaiBAG* bag, int32_t selector, int64_t v, Codes& codes) const {
    zaiAddInteger64(bag, selector, v, codes);
  }
  void string(zaiBAG* bag, int32_t selector, ByteView bytes, int32_t ccsid, Codes& codes) const {
    zaiAddString(bag, selector, bytes, ccsid, codes);
  }
  void byteString(zaiBAG* bag, int32_t selector, ByteView bytes, Codes& codes) const {
    zaiAddByteString(bag, selector, bytes, codes);
  }
};
struct QuietAdds {
  xihTHREADBLOCK* tb;
  void integer(zaiBAG* bag, int32_t selector, int32_t v, Codes& codes) const {
    addIntegerQuietly(bag, selector, v, tb, codes);
  }
  void integer64(zaiBAG* bag, int32_t selector, int64_t v, Codes& codes) const {
    addInteger64Quietly(bag, selector, v, tb, codes);
  }
  void string(zaiBAG* bag, int32_t selector, ByteView bytes, int32_t ccsid, Codes& codes) const {
    addStringQuietly(bag, selector, bytes, ccsid, tb, codes);
  }
  void byteString(zaiBAG* bag, int32_t selector, ByteView bytes, Codes& codes) const {
    addByteStringQuietly(bag, selector, bytes, tb, codes);
  }
};

// The items of each structure type, added under selector.
template <typename Adds>
void addInteger(const unsigned char* p, zaiBAG* bag, int32_t selector, Adds adds, Codes& codes) {
  adds.integer(bag, selector, load32(p + PcfIntegerLayout::kValue), codes);
}

template <typename Adds>
void addString(const unsigned char* p, zaiBAG* bag, int32_t selector, Adds adds, Codes& codes) {
  using L = PcfStringLayout;
  adds.string(bag, selector, dataOf(p, L::kStringLength, L::kData), load32(p + L::kCcsid), codes);
}

template <typename Adds>
void addIntegerList(const unsigned char* p, zaiBAG* bag, int32_t selector, Adds adds,
                    Codes& codes) {
  eachValue<PcfIntegerListLayout>(p, load32, codes,
                                  [&](int32_t v) { adds.integer(bag, selector, v, codes); });
}

// Each element is kept at the full element length, zero bytes and blanks inside it included.
template <typename Adds>
void addStringList(const unsigned char* p, zaiBAG* bag, int32_t selector, Adds adds, Codes& codes) {
  using L = PcfStringListLayout;
  const int32_t ccsid = load32(p + L::kCcsid);
  const int32_t count = load32(p + L::kCount);
  const int32_t m = load32(p + L::kElementLength);
  for (int32_t i = 0; i < count && codes.ok(); i++) {
    adds.string(bag, selector, ByteView::checked(p + L::kData + int64_t{m} * i, m), ccsid, codes);
  }
}

template <typename Adds>
void addByteString(const unsigned char* p, zaiBAG* bag, int32_t selector, Adds adds, Codes& codes) {
  using L = PcfByteStringLayout;
  adds.byteString(bag, selector, dataOf(p, L::kStringLength, L::kData), codes);
}

template <typename Adds>
void addInteger64(const unsigned char* p, zaiBAG* bag, int32_t selector, Adds adds, Codes& codes) {
  adds.integer64(bag, selector, load64(p + PcfInteger64Layout::kValue), codes);
}

template <typename Adds>
void addInteger64List(const unsigned char* p, zaiBAG* bag, int32_t selector, Adds adds,
                      Codes& codes) {
  eachValue<PcfInteger64ListLayout>(p, load64, codes,
                                    [&](int64_t v) { adds.integer64(bag, selector, v, codes); });
}

// The records of a quiet read of one parameter by the read function Fn: the entries with the
// passing selector check, and the exits of a read whose add succeeded.
template <FnId Fn>
struct ReadRuns {
  static constexpr RecordStep kEntries[] = {entryStep(fn::kReadPCFParm), entryStep(Fn),
                                            entryStep(fn::kCheckSelector),
                                            exitStep(fn::kCheckSelector, 0)};
  static constexpr RecordStep kExits[] = {exitStep(Fn, 0), exitStep(fn::kReadPCFParm, 0)};
};

// The quiet twin of zaiReadPCFParm and readStructure, for the structure of type Type at offset
// read by the reader Fn, when the thread's records are quiet (recordsQuiet(tb)): the records of
// zaiReadPCFParm, the reader and the selector check are written directly. False, with nothing
// written or added, when the structure's place, shape or selector does not pass: the full path
// then reads it and reports why.
template <FnId Fn, int32_t Type, int32_t ItemType, typename Add>
bool readQuietly(const PcfInput& msg, int64_t offset, int64_t* extent, zaiBAG* bag,
                 xihTHREADBLOCK* tb, Codes& codes, Add add) {
  constexpr const PcfShape* shape = pcfShapeOf(Type);
  const unsigned char* p = msg.bytes + offset;
  const int64_t length = load32(p + PcfCommonLayout::kLength);
  if (length < shape->fixed || offset + length > msg.length) return false;
  const int32_t selector = load32(p + PcfCommonLayout::kSelector);
  if (!pcfShapeAccepts(*shape, p) ||
      (shape->countOffset >= 0 && load32(p + shape->countOffset) > kMaxListCount) || selector < 0 ||
      (bag->checkSelectors && !selectorFitsType(selector, ItemType, false))) {
    return false;
  }
  codes.clear();
  *extent = length;
  if constexpr (Type == PCF_INTEGER) {
    // Usually the add cannot fail: the read's records and the add's then go in one run.
    if (addIntegerWithin<ReadRuns<Fn>::kEntries, ReadRuns<Fn>::kExits>(
            bag, selector, load32(p + PcfIntegerLayout::kValue), tb)) {
      return true;
    }
  }
  if constexpr (Type == PCF_STRING) {
    using L = PcfStringLayout;
    if (addStringWithin<ReadRuns<Fn>::kEntries, ReadRuns<Fn>::kExits>(
            bag, selector, dataOf(p, L::kStringLength, L::kData), load32(p + L::kCcsid), tb,
            codes)) {
      if (codes.rc != 0) {
        writeExitRecord(tb, Fn, codes.rc);
        writeExitRecord(tb, fn::kReadPCFParm, codes.rc);
      }
      return true;
    }
  }
  replayRecords<ReadRuns<Fn>::kEntries>(tb);
  add(p, bag, selector, QuietAdds{tb}, codes);
  if (codes.rc == 0) {
    replayRecords<ReadRuns<Fn>::kExits>(tb);
  } else {
    writeExitRecord(tb, Fn, codes.rc);
    writeExitRecord(tb, fn::kReadPCFParm, codes.rc);
  }
  return true;
}

// readStructure of a structure whose items add(p, bag, selector, adds, codes) adds.
template <typename Add>
void readFully(FnId fn, const unsigned char* p, zaiBAG* bag, int32_t itemType, Codes& codes,
               Add add) {
  readStructure(fn, p, bag, itemType, codes,
                [&](int32_t selector) { add(p, bag, selector, FullAdds{}, codes); });
}

}  // namespace

void zaiReadPCFIntParm(const unsigned char* p, zaiBAG* bag, Codes& codes) {
  readFully(fn::kReadPCFIntParm, p, bag, ZAI_ITEM_INTEGER, codes, addInteger<FullAdds>);
}

void zaiReadPCFStringParm(const unsigned char* p, zaiBAG* bag, Codes& codes) {
  readFully(fn::kReadPCFStringParm, p, bag, ZAI_ITEM_STRING, codes, addString<FullAdds>);
}

void zaiReadPCFIntListParm(const unsigned char* p, zaiBAG* bag, Codes& codes) {
  readFully(fn::kReadPCFIntListParm, p, bag, ZAI_ITEM_INTEGER, codes, addIntegerList<FullAdds>);
}

void zaiReadPCFStringListParm(const unsigned char* p, zaiBAG* bag, Codes& codes) {
  readFully(fn::kReadPCFStringListParm, p, bag, ZAI_ITEM_STRING, codes, addStringList<FullAdds>);
}

void zaiReadPCFByteStringParm(const unsigned char* p, zaiBAG* bag, Codes& codes) {
  readFully(fn::kReadPCFByteStringParm, p, bag, ZAI_ITEM_BYTE_STRING, codes,
            addByteString<FullAdds>);
}

void zaiReadPCFIntFilterParm(const unsigned char* p, zaiBAG* bag, Codes& codes) {
  using L = PcfIntegerFilterLayout;
  readStructure(
      fn::kReadPCFIntFilterParm, p, bag, ZAI_ITEM_INTEGER_FILTER, codes, [&](int32_t selector) {
        zaiAddIntegerFilter(bag, selector, load32(p + L::kValue), load32(p + L::kOperator), codes);
      });
}

void zaiReadPCFStringFilterParm(const unsigned char* p, zaiBAG* bag, Codes& codes) {
  using L = PcfStringFilterLayout;
  readStructure(fn::kReadPCFStringFilterParm, p, bag, ZAI_ITEM_STRING_FILTER, codes,
                [&](int32_t selector) {
                  zaiAddStringFilter(bag, selector, dataOf(p, L::kStringLength, L::kData),
                                     load32(p + L::kCcsid), load32(p + L::kOperator), codes);
                });
}

void zaiReadPCFByteStringFilterParm(const unsigned char* p, zaiBAG* bag, Codes& codes) {
  using L = PcfByteStringFilterLayout;
  readStructure(fn::kReadPCFByteStringFilterParm, p, bag, ZAI_ITEM_BYTE_STRING_FILTER, codes,
                [&](int32_t selector) {
                  zaiAddByteStringFilter(bag, selector, dataOf(p, L::kStringLength, L::kData),
                                         load32(p + L::kOperator), codes);
                });
}

void zaiReadPCFInt64Parm(const unsigned char* p, zaiBAG* bag, Codes& codes) {
  readFully(fn::kReadPCFInt64Parm, p, bag, ZAI_ITEM_INTEGER64, codes, addInteger64<FullAdds>);
}

void zaiReadPCFInt64ListParm(const unsigned char* p, zaiBAG* bag, Codes& codes) {
  readFully(fn::kReadPCFInt64ListParm, p, bag, ZAI_ITEM_INTEGER64, codes,
            addInteger64List<FullAdds>);
}

int32_t readParmsQuietly(const PcfInput& msg, int64_t base, int64_t* at, int64_t* last,
                         int32_t count, zaiBAG* bag, xihTHREADBLOCK* tb, Codes& codes) {
  int32_t n = 0;
  for (; n < count && codes.ok(); n++) {
    const int64_t next = *at + *last;
    if (!readParmQuietly(msg, base + next, last, bag, tb, codes)) break;
    *at = next;
  }
  return n;
}

bool readParmQuietly(const PcfInput& msg, int64_t offset, int64_t* extent, zaiBAG* bag,
                     xihTHREADBLOCK* tb, Codes& codes) {
  if (offset + PcfCommonLayout::kSelector > msg.length) return false;
  switch (load32(msg.bytes + offset + PcfCommonLayout::kType)) {
    case PCF_INTEGER:
      return readQuietly<fn::kReadPCFIntParm, PCF_INTEGER, ZAI_ITEM_INTEGER>(
          msg, offset, extent, bag, tb, codes, addInteger<QuietAdds>);
    case PCF_STRING:
      return readQuietly<fn::kReadPCFStringParm, PCF_STRING, ZAI_ITEM_STRING>(
          msg, offset, extent, bag, tb, codes, addString<QuietAdds>);
    case PCF_INTEGER_LIST:
      return readQuietly<fn::kReadPCFIntListParm, PCF_INTEGER_LIST, ZAI_ITEM_INTEGER>(
          msg, offset, extent, bag, tb, codes, addIntegerList<QuietAdds>);
    case PCF_STRING_LIST:
      return readQuietly<fn::kReadPCFStringListParm, PCF_STRING_LIST, ZAI_ITEM_STRING>(
          msg, offset, extent, bag, tb, codes, addStringList<QuietAdds>);
    case PCF_BYTE_STRING:
      return readQuietly<fn::kReadPCFByteStringParm, PCF_BYTE_STRING, ZAI_ITEM_BYTE_STRING>(
          msg, offset, extent, bag, tb, codes, addByteString<QuietAdds>);
    case PCF_INTEGER64:
      return readQuietly<fn::kReadPCFInt64Parm, PCF_INTEGER64, ZAI_ITEM_INTEGER64>(
          msg, offset, extent, bag, tb, codes, addInteger64<QuietAdds>);
    case PCF_INTEGER64_LIST:
      return readQuietly<fn::kReadPCFInt64ListParm, PCF_INTEGER64_LIST, ZAI_ITEM_INTEGER64>(
          msg, offset, extent, bag, tb, codes, addInteger64List<QuietAdds>);
    default:
      return false;
  }
}

}  // namespace zai
