// Reading a message: the header, the parameters by offset and extent, and groups into nested
// group bags.
//
//   message   := header parameter{header.parameterCount}
//   parameter := structure | group
//   group     := group-structure parameter{group.parameterCount}
//
// Each parameter starts where the previous one at its level ended (its start plus its extent);
// bytes after the last top-level parameter are ignored. Before a field is read, the structure
// that holds it is known to lie inside the message: its type and length first (8 bytes), then its
// whole structure length, which must cover its type's fixed part.
#include "pcf/reader.h"

#include "bag/bag_display.h"
#include "bag/bag_handles.h"
#include "bag/bag_life.h"
#include "bag/integers.h"
#include "bag/nesting.h"
#include "bag/removal.h"
#include "bag/selectors.h"
#include "frame/records.h"
#include "pcf/format.h"
#include "pcf/reader_parts.h"
#include "platform/xcs/xcs.h"

namespace zai {

void tracePcfData(FnId fn, const char* label, const unsigned char* p, int32_t length) {
  if (parmsThread() == nullptr) return;
  if (label != nullptr) traceParms(fn, kParmKindEntry, "%s", label);
  xtr_data(fn.component, fn.function, p, length);
}

void zaiPCFMsgToBag(ByteView message, zaiBAG* bag, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kPCFMsgToBag, &codes.rc);
  int32_t ccsid = 0;
  zaiInquireInteger(bag, ZAI_SEL_CCSID, ZAI_INDEX_ONLY, &ccsid, codes);
  if (codes.ok()) zaiClearBag(bag, codes);
  if (codes.ok() && ccsid != 0) zaiSetInteger(bag, ZAI_SEL_CCSID, ZAI_INDEX_ONLY, ccsid, codes);
  if (!codes.ok()) return;
  if (message.size() < kPcfHeaderLength) return codes.fail(ZAI_RC_PCF_HEADER);

  const PcfInput msg{message.data(), message.size()};
  zaiReadPCFHeader(msg.bytes, bag, codes);
  const int32_t count = codes.ok() ? load32(msg.bytes + PcfHeaderLayout::kParameterCount) : 0;
  xihTHREADBLOCK* tb = callingThread();
  const bool quiet = recordsQuiet(tb);
  int64_t offset = 0;
  int64_t last = kPcfHeaderLength;
  for (int32_t i = 0; i < count && codes.ok(); i++) {
    if (quiet) {
      i += readParmsQuietly(msg, 0, &offset, &last, count - i, bag, tb, codes);
      if (i == count || !codes.ok()) break;
    }
    offset += last;
    zaiReadPCFParm(msg, offset, &last, bag, 0, codes);
  }
  if (codes.ok()) zaiDisplayBag(fn::kPCFMsgToBag, bag);
}

void zaiReadPCFHeader(const unsigned char* header, zaiBAG* bag, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kReadPCFHeader, &codes.rc);
  tracePcfData(fn::kReadPCFHeader, "PCF Header", header, kPcfHeaderLength);
  if (!pcfHeaderAccepts(header)) return codes.fail(ZAI_RC_PCF_HEADER);
  xihTHREADBLOCK* tb = callingThread();
  const bool quiet = recordsQuiet(tb);
  for (const PcfHeaderMirror& m : kPcfHeaderMirrors) {
    const int32_t value = load32(header + m.offset);
    if (quiet && setOnlyIntegerDirectly(bag, m.selector, value, tb)) continue;
    zaiSetInteger(bag, m.selector, ZAI_INDEX_ONLY, value, codes);
    if (!codes.ok()) return;
  }
}

