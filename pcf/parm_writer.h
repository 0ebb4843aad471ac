// The parts of the message writer: the header, single structures, lists, groups, and the sizes
// and versions they need. Each works on one control area (pcf/control_area.h) and, like the
// whole writer, counts every structure whether or not it was stored. A parameter counter is the
// address of a 32-bit count field in the buffer (a group's parameter count), or null.
#ifndef ZAI_PCF_PARM_WRITER_H
#define ZAI_PCF_PARM_WRITER_H

#include <cstdint>
#include <initializer_list>
#include <iterator>

#include "bag/bag.h"
#include "frame/byte_view.h"
#include "frame/codes.h"
#include "frame/function_ids.h"
#include "frame/records.h"
#include "pcf/control_area.h"
#include "pcf/format.h"

namespace zai {

// The header at the data length when it fits, its fields from the bag's system items (a version
// of 1 raised to what the items need); 36 is counted in every case.
void zaiWritePCFHeader(const zaiBAG* bag, zaiPCFCONTROL* ctl, Codes& codes);

// The items of bag in bag order, system items and items already written passed over: by the
// single-or-list rule when the bag has list form, otherwise singly. Stops at the first failure.
void writeBagItems(const zaiBAG* bag, zaiPCFCONTROL* ctl, unsigned char* counter, Codes& codes);

// Whether anything written on the thread of tb can reach the trace (records, parameter lines,
// dumps).
inline bool traceActive(const xihTHREADBLOCK* tb) {
  return tb != nullptr &&
         (tb->traceActive != 0 || xihProcess.traceAll.load(std::memory_order_relaxed) != 0);
}
inline bool traceActive(const zaiPCFCONTROL* ctl) { return traceActive(ctl->thread); }
inline bool quietThread() { return !traceActive(callingThread()); }

// One structure for one item, a group with the nested bag's items for a nested bag.
void zaiWriteSinglePCFParm(const zaiPROPERTY& item, zaiPCFCONTROL* ctl, unsigned char* counter,
                           Codes& codes);
// The item at index of bag, singly or gathered with later items of its selector into a list.
void zaiWriteSingleOrListPCFParm(const zaiPROPERTY& item, zaiPCFCONTROL* ctl, const zaiBAG* bag,
                                 int32_t index, unsigned char* counter, Codes& codes);
// The fixed part of a list structure for item under selector; opens the list.
void zaiWritePCFListHeader(const zaiPROPERTY& item, zaiPCFCONTROL* ctl, int32_t selector,
                           Codes& codes);
// One element of item appended to the open list.
void zaiWritePCFListValue(const zaiPROPERTY& item, zaiPCFCONTROL* ctl, Codes& codes);

// The nested bag's items written at position into space bytes (base: where position lies in the
// whole message; depth: the groups above it); *length receives the bytes counted, counter the
// structures stored. 2005 when they do not fit.
void zaiNestedBagToPCFParms(const zaiBAG* nested, int64_t space, unsigned char* position,
                            int64_t base, int32_t depth, int64_t* length, unsigned char* counter,
                            Codes& codes);

// The structure length of item written singly at ctl's data length; for a string or byte-string
// filter *dataLength receives its length n (otherwise 0). A nested bag must be a live group bag
// (2320, 2325) no deeper than kPcfMaxGroupDepth groups (2303).
void zaiGetParameterSize(const zaiPROPERTY& item, const zaiPCFCONTROL* ctl, int64_t* size,
                         int64_t* dataLength, Codes& codes);
// The exact bytes the items of a nested bag take when written from base on, depth groups below
// the top, lists and inner groups included.
void zaiGetGroupSize(const zaiBAG* bag, int64_t base, int32_t depth, int64_t* size, Codes& codes);
// Lowest header version the bag's own items need.
void zaiCheckRequiredVersion(const zaiBAG* bag, int32_t* version, Codes& codes);
// Largest length among the unwritten strings from start on that can join item's list (same
// selector and character set), or -1 when there is none.
int32_t zaiFindLargestString(const zaiBAG* bag, zaiPCFCONTROL* ctl, const zaiPROPERTY& item,
                             int32_t start);

// The values of the integer system items -1 to -9 of bag, by -selector - 1, when each of the
// selectors named in wanted occurs exactly once and as an integer (and, for more than one, no
// system item is of another type); false otherwise (the caller then reads them one by one, which
// reports what is wrong). One look at the system items, or at the one selector wanted.
bool readSystemIntegers(const zaiBAG* bag, std::initializer_list<int32_t> wanted,
                        int32_t (&values)[9]);

// The lowest header version an item of this type needs, by a table.
inline int32_t versionOf(int32_t itemType) {
  static constexpr int32_t kByType[] = {
      pcfVersionOfItemType(0), pcfVersionOfItemType(1), pcfVersionOfItemType(2),
      pcfVersionOfItemType(3), pcfVersionOfItemType(4), pcfVersionOfItemType(5),
      pcfVersionOfItemType(6), pcfVersionOfItemType(7), pcfVersionOfItemType(8)};
  const auto t = static_cast<uint32_t>(itemType);
  return t < std::size(kByType) ? kByType[t] : kPcfVersion1;
}

// needs, never below the lowest version, raised to what an item of this type needs. Integers and
// strings, the most of most bags, need the lowest and pass without a look at the table.
inline int32_t raiseVersion(int32_t needs, int32_t itemType) {
  static_assert(pcfVersionOfItemType(ZAI_ITEM_INTEGER) == kPcfVersion1 &&
                pcfVersionOfItemType(ZAI_ITEM_STRING) == kPcfVersion1);
  if (itemType == ZAI_ITEM_INTEGER || itemType == ZAI_ITEM_STRING) return needs;
  const int32_t version = versionOf(itemType);
  return version > needs ? version : needs;
}

// Counts size bytes at the data length; 2005 once the whole message would pass 2^31 - 1 bytes.
bool advance(zaiPCFCONTROL* ctl, int64_t size, Codes& codes);
inline bool fits(const zaiPCFCONTROL* ctl, int64_t size) {
  return ctl->dataLength + size <= ctl->bufferLength;
}
// One more structure stored: counted in the header when there is one, else in counter.
void countStored(zaiPCFCONTROL* ctl, unsigned char* counter);

// The failure record of an item of an impossible type, under the writer's component and the
// function fn.
void invalidItemRecord(FnId fn, int32_t probe, const zaiPROPERTY& item, int line);

inline constexpr uint32_t kInvalidItemMessage = 536895778;

}  // namespace zai

#endif  // ZAI_PCF_PARM_WRITER_H
