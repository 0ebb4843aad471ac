// The walk over the items of a bag, and its quiet way.
//
// With nothing reaching the trace, the items are written without the calls that record and
// trace, for as long as they need none. The decision is the single-or-list rule's, the bytes
// those of the store functions the full calls use; only the records of the calls are missing, so
// that the pass over a large bag costs little more than copying its bytes. The quiet way takes
// the items that are surely single integers or strings, within what surely fits, in a loop of its
// own and passes over system items; every other item goes to plainStep, which follows the whole
// rule, and a run of integers to writeIntegerRun. Both work on locals, as every store into the
// buffer could otherwise change the walk's state in memory.
#include <algorithm>

#include "bag/bag_read.h"
#include "pcf/command_rules.h"
#include "pcf/format.h"
#include "pcf/list_rule.h"
#include "pcf/parm_store.h"
#include "pcf/parm_writer.h"
#include "pcf/repeated_selectors.h"

namespace zai {
namespace {

// The state of the quiet way: where it stores, what it has counted, stored and seen. The hot
// loop holds the figures in locals and hands them over around each step it leaves to the rest.
struct PlainState {
  int64_t at;
  int32_t stored;
  int32_t needs;
};

struct PlainWalk {
  const zaiBAG* bag;
  zaiPCFCONTROL* ctl;
  unsigned char* counter;
  Codes* codes;
  ItemsView items;
  unsigned char* buffer;
  int64_t room;
  int64_t limit;
  const unsigned char* flags;  // null when the bag keeps none
  PlainState st;
  bool stop;  // the run ends: an item for the full calls, or a failure
};

void handOver(zaiPCFCONTROL* ctl, unsigned char* counter, PlainState& st) {
  ctl->dataLength = st.at;
  ctl->versionSeen = st.needs;
  unsigned char* count = ctl->header != nullptr ? ctl->header + PcfHeaderLayout::kParameterCount
                                                : counter;
  if (st.stored > 0 && count != nullptr) store32(count, load32(count) + st.stored);
  st.stored = 0;
}

template <bool listForm>
bool writtenAt(const unsigned char* flags, int32_t k) {
  // A bag with list form always has its written flags.
  return (listForm || flags != nullptr) && flags[k] != 0;
}

// The list of a run of integers of one type (1 or 7) under item's selector, which is not always
// listed, from i on without reorder: it takes the items while they join. The full walk also
// maps inquiry items, but none joins here: a mapped selector is always listed, and a command
// without one fails at the item's turn. Returns the index of the first item behind the run. It
// works on locals: every store into the buffer could otherwise change the walk's state.
template <bool listForm, int32_t type>
[[gnu::noinline]] int32_t writeIntegerRun(PlainWalk& w, int32_t i, const zaiPROPERTY& item) {
  static_assert(type == ZAI_ITEM_INTEGER || type == ZAI_ITEM_INTEGER64);
  constexpr PcfListShape shape = listShapeOf(type);
  constexpr int64_t width = type == ZAI_ITEM_INTEGER64 ? PcfInteger64ListLayout::kElement
                                                       : PcfIntegerListLayout::kElement;
  const ItemsView items = w.items;
  const int32_t n = items.size();
  const int32_t s = item.selector;
  unsigned char* const buffer = w.buffer;
  const int64_t room = w.room;
  const int64_t limit = w.limit;
  const unsigned char* const flags = w.flags;
  unsigned char* const written = listForm || flags != nullptr ? writtenFlags(w.ctl) : nullptr;
  int64_t at = w.st.at;
  unsigned char* list = nullptr;
  if (at + shape.fixed <= room) {
    list = buffer + at;
    storeListHeader(list, shape, s, item, 0);
    w.st.stored++;
  }
  at += shape.fixed;
  int32_t j = i;
  for (; j < n && at <= limit; j++) {
    const zaiPROPERTY* member = items[j];
    if (member == nullptr || member->selector != s || member->itemType != type) break;
    if (writtenAt<listForm>(flags, j)) continue;
    if (list != nullptr && at + width <= room) {
      storeListValue(list, shape, buffer + at, *member, width);
    }
    at += width;
    if (written != nullptr) written[j] = 1;
  }
  w.st.at = at;
  if (at > limit) {
    w.codes->fail(ZAI_RC_BUFFER_LENGTH);
    w.stop = true;
  }
  return j;
}

// The item at i by the whole single-or-list rule: a list, any single structure, a structure past
// what surely fits. Returns the index of the next item to look at; sets w.stop (and returns the
// index the run returns) when the run ends.
template <bool listForm, bool reorder>
[[gnu::noinline]] int32_t plainStep(PlainWalk& w, int32_t i) {
  zaiPCFCONTROL* const ctl = w.ctl;
  Codes& codes = *w.codes;
  PlainState& st = w.st;
  const RuleBag rb(w.bag, reorder);
  const zaiPROPERTY* item = rb.items[i];
  if (item == nullptr) {
    w.stop = true;
    return i;
  }
  const int32_t type = item->itemType;
  const int32_t s = item->selector;
  if (s < 0 || writtenAt<listForm>(w.flags, i)) {
    st.needs = raiseVersion(st.needs, type);
    return i + 1;
  }
  int32_t listSelector = s;
  const ListRule rule = listForm ? listRuleOf(*item, ctl, rb, i, &listSelector, codes)
                                 : ListRule::kSingle;
  if (rule == ListRule::kFailed) {
    w.stop = true;
    return i + 1;
  }
  st.needs = raiseVersion(st.needs, type);
  if (rule == ListRule::kList) {
    if (reorder || type == ZAI_ITEM_STRING || alwaysListed(s)) {
      handOver(ctl, w.counter, st);
      writeListFrom(*item, ctl, w.bag, i, listSelector, w.counter, codes);
      st.at = ctl->dataLength;
      w.stop = !codes.ok();
      return i + 1;
    }
    return type == ZAI_ITEM_INTEGER64 ? writeIntegerRun<listForm, ZAI_ITEM_INTEGER64>(w, i, *item)
                                      : writeIntegerRun<listForm, ZAI_ITEM_INTEGER>(w, i, *item);
  }
  const int64_t size = plainLength(*item);
  if (size < 0) {
    w.stop = true;
    return i;
  }
  if (st.at + size <= w.room) {
    // Integers and strings, the most of most bags, by their own store functions.
    unsigned char* p = w.buffer + st.at;
    if (type == ZAI_ITEM_INTEGER) {
      storeInteger(*item, p, size);
    } else if (type == ZAI_ITEM_STRING) {
      storeString(*item, p, size);
    } else {
      storeSingle(*item, p, size);
    }
    st.stored++;
  }
  st.at += size;
  if (st.at > w.limit) {
    codes.fail(ZAI_RC_BUFFER_LENGTH);
    w.stop = true;
  }
  return i + 1;
}

// The walk, compiled once for each pair of the bag's list and reorder options, so that the rule's
// tests of them fold away. Integers and strings need the lowest version, so only other items
// raise the version the walk has seen.
template <bool listForm, bool reorder>
int32_t writePlainRunOf(const zaiBAG* bag, zaiPCFCONTROL* ctl, unsigned char* counter,
                        int32_t index, Codes& codes) {
  PlainWalk w{bag,
              ctl,
              counter,
              &codes,
              ItemsView(bag),
              ctl->buffer,
              ctl->bufferLength,
              kMaxMessageLength - ctl->base,
              ctl->flagCount > 0 ? writtenFlags(ctl) : nullptr,
              {ctl->dataLength, 0, ctl->versionSeen},
              false};
  const ItemsView items = w.items;
  const int32_t n = items.size();
  unsigned char* const buffer = w.buffer;
  const unsigned char* const flags = w.flags;
  // A structure that ends within this fits the buffer and the greatest length both: one test.
  const int64_t sure = std::min(w.room, w.limit);
  int64_t at = w.st.at;
  int32_t stored = 0;
  // With reorder an item is single only when its selector occurs once: a small bag's selectors
  // are counted at the first such question, a larger bag's index asked each time.
  RepeatedSelectors counted;
  int32_t countedState = 0;  // 1: counted; -1: the bag is too large
  auto repeated = [&](int32_t selector) {
    if constexpr (listForm && reorder) {
      if (countedState == 0) countedState = counted.fill(items) ? 1 : -1;
      return countedState > 0 ? counted.repeated(selector)
                              : selectorSlots(bag, selector).size() > 1;
    } else {
      return false;
    }
  };
  // Without reorder, a list takes the items right behind its first one, and only lists mark
  // items written: from wherever the walk stands, the items written are a run right there. The
  // walk passes over that run at once and need not test the items behind it.
  constexpr bool runsOnly = listForm && !reorder;
  // Integer system items raise no version: the walk need not look at them.
  int32_t i = std::max(index, ctl->plainFrom);
  auto passWritten = [&] {
    if constexpr (runsOnly) {
      for (; i < n && flags[i] != 0; i++) {
        w.st.needs = raiseVersion(w.st.needs, items[i]->itemType);
      }
    }
  };
  passWritten();
  while (i < n) {
    const zaiPROPERTY* item = items[i];
    if (item != nullptr) {
      const int32_t s = item->selector;
      const int32_t type = item->itemType;
      if (s < 0) {
        if (type != ZAI_ITEM_INTEGER) w.st.needs = raiseVersion(w.st.needs, type);
        i++;
        continue;
      }
      // Single by the rule: not written yet, not always listed and, with list form, followed by
      // an item of another selector, and with reorder the only one of its selector.
      if ((runsOnly || !writtenAt<listForm>(flags, i)) && !inAlwaysListRange(s)) {
        const bool joined = listForm && i + 1 < n && items[i + 1]->selector == s;
        if (type == ZAI_ITEM_INTEGER) {
          if (!joined) {
            const int64_t size = pcfIntegerLength();
            if (at + size <= sure && !repeated(s)) [[likely]] {
              storeInteger(*item, buffer + at, size);
              stored++;
              at += size;
              i++;
              continue;
            }
          } else if (!reorder && items[i + 1]->itemType == ZAI_ITEM_INTEGER) {
            // The rule's list of integers.
            w.st.at = at;
            w.st.stored += stored;
            i = writeIntegerRun<listForm, ZAI_ITEM_INTEGER>(w, i, *item);
            at = w.st.at;
            stored = 0;
            if (w.stop) break;
            continue;
          }
        } else if (type == ZAI_ITEM_STRING && !joined) {
          const int64_t size = pcfStringLength(itemLength(*item));
          if (at + size <= sure && !repeated(s)) [[likely]] {
            storeString(*item, buffer + at, size);
            stored++;
            at += size;
            i++;
            continue;
          }
        }
      }
    }
    w.st.at = at;
    w.st.stored += stored;
    i = plainStep<listForm, reorder>(w, i);
    at = w.st.at;
    stored = 0;
    if (w.stop) break;
    passWritten();
  }
  w.st.at = at;
  w.st.stored += stored;
  handOver(ctl, counter, w.st);
  return i;
}

// Writes the items of bag from index on: single structures and lists (by writeListFrom, or, for
// a run of integers without reorder, directly), system items and items already written passed
// over. Returns the index of the first item left to the full calls (one the walk cannot carry,
// which they report), or the index after the failure that ended the walk.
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

}  // namespace zai
