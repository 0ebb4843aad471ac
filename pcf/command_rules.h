// Command parameter rules: which parameters a command message must carry first, in which order,
// and the always-list selector under which a command lists the bag's inquiry items.
//
// Both are tables of data (command_rules.cpp), one row per group of commands; one routine walks
// a row's steps. Constant tables, safe from any thread.
#ifndef ZAI_PCF_COMMAND_RULES_H
#define ZAI_PCF_COMMAND_RULES_H

#include <cstdint>

#include "bag/bag.h"
#include "frame/codes.h"
#include "pcf/control_area.h"

namespace zai {

// One of the 25 selectors of the inquiry table: its items are always written as a list.
bool inquiryTableHolds(int32_t selector);
// The range that holds every selector of the inquiry table.
inline constexpr int32_t kFirstAlwaysListSelector = 1001;
inline constexpr int32_t kLastAlwaysListSelector = 1524;
inline bool inAlwaysListRange(int32_t selector) {
  return static_cast<uint32_t>(selector) - uint32_t{kFirstAlwaysListSelector} <=
         uint32_t{kLastAlwaysListSelector - kFirstAlwaysListSelector};
}
inline bool isAlwaysListSelector(int32_t selector) {
  return inAlwaysListRange(selector) && inquiryTableHolds(selector);
}

// The always-list selector of command's inquiry items into *selector; 2324 (output unchanged)
// for a command without one.
void zaiMapInquiryFromCommand(int32_t command, int32_t* selector, Codes& codes);

// Writes the required parameters of ctl's command right after the header, marking their items
// written. A command without an entry has none. A missing parameter gives 2321, a repeated one
// 2305, one of another item type 2312; the first failure ends the writing.
void zaiWriteRequiredParmsForCmd(const zaiBAG* bag, zaiPCFCONTROL* ctl, Codes& codes);

// The steps: selector must occur exactly once with itemType (2321 absent, 2305 repeated, 2312
// other type) and is written singly and marked written; an optional one may be absent; a
// mandatory list's selector occurs at least once and is written by the single-or-list rule from
// its first occurrence.
void zaiWriteMandatoryParm(const zaiBAG* bag, zaiPCFCONTROL* ctl, int32_t selector,
                           int32_t itemType, Codes& codes);
void zaiWriteOptionalParm(const zaiBAG* bag, zaiPCFCONTROL* ctl, int32_t selector,
                          int32_t itemType, Codes& codes);
void zaiWriteMandatoryListParm(const zaiBAG* bag, zaiPCFCONTROL* ctl, int32_t selector,
                               int32_t itemType, Codes& codes);

}  // namespace zai

#endif  // ZAI_PCF_COMMAND_RULES_H
