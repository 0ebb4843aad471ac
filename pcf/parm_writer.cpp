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
#include "frame/failure_record.h"
#include "frame/function_ids.h"
#include "frame/records.h"
#include "pcf/command_rules.h"
#include "pcf/format.h"
#include "pcf/list_rule.h"
#include "pcf/parm_store.h"
#include "platform/xcs/xcs.h"
#include "bag/bag_display.h"

namespace zai {
namespace {

constexpr const char* kUnitId = "@(#) lib/zu/avxzaip0";
constexpr int32_t kProbeSingle = 6;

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
    if (item->itemType != ZAI_ITEM_INTEGER) {
      integers = false;
    } else {
      values[k] = itemInteger(*item);
    }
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
      if (!known) readInteger(bag, f.selector, ZAI_INDEX_ONLY, &value, codes);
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

namespace {

// The state of the short way, held in locals while it stores, handed to the control area
// before any call that works on it.
struct PlainState {
  int64_t at;
  int32_t stored;
  int32_t needs;
};

void handOver(zaiPCFCONTROL* ctl, unsigned char* counter, PlainState& st) {
  ctl->dataLength = st.at;
  ctl->versionSeen = st.needs;
  unsigned char* count = ctl->header != nullptr ? ctl->header + PcfHeaderLayout::kParameterCount
                                                : counter;
  if (st.stored > 0 && count != nullptr) store32(count, load32(count) + st.stored);
  st.stored = 0;
}

// Writes the items from index on without the calls that trace, for as long as they need none:
// single structures, and, without reorder, a list of integers that takes a run of items. Other
// lists go to writeListFrom; an item it cannot carry is left to the full calls, which report it.
// Returns the index of the first item left. The decision is the single-or-list rule's, the bytes
// those of the store functions the full calls use; only the records of the calls are missing,
// so that the pass over a large bag costs little more than copying its bytes.
// The walk is compiled once for each pair of the bag's list and reorder options, so that the
// rule's tests of them fold away.
template <bool listForm, bool reorder>
int32_t writePlainRunOf(const zaiBAG* bag, zaiPCFCONTROL* ctl, unsigned char* counter,
                        int32_t index, Codes& codes) {
  const RuleBag rb(bag, reorder);
  const int32_t n = rb.items.size();
  unsigned char* const buffer = ctl->buffer;
  const int64_t room = ctl->bufferLength;
  const int64_t limit = kMaxMessageLength - ctl->base;
  const unsigned char* flags = ctl->flagCount > 0 ? writtenFlags(ctl) : nullptr;
  PlainState st{ctl->dataLength, 0, ctl->versionSeen};
  int32_t i = index;
  for (; i < n; i++) {
    const zaiPROPERTY* item = rb.items[i];
    if (item == nullptr) break;
    const int32_t type = item->itemType;
    st.needs = raiseVersion(st.needs, type);
    const int32_t s = item->selector;
    if (s < 0 || (flags != nullptr && flags[i] != 0)) continue;
    int32_t listSelector = s;
    const ListRule rule = listForm ? listRuleOf(*item, ctl, rb, i, &listSelector, codes)
                                   : ListRule::kSingle;
    if (rule != ListRule::kSingle) {
      if (rule == ListRule::kFailed) {
        i++;
        break;
      }
      if (reorder || type == ZAI_ITEM_STRING || alwaysListed(s)) {
        handOver(ctl, counter, st);
        writeListFrom(*item, ctl, bag, i, listSelector, counter, codes);
        st.at = ctl->dataLength;
        if (!codes.ok()) {
          i++;
          break;
        }
        continue;
      }
      // A run of integers under a selector that is not always listed: the list takes the items
      // from i on while they join. The full walk also maps inquiry items, but none joins here:
      // a mapped selector is always listed, and a command without one fails at the item's turn.
      const PcfListShape shape = listShapeOf(type);
      const int64_t width = type == ZAI_ITEM_INTEGER64 ? PcfInteger64ListLayout::kElement
                                                       : PcfIntegerListLayout::kElement;
      unsigned char* list = nullptr;
      if (st.at + shape.fixed <= room) {
        list = buffer + st.at;
        storeListHeader(list, shape, s, *item, 0);
        st.stored++;
      }
      st.at += shape.fixed;
      int32_t j = i;
      for (; j < n && st.at <= limit; j++) {
        const zaiPROPERTY* member = rb.items[j];
        if (member == nullptr || member->selector != s || !canShareList(*item, *member)) break;
        if (flags != nullptr && flags[j] != 0) continue;
        if (list != nullptr && st.at + width <= room) {
          storeListValue(list, shape, buffer + st.at, *member, width);
        }
        st.at += width;
        markWritten(ctl, j);
      }
      if (st.at > limit) {
        codes.fail(ZAI_RC_BUFFER_LENGTH);
        i = j;
        break;
      }
      i = j - 1;
      continue;
    }
    // Integers and strings, the most of most bags, by their own store functions.
    int64_t size;
    if (type == ZAI_ITEM_INTEGER) {
      size = pcfIntegerLength();
      if (st.at + size <= room) {
        storeInteger(*item, buffer + st.at, size);
        st.stored++;
      }
    } else if (type == ZAI_ITEM_STRING) {
      size = pcfStringLength(itemLength(*item));
      if (st.at + size <= room) {
        storeString(*item, buffer + st.at, size);
        st.stored++;
      }
    } else {
      size = plainLength(*item);
      if (size < 0) break;
      if (st.at + size <= room) {
        storeSingle(*item, buffer + st.at, size);
        st.stored++;
      }
    }
    st.at += size;
    if (st.at > limit) {
      codes.fail(ZAI_RC_BUFFER_LENGTH);
      i++;
      break;
    }
  }
  handOver(ctl, counter, st);
  return i;
}

int32_t writePlainRun(const zaiBAG* bag, zaiPCFCONTROL* ctl, unsigned char* counter,
                      int32_t index, Codes& codes) {
  if (!listsItems(bag)) return writePlainRunOf<false, false>(bag, ctl, counter, index, codes);
  if (reordersItems(bag)) return writePlainRunOf<true, true>(bag, ctl, counter, index, codes);
  return writePlainRunOf<true, false>(bag, ctl, counter, index, codes);
}

}  // namespace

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
    ctl->versionSeen = raiseVersion(ctl->versionSeen, item->itemType);
    if (item->selector < 0 || isWritten(ctl, i)) continue;
    if (listsItems(bag)) {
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
  ControlArea area;
  zaiPCFCONTROL* ctl =
      area.prepare(fn::kNestedBagToPCFParms, nested, 0, position, space, base, depth, codes);
  if (ctl == nullptr) return;
  writeBagItems(nested, ctl, counter, codes);
  *length = ctl->dataLength;
  if (codes.ok() && *length > space) codes.fail(ZAI_RC_BUFFER_LENGTH);
}

}  // namespace zai
