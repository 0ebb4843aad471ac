// The readers of the single and list structures: each tests the structure's shape, then its
// selector, then adds its items in order, stopping at the first failure.
#include "bag/byte_strings.h"
#include "bag/filters.h"
#include "bag/integers.h"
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

}  // namespace

void zaiReadPCFIntParm(const unsigned char* p, zaiBAG* bag, Codes& codes) {
  using L = PcfIntegerLayout;
  readStructure(fn::kReadPCFIntParm, p, bag, ZAI_ITEM_INTEGER, codes, [&](int32_t selector) {
    zaiAddInteger(bag, selector, load32(p + L::kValue), codes);
  });
}

void zaiReadPCFStringParm(const unsigned char* p, zaiBAG* bag, Codes& codes) {
  using L = PcfStringLayout;
  readStructure(fn::kReadPCFStringParm, p, bag, ZAI_ITEM_STRING, codes, [&](int32_t selector) {
    zaiAddString(bag, selector, dataOf(p, L::kStringLength, L::kData), load32(p + L::kCcsid),
                 codes);
  });
}

void zaiReadPCFIntListParm(const unsigned char* p, zaiBAG* bag, Codes& codes) {
  using L = PcfIntegerListLayout;
  readStructure(fn::kReadPCFIntListParm, p, bag, ZAI_ITEM_INTEGER, codes, [&](int32_t selector) {
    eachValue<L>(p, load32, codes, [&](int32_t v) { zaiAddInteger(bag, selector, v, codes); });
  });
}

// Each element is kept at the full element length, zero bytes and blanks inside it included.
void zaiReadPCFStringListParm(const unsigned char* p, zaiBAG* bag, Codes& codes) {
  using L = PcfStringListLayout;
  readStructure(fn::kReadPCFStringListParm, p, bag, ZAI_ITEM_STRING, codes, [&](int32_t selector) {
    const int32_t ccsid = load32(p + L::kCcsid);
    const int32_t count = load32(p + L::kCount);
    const int32_t m = load32(p + L::kElementLength);
    for (int32_t i = 0; i < count && codes.ok(); i++) {
      zaiAddString(bag, selector, ByteView::checked(p + L::kData + int64_t{m} * i, m), ccsid,
                   codes);
    }
  });
}

void zaiReadPCFByteStringParm(const unsigned char* p, zaiBAG* bag, Codes& codes) {
  using L = PcfByteStringLayout;
  readStructure(fn::kReadPCFByteStringParm, p, bag, ZAI_ITEM_BYTE_STRING, codes,
                [&](int32_t selector) {
                  zaiAddByteString(bag, selector, dataOf(p, L::kStringLength, L::kData), codes);
                });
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
  using L = PcfInteger64Layout;
  readStructure(fn::kReadPCFInt64Parm, p, bag, ZAI_ITEM_INTEGER64, codes, [&](int32_t selector) {
    zaiAddInteger64(bag, selector, load64(p + L::kValue), codes);
  });
}

void zaiReadPCFInt64ListParm(const unsigned char* p, zaiBAG* bag, Codes& codes) {
  using L = PcfInteger64ListLayout;
  readStructure(fn::kReadPCFInt64ListParm, p, bag, ZAI_ITEM_INTEGER64, codes,
                [&](int32_t selector) {
                  eachValue<L>(p, load64, codes,
                               [&](int64_t v) { zaiAddInteger64(bag, selector, v, codes); });
                });
}

}  // namespace zai
