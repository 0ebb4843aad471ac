// The header, single structures, groups and nested bags, and the sizes and versions they need.
//
// Grammar of what is written (pcf/format.h):
//   message   := header parameter*
//   parameter := single | list | group parameter*
// Every structure is stored whole or not at all: a structure is stored only when it fits in
// full, so nothing is ever written past the buffer's length. Pad bytes and reserved fields are
// written as zero, so that a bag always gives the same bytes.
#include "pcf/parm_writer.h"

#include <cstring>

#include "bag/bag_read.h"
#include "bag/integers.h"
#include "frame/failure_record.h"
#include "frame/records.h"
#include "pcf/format.h"
#include "pcf/writer_ids.h"
#include "platform/xcs/xcs.h"
#include "util/bag_display.h"

namespace zai {
namespace {

constexpr const char* kUnitId = "@(#) lib/zu/avxzaip0";
constexpr int32_t kProbeSize = 5;
constexpr int32_t kProbeSingle = 6;

void failureRecord(FnId fn, int32_t probe, uint32_t message, const char* label,
                   const zaiPROPERTY& item, uint64_t insert, int line) {
  xcsINSERTS inserts = makeInserts(insert);
  xcsSaveFileContextSccsId(kUnitId, line);
  xcsDUMPDESC dump{};
  xcsBuildDumpPtrFmt(&dump, 1, label, &item, sizeof(zaiPROPERTY), 0, 0);
  xcsProbeFn(fn.component, fn.function, probe, message, &inserts, &dump, 0, 0);
}

// The three fields every parameter structure starts with.
void storeCommon(unsigned char* p, int32_t type, int64_t length, int32_t selector) {
  store32(p + PcfCommonLayout::kType, type);
  store32(p + PcfCommonLayout::kLength, static_cast<int32_t>(length));
  store32(p + PcfCommonLayout::kSelector, selector);
}

// n bytes of data at p, then zero bytes up to the end of the structure at end.
void storeData(unsigned char* p, const ByteView& bytes, unsigned char* end) {
  if (!bytes.empty()) std::memcpy(p, bytes.data(), static_cast<size_t>(bytes.size()));
  std::memset(p + bytes.size(), 0, static_cast<size_t>(end - (p + bytes.size())));
}

// The structure of item, which is not a nested bag, stored whole at p.
bool storeSingle(const zaiPROPERTY& item, unsigned char* p, int64_t size) {
  unsigned char* end = p + size;
  switch (item.itemType) {
    case ZAI_ITEM_INTEGER:
      storeCommon(p, PCF_INTEGER, size, item.selector);
      store32(p + PcfIntegerLayout::kValue, itemInteger(item));
      return true;
    case ZAI_ITEM_STRING: {
      ByteView bytes = itemBytes(item);
      storeCommon(p, PCF_STRING, size, item.selector);
      store32(p + PcfStringLayout::kCcsid, itemCcsid(item));
      store32(p + PcfStringLayout::kStringLength, bytes.size());
      storeData(p + PcfStringLayout::kData, bytes, end);
      return true;
    }
    case ZAI_ITEM_BYTE_STRING: {
      ByteView bytes = itemBytes(item);
      storeCommon(p, PCF_BYTE_STRING, size, item.selector);
      store32(p + PcfByteStringLayout::kStringLength, bytes.size());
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
      store32(p + PcfInteger64Layout::kReserved, 0);
      store64(p + PcfInteger64Layout::kValue, itemInteger64(item));
      return true;
    default:
      return false;
  }
}

// The group structure for a nested bag item and the nested bag's items behind it.
void writeGroup(const zaiPROPERTY& item, zaiPCFCONTROL* ctl, Codes& codes) {
  unsigned char* group = ctl->buffer + ctl->dataLength;
  storeCommon(group, PCF_GROUP, pcfGroupLength(), item.selector);
  store32(group + PcfGroupLayout::kParameterCount, 0);
  if (!advance(ctl, pcfGroupLength(), codes)) return;
  int64_t written = 0;
  zaiNestedBagToPCFParms(nestedBag(item), ctl->bufferLength - ctl->dataLength,
                         ctl->buffer + ctl->dataLength, ctl->base + ctl->dataLength, &written,
                         group + PcfGroupLayout::kParameterCount, codes);
  if (codes.ok()) advance(ctl, written, codes);
}

// A pass over a nested bag's items: the writing of zaiNestedBagToPCFParms and the counting of
// zaiGetGroupSize (no space) share it, so that a group's size is exactly what its writing gives.
void nestedPass(FnId fn, const zaiBAG* nested, int64_t space, unsigned char* position,
                int64_t base, int64_t* length, unsigned char* counter, Codes& codes) {
  ControlArea area;
  zaiPCFCONTROL* ctl = area.prepare(fn, nested, 0, position, space, base, codes);
  if (ctl == nullptr) return;
  writeBagItems(nested, ctl, counter, codes);
  *length = ctl->dataLength;
}

}  // namespace

bool advance(zaiPCFCONTROL* ctl, int64_t size, Codes& codes) {
  ctl->dataLength += size;
  if (ctl->base + ctl->dataLength > kMaxMessageLength) codes.fail(ZAI_RC_BUFFER_LENGTH);
  return codes.ok();
}

void countStored(zaiPCFCONTROL* ctl, unsigned char* counter) {
  unsigned char* count = ctl->header != nullptr ? ctl->header + PcfHeaderLayout::kParameterCount
                                                : counter;
  if (count != nullptr) store32(count, load32(count) + 1);
}

void invalidItemRecord(FnId fn, int32_t probe, const zaiPROPERTY& item, int line) {
  failureRecord(fn, probe, kInvalidItemMessage, "Invalid zaiPROPERTY", item,
                static_cast<uint64_t>(static_cast<uint32_t>(item.itemType)), line);
}

void lookupRecord(FnId fn, int32_t probe, const zaiPROPERTY& item, int32_t reason, int line) {
  failureRecord(fn, probe, kLookupMessage, "zaiPROPERTY", item,
                static_cast<uint64_t>(static_cast<uint32_t>(reason)), line);
}

void zaiWritePCFHeader(const zaiBAG* bag, zaiPCFCONTROL* ctl, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kWritePCFHeader, &codes.rc);
  if (fits(ctl, kPcfHeaderLength)) {
    unsigned char* h = ctl->buffer + ctl->dataLength;
    ctl->header = h;
    store32(h + PcfHeaderLayout::kLength, kPcfHeaderLength);
    store32(h + PcfHeaderLayout::kCommand, ctl->command);
    store32(h + PcfHeaderLayout::kParameterCount, 0);
    for (const PcfHeaderMirror& f : kPcfHeaderMirrors) {
      if (f.selector == ZAI_SEL_COMMAND) continue;  // the caller's, not the bag's
      int32_t value = 0;
      zaiInquireInteger(bag, f.selector, ZAI_INDEX_ONLY, &value, codes);
      if (!codes.ok()) break;
      if (f.selector == ZAI_SEL_TYPE) ctl->headerType = value;
      if (f.selector == ZAI_SEL_VERSION && value == kPcfVersion1) {
        zaiCheckRequiredVersion(bag, &value, codes);
      }
      store32(h + f.offset, value);
    }
  }
  ctl->dataLength += kPcfHeaderLength;
  dumpControlArea(fn::kWritePCFHeader, ctl);
}

void writeBagItems(const zaiBAG* bag, zaiPCFCONTROL* ctl, unsigned char* counter, Codes& codes) {
  const int32_t n = itemCount(bag);
  for (int32_t i = 0; i < n && codes.ok(); i++) {
    const zaiPROPERTY* item = itemAt(bag, i);
    if (item == nullptr) {
      codes.fail(ZAI_RC_ITEM_TYPE_ADDRESS);
      break;
    }
    if (item->selector < 0 || isWritten(ctl, i)) continue;
    if (bag->listForm != 0) {
      zaiWriteSingleOrListPCFParm(*item, ctl, bag, i, counter, codes);
    } else {
      zaiWriteSinglePCFParm(*item, ctl, counter, codes);
    }
  }
}

void zaiWriteSinglePCFParm(const zaiPROPERTY& item, zaiPCFCONTROL* ctl, unsigned char* counter,
                           Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kWriteSinglePCFParm, &codes.rc);
  int64_t size = 0;
  int64_t dataLength = 0;
  zaiGetParameterSize(item, ctl->base + ctl->dataLength, &size, &dataLength, codes);
  if (!codes.ok()) return;
  if (!fits(ctl, size)) {
    advance(ctl, size, codes);
  } else if (item.itemType == ZAI_ITEM_BAG) {
    writeGroup(item, ctl, codes);
    if (codes.ok()) countStored(ctl, counter);
  } else if (storeSingle(item, ctl->buffer + ctl->dataLength, size)) {
    countStored(ctl, counter);
    advance(ctl, size, codes);
  } else {
    invalidItemRecord(fn::kWriteSinglePCFParm, kProbeSingle, item, __LINE__);
    codes.fail(ZAI_RC_WRONG_ITEM_TYPE);
    return;
  }
  dumpControlArea(fn::kWriteSinglePCFParm, ctl);
}

