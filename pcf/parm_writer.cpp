// The header, single structures, groups and nested bags, and the sizes and versions they need.
//
// Grammar of what is written (pcf/format.h):
//   message   := header parameter*
//   parameter := single | list | group parameter*
// Every structure is stored whole or not at all: a structure is stored only when it fits in
// full, so nothing is ever written past the buffer's length. Pad bytes and reserved fields are
// written as zero, so that a bag always gives the same bytes.
#include "pcf/parm_writer.h"

#include <algorithm>
#include <cstring>

#include "bag/bag_read.h"
#include "bag/integers.h"
#include "frame/failure_record.h"
#include "frame/records.h"
#include "pcf/command_rules.h"
#include "pcf/format.h"
#include "pcf/writer_ids.h"
#include "platform/xcs/xcs.h"
#include "bag/bag_display.h"

namespace zai {
namespace {

constexpr const char* kUnitId = "@(#) lib/zu/avxzaip0";
constexpr int32_t kProbeSize = 5;
constexpr int32_t kProbeSingle = 6;

// n bytes of data at p, then zero bytes up to the end of the structure at end.
void storeData(unsigned char* p, const ByteView& bytes, unsigned char* end) {
  const auto n = static_cast<size_t>(bytes.size());
  if (n > 0) std::memcpy(p, bytes.data(), n);
  if (p + n < end) std::memset(p + n, 0, static_cast<size_t>(end - (p + n)));
}

// The structure of item, which is not a nested bag, stored whole at p.
bool storeSingle(const zaiPROPERTY& item, unsigned char* p, int64_t size) {
  unsigned char* end = p + size;
  switch (item.itemType) {
    case ZAI_ITEM_INTEGER:
      storeCommon(p, PCF_INTEGER, size, item.selector);
      store32(p + PcfIntegerLayout::kValue, item.value.integer);
      return true;
    case ZAI_ITEM_STRING: {
      ByteView bytes = ownBytes(item);
      storeCommon(p, PCF_STRING, size, item.selector);
      store32(p + PcfStringLayout::kCcsid, item.value.bytes.ccsidOrOp);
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
      store64(p + PcfInteger64Layout::kValue, item.value.integer64);
      return true;
    default:
      return false;
  }
}

// The structure length of an item that is not a nested bag; -1 for a nested bag or an
// impossible type.
int64_t plainLength(const zaiPROPERTY& item) {
  const int64_t n = ownsBytes(item.itemType) ? item.value.bytes.length : 0;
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

// The group structure for a nested bag item and the nested bag's items behind it.
void writeGroup(const zaiPROPERTY& item, zaiPCFCONTROL* ctl, Codes& codes) {
  unsigned char* group = ctl->buffer + ctl->dataLength;
  storeCommon(group, PCF_GROUP, pcfGroupLength(), item.selector);
  store32(group + PcfGroupLayout::kParameterCount, 0);
  if (!advance(ctl, pcfGroupLength(), codes)) return;
  int64_t written = 0;
  zaiNestedBagToPCFParms(nestedBag(item), ctl->bufferLength - ctl->dataLength,
                         ctl->buffer + ctl->dataLength, ctl->base + ctl->dataLength,
                         ctl->depth + 1, &written, group + PcfGroupLayout::kParameterCount, codes);
  if (codes.ok()) advance(ctl, written, codes);
}

// A pass over a nested bag's items: the writing of zaiNestedBagToPCFParms and the counting of
// zaiGetGroupSize (no space) share it, so that a group's size is exactly what its writing gives.
void nestedPass(FnId fn, const zaiBAG* nested, int64_t space, unsigned char* position,
                int64_t base, int32_t depth, int64_t* length, unsigned char* counter,
                Codes& codes) {
  ControlArea area;
  zaiPCFCONTROL* ctl = area.prepare(fn, nested, 0, position, space, base, depth, codes);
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
  xcsINSERTS inserts = makeInserts(static_cast<uint32_t>(item.itemType));
  xcsSaveFileContextSccsId(kUnitId, line);
  xcsDUMPDESC dump{};
  xcsBuildDumpPtrFmt(&dump, 1, "Invalid zaiPROPERTY", &item, sizeof(zaiPROPERTY), 0, 0);
  xcsProbeFn(fn.component, fn.function, probe, kInvalidItemMessage, &inserts, &dump, 0, 0);
}

bool readSystemIntegers(const zaiBAG* bag, std::initializer_list<int32_t> wanted,
                        int32_t (&values)[9]) {
  int32_t seen[9] = {};
  bool integers = true;
  for (int32_t slot : selectorSlots(bag, ZAI_SEL_ALL_SYSTEM)) {
    const zaiPROPERTY* item = itemAt(bag, slot);
    const int32_t k = -item->selector - 1;
    if (k < 0 || k >= 9) continue;
    seen[k]++;
    integers = integers && item->itemType == ZAI_ITEM_INTEGER;
    values[k] = item->value.integer;
  }
  for (int32_t selector : wanted) {
    if (seen[-selector - 1] != 1) return false;
  }
  return integers;
}

void zaiWritePCFHeader(const zaiBAG* bag, zaiPCFCONTROL* ctl, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kWritePCFHeader, &codes.rc, ctl->thread);
  if (fits(ctl, kPcfHeaderLength)) {
    unsigned char* h = ctl->buffer + ctl->dataLength;
    ctl->header = h;
    store32(h + PcfHeaderLayout::kLength, kPcfHeaderLength);
    store32(h + PcfHeaderLayout::kCommand, ctl->command);
    store32(h + PcfHeaderLayout::kParameterCount, 0);
    int32_t system[9] = {};
    const bool known = !traceActive(ctl) &&
                       readSystemIntegers(bag,
                                          {ZAI_SEL_TYPE, ZAI_SEL_VERSION, ZAI_SEL_MSG_SEQ_NUMBER,
                                           ZAI_SEL_CONTROL, ZAI_SEL_COMP_CODE, ZAI_SEL_REASON},
                                          system);
    for (const PcfHeaderMirror& f : kPcfHeaderMirrors) {
      if (f.selector == ZAI_SEL_COMMAND) continue;  // the caller's, not the bag's
      int32_t value = system[-f.selector - 1];
      if (!known) zaiInquireInteger(bag, f.selector, ZAI_INDEX_ONLY, &value, codes);
      if (!codes.ok()) break;
      if (f.selector == ZAI_SEL_TYPE) ctl->headerType = value;
      if (f.selector == ZAI_SEL_VERSION && value == kPcfVersion1) {
        if (known) {
          // The walk over the items, which looks at every one of them anyway, fills it in.
          ctl->deferredVersion = h + f.offset;
        } else {
          zaiCheckRequiredVersion(bag, &value, codes);
        }
      }
      store32(h + f.offset, value);
    }
  }
  ctl->dataLength += kPcfHeaderLength;
  dumpControlArea(fn::kWritePCFHeader, ctl);
}

const zaiPROPERTY* itemIn(void* const* slots, int32_t i) {
  return static_cast<const zaiPROPERTY*>(slots[i]);
}

// Writes the items from index on for as long as they surely go out singly, each as a plain
// structure, or, without reorder, as a list of a run of integers of one selector; the pass's
// state is held in locals. Returns the index of the first item left. What the single-or-list
// rule and the single and list writers would do for these items, without their calls, so that
// the pass over a large bag costs little more than copying its bytes.
int32_t writePlainRun(const zaiBAG* bag, zaiPCFCONTROL* ctl, unsigned char* counter,
                      int32_t index, Codes& codes) {
  const int32_t n = itemCount(bag);
  void* const* slots = bag->items->slots;
  const bool listForm = bag->listForm != 0;
  const bool reorder = bag->reorder != 0;
  unsigned char* const buffer = ctl->buffer;
  const int64_t room = ctl->bufferLength;
  const int64_t limit = kMaxMessageLength - ctl->base;
  const unsigned char* flags = ctl->flagCount > 0 ? writtenFlags(ctl) : nullptr;
  int64_t at = ctl->dataLength;
  int32_t stored = 0;
  int32_t needs = ctl->versionSeen;
  int32_t i = index;
  for (; i < n; i++) {
    const zaiPROPERTY* item = itemIn(slots, i);
    if (item == nullptr) break;
    const int32_t type = item->itemType;
    needs = std::max(needs, versionOf(type));
    const int32_t s = item->selector;
    if (s < 0 || (flags != nullptr && flags[i] != 0)) continue;
    if (listForm) {
      // The single-or-list rule, for the items it surely writes singly.
      if (s == ZAI_SEL_INQUIRY || isAlwaysListSelector(s)) break;
      if (type == ZAI_ITEM_STRING || type == ZAI_ITEM_INTEGER || type == ZAI_ITEM_INTEGER64) {
        const bool alone = reorder ? selectorSlots(bag, s).size() == 1
                                   : i + 1 >= n || itemIn(slots, i + 1)->selector != s;
        if (!alone && (reorder || type == ZAI_ITEM_STRING ||
                       itemIn(slots, i + 1)->itemType != type)) {
          break;
        }
        if (!alone) {
          // A run of integers of one selector, without reorder: the list takes the run.
          const bool wide = type == ZAI_ITEM_INTEGER64;
          const int64_t width = wide ? PcfInteger64ListLayout::kElement
                                     : PcfIntegerListLayout::kElement;
          unsigned char* list = nullptr;
          if (at + PcfIntegerListLayout::kFixed <= room) {
            list = buffer + at;
            storeCommon(list, wide ? PCF_INTEGER64_LIST : PCF_INTEGER_LIST,
                        PcfIntegerListLayout::kFixed, s);
            store32(list + PcfIntegerListLayout::kCount, 0);
            stored++;
          }
          at += PcfIntegerListLayout::kFixed;
          int32_t j = i;
          for (; j < n && at <= limit; j++) {
            const zaiPROPERTY* member = itemIn(slots, j);
            if (member == nullptr || member->selector != s || member->itemType != type) break;
            if (flags != nullptr && flags[j] != 0) continue;
            if (list != nullptr && at + width <= room) {
              if (wide) {
                store64(buffer + at, member->value.integer64);
              } else {
                store32(buffer + at, member->value.integer);
              }
              store32(list + PcfCommonLayout::kLength,
                      load32(list + PcfCommonLayout::kLength) + static_cast<int32_t>(width));
              store32(list + PcfIntegerListLayout::kCount,
                      load32(list + PcfIntegerListLayout::kCount) + 1);
            }
            at += width;
            markWritten(ctl, j);
          }
          if (at > limit) {
            codes.fail(ZAI_RC_BUFFER_LENGTH);
            i = j;
            break;
          }
          i = j - 1;
          continue;
        }
      }
    }
    int64_t size;
    if (type == ZAI_ITEM_INTEGER) {
      size = pcfIntegerLength();
      if (at + size <= room) {
        unsigned char* p = buffer + at;
        storeCommon(p, PCF_INTEGER, size, s);
        store32(p + PcfIntegerLayout::kValue, item->value.integer);
        stored++;
      }
    } else if (type == ZAI_ITEM_STRING) {
      const ByteView bytes = ownBytes(*item);
      size = pcfStringLength(bytes.size());
      if (at + size <= room) {
        unsigned char* p = buffer + at;
        storeCommon(p, PCF_STRING, size, s);
        store32(p + PcfStringLayout::kCcsid, item->value.bytes.ccsidOrOp);
        store32(p + PcfStringLayout::kStringLength, bytes.size());
        storeData(p + PcfStringLayout::kData, bytes, p + size);
        stored++;
      }
    } else {
      size = plainLength(*item);
      if (size < 0) break;
      if (at + size <= room) {
        storeSingle(*item, buffer + at, size);
        stored++;
      }
    }
    at += size;
    if (at > limit) {
      codes.fail(ZAI_RC_BUFFER_LENGTH);
      i++;
      break;
    }
  }
  ctl->dataLength = at;
  ctl->versionSeen = needs;
  unsigned char* count = ctl->header != nullptr ? ctl->header + PcfHeaderLayout::kParameterCount
                                                : counter;
  if (stored > 0 && count != nullptr) store32(count, load32(count) + stored);
  return i;
}

void writeBagItems(const zaiBAG* bag, zaiPCFCONTROL* ctl, unsigned char* counter, Codes& codes) {
  const int32_t n = itemCount(bag);
  const bool quiet = !traceActive(ctl);
  for (int32_t i = 0; i < n && codes.ok(); i++) {
    if (quiet) {
      i = writePlainRun(bag, ctl, counter, i, codes);
      if (i >= n || !codes.ok()) break;
    }
    const zaiPROPERTY* item = itemAt(bag, i);
    if (item == nullptr) {
      codes.fail(ZAI_RC_ITEM_TYPE_ADDRESS);
      break;
    }
    ctl->versionSeen = std::max(ctl->versionSeen, versionOf(item->itemType));
    if (item->selector < 0 || isWritten(ctl, i)) continue;
    if (bag->listForm != 0) {
      zaiWriteSingleOrListPCFParm(*item, ctl, bag, i, counter, codes);
    } else {
      zaiWriteSinglePCFParm(*item, ctl, counter, codes);
    }
  }
  if (codes.ok() && ctl->deferredVersion != nullptr) {
    store32(ctl->deferredVersion, ctl->versionSeen);
    ctl->deferredVersion = nullptr;
  }
}

void zaiWriteSinglePCFParm(const zaiPROPERTY& item, zaiPCFCONTROL* ctl, unsigned char* counter,
                           Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kWriteSinglePCFParm, &codes.rc, ctl->thread);
  int64_t size = 0;
  int64_t dataLength = 0;
  zaiGetParameterSize(item, ctl, &size, &dataLength, codes);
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
                            int64_t base, int32_t depth, int64_t* length, unsigned char* counter,
                            Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kNestedBagToPCFParms, &codes.rc);
  zaiDisplayBag(fn::kNestedBagToPCFParms, nested);
  *length = 0;
  nestedPass(fn::kNestedBagToPCFParms, nested, space, position, base, depth, length, counter,
             codes);
  if (codes.ok() && *length > space) codes.fail(ZAI_RC_BUFFER_LENGTH);
}

void zaiGetParameterSize(const zaiPROPERTY& item, const zaiPCFCONTROL* ctl, int64_t* size,
                         int64_t* dataLength, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kGetParameterSize, &codes.rc, ctl->thread);
  const bool counted = item.itemType == ZAI_ITEM_STRING || item.itemType == ZAI_ITEM_BYTE_STRING_FILTER;
  *dataLength = counted ? item.value.bytes.length : 0;
  if (item.itemType == ZAI_ITEM_BAG) {
    const zaiBAG* nested = nestedBag(item);
    if (nested == nullptr) return codes.fail(ZAI_RC_BAG_HANDLE);
    if (nested->groupBag == 0) return codes.fail(ZAI_RC_NESTED_NOT_GROUP);
    if (ctl->depth >= kPcfMaxGroupDepth) return codes.fail(ZAI_RC_PCF_HEADER);
    int64_t group = 0;
    zaiGetGroupSize(nested, ctl->base + ctl->dataLength + pcfGroupLength(), ctl->depth + 1, &group,
                    codes);
    if (codes.ok()) *size = pcfGroupLength() + group;
    return;
  }
  *size = plainLength(item);
  if (*size < 0) {
    invalidItemRecord(fn::kGetParameterSize, kProbeSize, item, __LINE__);
    codes.fail(ZAI_RC_WRONG_ITEM_TYPE);
  }
}

void zaiGetGroupSize(const zaiBAG* bag, int64_t base, int32_t depth, int64_t* size, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kGetGroupSize, &codes.rc);
  *size = 0;
  nestedPass(fn::kGetGroupSize, bag, 0, nullptr, base, depth, size, nullptr, codes);
}

void zaiCheckRequiredVersion(const zaiBAG* bag, int32_t* version, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kCheckRequiredVersion, &codes.rc);
  void* const* slots = bag->items->slots;
  const int32_t n = itemCount(bag);
  int32_t needs = kPcfVersion1;
  for (int32_t i = 0; i < n && needs < kPcfVersionMax; i++) {
    needs = std::max(needs, versionOf(static_cast<const zaiPROPERTY*>(slots[i])->itemType));
  }
  *version = needs;
}

}  // namespace zai