void zaiReadPCFParm(const PcfInput& msg, int64_t offset, int64_t* extent, zaiBAG* bag,
                    int32_t depth, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kReadPCFParm, &codes.rc);
  constexpr int64_t kTypeAndLength = PcfCommonLayout::kSelector;  // the fields before it
  if (offset + kTypeAndLength > msg.length) return codes.fail(ZAI_RC_PCF_HEADER);
  const unsigned char* p = msg.bytes + offset;
  const int32_t type = load32(p + PcfCommonLayout::kType);
  const int64_t length = load32(p + PcfCommonLayout::kLength);
  traceParms(fn::kReadPCFParm, kParmKindEntry, "MsgOffset:%d, *pParmType:%d",
             static_cast<int32_t>(offset), type);
  const PcfShape* shape = pcfShapeOf(type);
  if (shape != nullptr && length < shape->fixed) return codes.fail(ZAI_RC_PCF_HEADER);
  *extent = length;
  if (offset + length > msg.length) return codes.fail(ZAI_RC_PCF_HEADER);
  switch (type) {
    case PCF_INTEGER:
      return zaiReadPCFIntParm(p, bag, codes);
    case PCF_STRING:
      return zaiReadPCFStringParm(p, bag, codes);
    case PCF_INTEGER_LIST:
      return zaiReadPCFIntListParm(p, bag, codes);
    case PCF_STRING_LIST:
      return zaiReadPCFStringListParm(p, bag, codes);
    case PCF_BYTE_STRING:
      return zaiReadPCFByteStringParm(p, bag, codes);
    case PCF_INTEGER_FILTER:
      return zaiReadPCFIntFilterParm(p, bag, codes);
    case PCF_STRING_FILTER:
      return zaiReadPCFStringFilterParm(p, bag, codes);
    case PCF_BYTE_STRING_FILTER:
      return zaiReadPCFByteStringFilterParm(p, bag, codes);
    case PCF_INTEGER64:
      return zaiReadPCFInt64Parm(p, bag, codes);
    case PCF_INTEGER64_LIST:
      return zaiReadPCFInt64ListParm(p, bag, codes);
    case PCF_GROUP:
      return zaiReadPCFGroup(msg, offset, extent, bag, depth + 1, codes);
    default:
      return codes.fail(ZAI_RC_PCF_HEADER);
  }
}

namespace {

// Reads the group's parameters into group; *extent receives the group's whole extent.
void readGroupContent(const PcfInput& msg, int64_t offset, int32_t count, int64_t* extent,
                      zaiBAG* group, int32_t depth, Codes& codes) {
  xihTHREADBLOCK* tb = callingThread();
  const bool quiet = recordsQuiet(tb);
  int64_t ext = PcfGroupLayout::kFixed;
  int64_t last = 0;
  for (int32_t i = 0; i < count && codes.ok(); i++) {
    if (quiet) {
      i += readParmsQuietly(msg, offset, &ext, &last, count - i, group, tb, codes);
      if (i == count || !codes.ok()) break;
    }
    ext += last;
    zaiReadPCFParm(msg, offset + ext, &last, group, depth, codes);
  }
  *extent = ext + last;
}

}  // namespace

// depth is the group's own level: 1 for a group at the top level of the message.
void zaiReadPCFGroup(const PcfInput& msg, int64_t offset, int64_t* extent, zaiBAG* bag,
                     int32_t depth, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kReadPCFGroup, &codes.rc);
  using L = PcfGroupLayout;
  const unsigned char* p = msg.bytes + offset;
  const int32_t selector = load32(p + L::kSelector);
  const int32_t count = load32(p + L::kParameterCount);
  if (load32(p + L::kType) != PCF_GROUP || load32(p + L::kLength) != L::kFixed || count < 0 ||
      depth > kPcfMaxGroupDepth) {
    codes.fail(ZAI_RC_PCF_HEADER);
  } else if (selector < 0) {
    codes.fail(ZAI_RC_SELECTOR_RANGE);
  } else {
    zaiCheckSelector(bag, selector, ZAI_ITEM_BAG, false, false, codes);
  }
  zaiBAG* group = nullptr;
  if (codes.ok()) zaiCreateBag(ZAI_OPT_GROUP_BAG, &group, codes);
  if (codes.ok()) readGroupContent(msg, offset, count, extent, group, depth, codes);
  if (!codes.ok()) {
    // Nothing outside refers to the group bag yet: it goes with every group bag read into it.
    if (group != nullptr) discardBag(group);
  } else {
    int32_t handle = ZAI_NO_BAG;
    if (int32_t reason = registerBag(group, &handle); reason != 0) {
      discardBag(group);
      codes.fail(reason);
    } else {
      zaiAddBag(bag, selector, handle, codes);
      if (!codes.ok()) {
        Codes ignored;
        zaiDeleteBag(&group, ignored);
      }
    }
  }
  if (!codes.ok()) tracePcfData(fn::kReadPCFGroup, nullptr, p, L::kFixed);
}

}  // namespace zai
