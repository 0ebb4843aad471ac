// The inquiry table, the required-parameter table, and the steps that write a command's
// required parameters.
#include "pcf/command_rules.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "bag/bag_read.h"
#include "frame/function_ids.h"
#include "frame/records.h"
#include "pcf/parm_writer.h"

namespace zai {
namespace {

struct InquiryRow {
  int32_t command;
  int32_t selector;
};

// Command -> the always-list selector of its inquiry items.
constexpr InquiryRow kInquiryTable[] = {
    {2, 1001},   {7, 1003},   {13, 1002},  {25, 1015},  {36, 1004},  {41, 1026},  {42, 1524},
    {70, 1093},  {83, 1019},  {85, 1107},  {87, 1114},  {97, 1222},  {98, 1223},  {115, 1133},
    {121, 1151}, {122, 1156}, {153, 1224}, {154, 1225}, {161, 1229}, {169, 1264}, {174, 1269},
    {176, 1287}, {182, 1294}, {183, 1301}, {185, 1318},
};

constexpr int32_t I = ZAI_ITEM_INTEGER;
constexpr int32_t S = ZAI_ITEM_STRING;
constexpr int32_t B = ZAI_ITEM_BYTE_STRING;

enum class Kind : uint8_t {
  kEnd,
  kMandatory,      // exactly once, written singly
  kOptional,       // as mandatory, absence no failure
  kMandatoryList,  // at least once, by the single-or-list rule from its first occurrence
  kElse,           // mandatory, tried only when an earlier step found its parameter absent
  kIfPresent,      // mandatory `selector` when it occurs exactly once, else mandatory `other`
  kUnlessSet,      // mandatory `selector` unless `other` occurs once as an integer of `value`
};

struct Step {
  // These defaults make an unfilled array element a kEnd step: a row that lists two steps ends at
  // the third of its five elements.
  Kind kind = Kind::kEnd;
  int32_t selector = 0;
  int32_t type = 0;
  int32_t other = 0;
  int32_t otherType = 0;  // kIfPresent: type of `other`; kUnlessSet: the value
};

// The fields left out keep their defaults, so M(2012, S) yields kMandatory, 2012, S, 0, 0.
constexpr Step M(int32_t s, int32_t t) { return {Kind::kMandatory, s, t}; }
constexpr Step O(int32_t s, int32_t t) { return {Kind::kOptional, s, t}; }
constexpr Step L(int32_t s, int32_t t) { return {Kind::kMandatoryList, s, t}; }
constexpr Step E(int32_t s, int32_t t) { return {Kind::kElse, s, t}; }
// P(7006, B, 7007, B) writes 7006 when it occurs exactly once and otherwise demands 7007.
constexpr Step P(int32_t s, int32_t t, int32_t o, int32_t ot) { return {Kind::kIfPresent, s, t, o, ot}; }
// The value v travels in otherType, so U(3154, S, 1273, 1) drops the demand for 3154 when 1273
// occurs once as the integer 1.
constexpr Step U(int32_t s, int32_t t, int32_t o, int32_t v) { return {Kind::kUnlessSet, s, t, o, v}; }

struct RequiredRow {
  // Unused places are 0. The row from 101 to 147 fills all eight and has no 0; there the end of
  // the array ends the search.
  std::array<int32_t, 8> commands;  // 0 ends the list
  std::array<Step, 5> steps;        // kEnd ends the list
};

// Commands 3 to 184. A step that finds its parameter absent (2321) passes the failure on to the
// next kElse step, when there is one; every other failure (a repeated parameter, one of another
// type) ends the row there. Command 74 reads: 2029, and if that was written 2032; 2015 when
// either was absent; then 1086.
constexpr RequiredRow kRequiredTable[] = {
    {{3, 5, 6, 7, 19}, {M(2012, S)}},
    {{4}, {M(3003, S), M(3004, S)}},
    {{8, 11}, {M(2016, S), M(20, I)}},
    {{9, 12, 17, 18, 41}, {M(2016, S)}},
    {{10}, {M(3001, S), M(3002, S), M(20, I)}},
    {{13}, {M(2016, S), O(20, I)}},
    {{16}, {M(1078, I)}},
    {{20, 24, 26, 27, 28, 29, 42}, {M(3501, S)}},
    {{21, 23}, {M(3501, S), M(1511, I)}},
    {{22}, {M(3007, S), M(3008, S), M(1511, I)}},
    {{25}, {M(3501, S), O(1511, I)}},
    {{30}, {M(2008, S)}},
    {{32, 34, 35, 36, 37}, {M(2010, S)}},
    {{33}, {M(3005, S), M(3006, S)}},
    {{38}, {M(1017, I), M(3014, S)}},
    {{39}, {M(3501, S), M(1516, I)}},
    {{70}, {M(2031, S)}},
    {{71, 72}, {M(2029, S), E(2030, S)}},
    {{73}, {M(2029, S)}},
    {{74}, {M(2029, S), M(2032, S), E(2015, S), M(1086, I)}},
    {{79, 82, 83, 84}, {M(2045, S)}},
    {{80}, {M(3009, S), M(3010, S), M(66, I)}},
    {{81}, {M(2045, S), M(66, I), M(2053, S)}},
    {{85}, {P(7006, B, 7007, B)}},
    {{86}, {M(7006, B)}},
    {{87}, {M(1228, I), M(1016, I), M(3067, S)}},
    {{88}, {M(1228, I), M(1016, I), M(1118, I), M(3068, S)}},
    {{89, 90}, {M(3067, S), M(1016, I)}},
    {{92}, {M(1086, I)}},
    {{93, 95}, {M(3554, S), M(1501, I)}},
    {{94}, {M(3124, S), M(3125, S)}},
    {{96, 97, 98}, {M(3554, S)}},
    {{101, 105, 108, 112, 115, 116, 129, 147}, {M(2039, S)}},
    {{102, 109, 113, 122, 148}, {M(2022, S)}},
    {{110}, {M(3093, S), M(3094, S)}},
    {{111}, {M(3104, S), M(3105, S)}},
    {{127}, {M(3001, S)}},
    {{132, 146}, {M(2029, S), E(2030, S), E(1231, I)}},
    {{133}, {M(3025, S)}},
    {{134, 136, 137}, {M(1175, I)}},
    {{149, 152, 153, 154, 155, 156}, {M(2077, S)}},
    {{150}, {M(3126, S), M(3127, S)}},
    {{151}, {M(2077, S), M(2079, S)}},
    {{169}, {L(ZAI_SEL_INQUIRY, I)}},
    {{170}, {M(2092, S), M(208, I)}},
    {{171}, {M(3150, S), M(3149, S), M(208, I), M(2094, S)}},
    {{172}, {M(2092, S), M(208, I), M(2094, S)}},
    {{173, 174, 175}, {M(2092, S)}},
    {{176, 178, 179, 182}, {P(3152, S, 7016, B)}},
    {{177}, {P(2094, S, 2092, S), M(3152, S), U(3154, S, 1273, 1)}},
    {{181}, {M(3163, S), M(3164, S)}},
    {{183}, {M(2094, S)}},
    {{184}, {M(2094, S), M(1305, I)}},
};

// These bounds are the lowest and highest command in kRequiredTable. A row for a command outside
// them is not found unless they are widened with it.
constexpr int32_t kFirstRequired = 3;
constexpr int32_t kLastRequired = 184;

// Returns the first row that names the command, so a command belongs in one row only. Null means
// that nothing is required, which the caller treats as success.
const RequiredRow* requiredRowOf(int32_t command) {
  // The range check also keeps command 0 out. The loop compares before it looks for the end mark,
  // so 0 would otherwise match the unused tail of the first row.
  if (command < kFirstRequired || command > kLastRequired) return nullptr;
  for (const RequiredRow& row : kRequiredTable) {
    for (int32_t c : row.commands) {
      if (c == command) return &row;
      if (c == 0) break;
    }
  }
  return nullptr;
}

// The only occurrence of selector, from index 0 on.
const zaiPROPERTY* onlyOccurrence(const zaiBAG* bag, int32_t selector, int32_t* slot,
                                  Codes& codes) {
  return findItem(bag, 0, selector, ZAI_INDEX_ONLY, slot, codes);
}

// Looks up with its own Codes, so a failed lookup does not touch the caller's. A repeated item
// counts as not present: two 7006 items make the kIfPresent step of command 85 go on to 7007.
bool presentOnce(const zaiBAG* bag, int32_t selector) {
  int32_t slot = 0;
  Codes lookup;
  onlyOccurrence(bag, selector, &slot, lookup);
  return lookup.ok();
}

// The single write of a mandatory or optional step; absent is what absence turns into.
void writeOnce(FnId fn, const zaiBAG* bag, zaiPCFCONTROL* ctl, int32_t selector, int32_t type,
               bool optional, Codes& codes) {
  // Starting from cleared codes makes the outcome speak for this step alone.
  codes.clear();
  FunctionScope scope(fn, &codes.rc);
  int32_t slot = 0;
  const zaiPROPERTY* item = onlyOccurrence(bag, selector, &slot, codes);
  // Only absence is translated. A repeated item keeps the lookup's own code and leaves at the ok()
  // check below, for an optional step as well.
  if (codes.rc == ZAI_RC_SELECTOR_NOT_PRESENT) {
    if (optional) return codes.clear();
    return codes.fail(ZAI_RC_PARAMETER_MISSING);
  }
  if (!codes.ok()) return;
  // The type is compared before anything is written, so a mistyped item adds nothing to the
  // message.
  if (item->itemType != type) return codes.fail(ZAI_RC_WRONG_ITEM_TYPE);
  zaiWriteSinglePCFParm(*item, ctl, nullptr, codes);
  // The slot comes from the lookup and indexes the written flags. It is marked only after a
  // successful write.
  if (codes.ok()) markWritten(ctl, slot);
}

void runStep(const Step& step, const zaiBAG* bag, zaiPCFCONTROL* ctl, Codes& codes) {
  switch (step.kind) {
    case Kind::kMandatory:
    case Kind::kElse:
      return zaiWriteMandatoryParm(bag, ctl, step.selector, step.type, codes);
    case Kind::kOptional:
      return zaiWriteOptionalParm(bag, ctl, step.selector, step.type, codes);
    case Kind::kMandatoryList:
      return zaiWriteMandatoryListParm(bag, ctl, step.selector, step.type, codes);
    case Kind::kIfPresent:
      if (presentOnce(bag, step.selector)) {
        return zaiWriteMandatoryParm(bag, ctl, step.selector, step.type, codes);
      }
      return zaiWriteMandatoryParm(bag, ctl, step.other, step.otherType, codes);
    case Kind::kUnlessSet: {
      int32_t slot = 0;
      Codes lookup;
      const zaiPROPERTY* flag = onlyOccurrence(bag, step.other, &slot, lookup);
      if (lookup.ok() && flag->itemType == ZAI_ITEM_INTEGER && itemInteger(*flag) == step.otherType) {
        return codes.clear();
      }
      return zaiWriteMandatoryParm(bag, ctl, step.selector, step.type, codes);
    }
    case Kind::kEnd:
      return;
  }
}

}  // namespace

bool inquiryTableHolds(int32_t selector) {
  return std::any_of(std::begin(kInquiryTable), std::end(kInquiryTable),
                     [selector](const InquiryRow& r) { return r.selector == selector; });
}

void zaiMapInquiryFromCommand(int32_t command, int32_t* selector, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kMapInquiryFromCommand, &codes.rc);
  for (const InquiryRow& row : kInquiryTable) {
    if (row.command == command) {
      *selector = row.selector;
      return;
    }
  }
  codes.fail(ZAI_RC_INQUIRY_COMMAND);
}