void zaiNestedBagToPCFParms(const zaiBAG* nested, int64_t space, unsigned char* position,
                            int64_t base, int64_t* length, unsigned char* counter, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kNestedBagToPCFParms, &codes.rc);
  zaiDisplayBag(fn::kNestedBagToPCFParms, nested);
  *length = 0;
  nestedPass(fn::kNestedBagToPCFParms, nested, space, position, base, length, counter, codes);
  if (codes.ok() && *length > space) codes.fail(ZAI_RC_BUFFER_LENGTH);
}

void zaiGetParameterSize(const zaiPROPERTY& item, int64_t base, int64_t* size, int64_t* dataLength,
                         Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kGetParameterSize, &codes.rc);
  *dataLength = 0;
  const int64_t n = ownsBytes(item.itemType) ? item.value.bytes.length : 0;
  switch (item.itemType) {
    case ZAI_ITEM_INTEGER: *size = pcfIntegerLength(); break;
    case ZAI_ITEM_STRING:
      *size = pcfStringLength(n);
      *dataLength = n;
      break;
    case ZAI_ITEM_BYTE_STRING_FILTER:
      *size = pcfByteStringFilterLength(n);
      *dataLength = n;
      break;
    case ZAI_ITEM_BYTE_STRING: *size = pcfByteStringLength(n); break;
    case ZAI_ITEM_INTEGER_FILTER: *size = pcfIntegerFilterLength(); break;
    case ZAI_ITEM_STRING_FILTER: *size = pcfStringFilterLength(n); break;
    case ZAI_ITEM_INTEGER64: *size = pcfInteger64Length(); break;
    case ZAI_ITEM_BAG: {
      const zaiBAG* nested = nestedBag(item);
      if (nested == nullptr) return codes.fail(ZAI_RC_BAG_HANDLE);
      if (nested->groupBag == 0) return codes.fail(ZAI_RC_NESTED_NOT_GROUP);
      int64_t group = 0;
      zaiGetGroupSize(nested, base + pcfGroupLength(), &group, codes);
      if (codes.ok()) *size = pcfGroupLength() + group;
      break;
    }
    default:
      invalidItemRecord(fn::kGetParameterSize, kProbeSize, item, __LINE__);
      codes.fail(ZAI_RC_WRONG_ITEM_TYPE);
  }
}

void zaiGetGroupSize(const zaiBAG* bag, int64_t base, int64_t* size, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kGetGroupSize, &codes.rc);
  *size = 0;
  nestedPass(fn::kGetGroupSize, bag, 0, nullptr, base, size, nullptr, codes);
}

void zaiCheckRequiredVersion(const zaiBAG* bag, int32_t* version, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kCheckRequiredVersion, &codes.rc);
  *version = kPcfVersion1;
  const int32_t n = itemCount(bag);
  for (int32_t i = 0; i < n && *version < kPcfVersionMax; i++) {
    const int32_t needs = pcfVersionOfItemType(itemAt(bag, i)->itemType);
    if (needs > *version) *version = needs;
  }
}

}  // namespace zai
