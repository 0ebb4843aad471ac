// The header, single structures, groups and nested bags, and the sizes and versions they need;
// the walk over a bag's items is in pcf/item_walk.cpp.
//
// Grammar of what is written (pcf/format.h):
//   message   := header parameter*
//   parameter := single | list | group parameter*
// Every structure is stored whole or not at all: a structure is stored only when it fits in
// full, so nothing is ever written past the buffer's length. Pad bytes and reserved fields are
// written as zero, so that a bag always gives the same bytes.
#include "pcf/parm_writer.h"

#include <span>

#include "bag/bag_read.h"
#include "frame/failure_record.h"
#include "frame/function_ids.h"
#include "frame/records.h"
#include "pcf/format.h"
#include "pcf/parm_store.h"
#include "platform/xcs/xcs.h"
#include "bag/bag_display.h"

namespace zai {
namespace {

constexpr const char* kUnitId = "@(#) lib/zu/avxzaip0";
constexpr int32_t kProbeSingle = 6;

// The group structure for a nested bag item and the nested bag's items behind it.
void writeGroup(const zaiPROPERTY& item, zaiPCFCONTROL* ctl, Codes& codes) {
  // No room test is needed here: zaiWriteSinglePCFParm calls this after the whole group, inner
  // items included, was found to fit.
  unsigned char* group = ctl->buffer + ctl->dataLength;
  storeCommon(group, PCF_GROUP, pcfGroupLength(), item.selector);
  // The count must start at zero because the nested pass adds to it in place, through the counter
  // address handed down below.
  store32(group + PcfGroupLayout::kParameterCount, 0);
  // The group structure has to be counted before the nested call, whose space, position and base
  // are all taken from the new dataLength.
  if (!advance(ctl, pcfGroupLength(), codes)) return;
  int64_t written = 0;
  zaiNestedBagToPCFParms(nestedBag(item), ctl->bufferLength - ctl->dataLength,
                         ctl->buffer + ctl->dataLength, ctl->base + ctl->dataLength,
                         ctl->depth + 1, &written, group + PcfGroupLayout::kParameterCount, codes);
  // The nested pass counted on its own control area, so its bytes are added to this level here.
  if (codes.ok()) advance(ctl, written, codes);
}

}  // namespace

bool advance(zaiPCFCONTROL* ctl, int64_t size, Codes& codes) {
  // The size is added before the test, so after a failure dataLength includes the structure that
  // went too far. The limit is for the whole message: with base 2000000000, a dataLength of
  // 147483647 still passes and one byte more fails.
  ctl->dataLength += size;
  if (ctl->base + ctl->dataLength > kMaxMessageLength) codes.fail(ZAI_RC_BUFFER_LENGTH);
  return codes.ok();
}

void countStored(zaiPCFCONTROL* ctl, unsigned char* counter) {
  unsigned char* count = ctl->header != nullptr ? ctl->header + PcfHeaderLayout::kParameterCount
                                                : counter;
  // A pass that merely counts bytes has neither header nor counter. Otherwise the field was set to
  // zero when its structure was stored, and is raised in place.
  if (count != nullptr) store32(count, load32(count) + 1);
}

void invalidItemRecord(FnId fn, int32_t probe, const zaiPROPERTY& item, int line) {
  xcsINSERTS inserts = makeInserts(static_cast<uint32_t>(item.itemType));
  xcsSaveFileContextSccsId(kUnitId, line);
  xcsDUMPDESC dump{};
  xcsBuildDumpPtrFmt(&dump, 1, "Invalid zaiPROPERTY", &item, sizeof(zaiPROPERTY), 0, 0);
  xcsProbeFn(fn.component, fn.function, probe, kInvalidItemMessage, &inserts, &dump, 0, 0);
}

namespace {

// What readSystem found: the values cannot be had so; they can; they can, and the bag's first
// nine slots hold its only system items, all integers.
enum class SystemRead : uint8_t { kNo, kYes, kInFront };

SystemRead readSystem(const zaiBAG* bag, std::initializer_list<int32_t> wanted,
                      int32_t (&values)[9]) {
  if (wanted.size() == 1) {
    // One selector: its own lookup costs less than a look at all nine.
    const int32_t selector = *wanted.begin();
    std::span<const int32_t> slots = selectorSlots(bag, selector);
    if (slots.size() != 1) return SystemRead::kNo;
    const zaiPROPERTY* item = itemAt(bag, slots.front());
    if (item->itemType != ZAI_ITEM_INTEGER) return SystemRead::kNo;
    values[-selector - 1] = item->value.integer;
    return SystemRead::kYes;
  }
  // One bit per selector -1 to -9: seen once, seen again, seen with another type.
  uint32_t once = 0;
  uint32_t again = 0;
  uint32_t other = 0;
  const ItemsView items(bag);
  std::span<const int32_t> slots = selectorSlots(bag, ZAI_SEL_ALL_SYSTEM);
  if (slots.size() == 9 && slots.front() == 0 && slots.back() == 8) {
    // The nine system items of a new bag at its first slots: nine distinct selectors of -1 to -9
    // are each there once.
    for (int32_t slot = 0; slot < 9; slot++) {
      const zaiPROPERTY* item = items[slot];
      const auto k = static_cast<uint32_t>(-(item->selector + 1));
      if (k >= 9 || item->itemType != ZAI_ITEM_INTEGER) break;
      once |= 1u << k;
      values[k] = item->value.integer;
    }
    if (once == 0x1FF) return SystemRead::kInFront;
    once = 0;
  }
  for (int32_t slot : slots) {
    const zaiPROPERTY* item = items[slot];
    const auto k = static_cast<uint32_t>(-(item->selector + 1));
    if (k >= 9) continue;
    const uint32_t bit = 1u << k;
    again |= once & bit;
    once |= bit;
    if (item->itemType == ZAI_ITEM_INTEGER) {
      values[k] = item->value.integer;
    } else {
      other |= bit;
    }
  }
  uint32_t need = 0;
  for (int32_t selector : wanted) need |= 1u << (-selector - 1);
  return other == 0 && (once & ~again & need) == need ? SystemRead::kYes : SystemRead::kNo;
}

}  // namespace

bool readSystemIntegers(const zaiBAG* bag, std::initializer_list<int32_t> wanted,
                        int32_t (&values)[9]) {
  return readSystem(bag, wanted, values) != SystemRead::kNo;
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
    const SystemRead read =
        traceActive(ctl) ? SystemRead::kNo
                         : readSystem(bag,
                                      {ZAI_SEL_TYPE, ZAI_SEL_VERSION, ZAI_SEL_MSG_SEQ_NUMBER,
                                       ZAI_SEL_CONTROL, ZAI_SEL_COMP_CODE, ZAI_SEL_REASON},
                                      system);
    if (read == SystemRead::kInFront) ctl->plainFrom = 9;
    if (read != SystemRead::kNo) {
      for (const PcfHeaderMirror& f : kPcfHeaderMirrors) {
        if (f.selector != ZAI_SEL_COMMAND) store32(h + f.offset, system[-f.selector - 1]);
      }
      ctl->headerType = system[-ZAI_SEL_TYPE - 1];
      // A version of 1 is raised by the walk over the items, which looks at every one anyway.
      if (system[-ZAI_SEL_VERSION - 1] == kPcfVersion1) {
        ctl->deferredVersion = h + PcfHeaderLayout::kVersion;
      }
    } else {
      for (const PcfHeaderMirror& f : kPcfHeaderMirrors) {
        if (f.selector == ZAI_SEL_COMMAND) continue;  // the caller's, not the bag's
        int32_t value = 0;
        readInteger(bag, f.selector, ZAI_INDEX_ONLY, &value, codes);
        if (!codes.ok()) break;
        if (f.selector == ZAI_SEL_TYPE) ctl->headerType = value;
        if (f.selector == ZAI_SEL_VERSION && value == kPcfVersion1) {
          zaiCheckRequiredVersion(bag, &value, codes);
        }
        store32(h + f.offset, value);
      }
    }
  }
  ctl->dataLength += kPcfHeaderLength;
  dumpControlArea(fn::kWritePCFHeader, ctl);
}

void zaiWriteSinglePCFParm(const zaiPROPERTY& item, zaiPCFCONTROL* ctl, unsigned char* counter,
                           Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kWriteSinglePCFParm, &codes.rc, ctl->thread);
  int64_t size = 0;
  int64_t dataLength = 0;
  // For a nested bag this is a full counting pass, repeated at each level, so an item inside two
  // groups is counted twice before it is written.
  zaiGetParameterSize(item, ctl, &size, &dataLength, codes);
  if (!codes.ok()) return;
  if (!fits(ctl, size)) {
    // A group that does not fit is counted as a whole, without a visit to its items for writing.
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
  ControlArea area;
  zaiPCFCONTROL* ctl =
      area.prepare(fn::kNestedBagToPCFParms, nested, 0, position, space, base, depth, codes);
  if (ctl == nullptr) return;
  writeBagItems(nested, ctl, counter, codes);
  *length = ctl->dataLength;
  if (codes.ok() && *length > space) codes.fail(ZAI_RC_BUFFER_LENGTH);
}

}  // namespace zai