void zaiWriteRequiredParmsForCmd(const zaiBAG* bag, zaiPCFCONTROL* ctl, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kWriteRequiredParmsForCmd, &codes.rc);
  const RequiredRow* row = requiredRowOf(ctl->command);
  if (row == nullptr) return;
  for (const Step& step : row->steps) {
    if (step.kind == Kind::kEnd) break;
    const bool absent = codes.rc == ZAI_RC_PARAMETER_MISSING;
    if (step.kind == Kind::kElse) {
      if (codes.ok()) continue;  // the parameter before it was written
      if (!absent) return;       // repeated or of another type: that failure stands
      codes.clear();
    } else if (absent) {
      continue;  // on to the next kElse step, if any
    } else if (!codes.ok()) {
      return;
    }
    runStep(step, bag, ctl, codes);
  }
}

void zaiWriteMandatoryParm(const zaiBAG* bag, zaiPCFCONTROL* ctl, int32_t selector,
                           int32_t itemType, Codes& codes) {
  writeOnce(fn::kWriteMandatoryParm, bag, ctl, selector, itemType, false, codes);
}

void zaiWriteOptionalParm(const zaiBAG* bag, zaiPCFCONTROL* ctl, int32_t selector,
                          int32_t itemType, Codes& codes) {
  writeOnce(fn::kWriteOptionalParm, bag, ctl, selector, itemType, true, codes);
}

void zaiWriteMandatoryListParm(const zaiBAG* bag, zaiPCFCONTROL* ctl, int32_t selector,
                               int32_t itemType, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kWriteMandatoryListParm, &codes.rc);
  int32_t slot = 0;
  const zaiPROPERTY* item = findItem(bag, 0, selector, 0, &slot, codes);
  if (codes.rc == ZAI_RC_SELECTOR_NOT_PRESENT) return codes.fail(ZAI_RC_PARAMETER_MISSING);
  if (!codes.ok()) return;
  if (item->itemType != itemType) return codes.fail(ZAI_RC_WRONG_ITEM_TYPE);
  zaiWriteSingleOrListPCFParm(*item, ctl, bag, slot, nullptr, codes);
  if (codes.ok()) markWritten(ctl, slot);
}

}  // namespace zai
