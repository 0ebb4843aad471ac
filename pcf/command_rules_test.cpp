// Required parameters of commands and the inquiry table: whole messages compared byte for byte.
#include "pcf/command_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "writer_test_util.h"

namespace zai::test {
namespace {

using H = PcfHeader;

// Checks the rule tables by writing bags and comparing the result with messages assembled by
// PcfBuilder. Each RuleCase gives a command and items in the order they enter the bag; the
// parameterised test puts them in with add, then builds the expected message with append in the
// sequence that the case's order field names. Both helpers take their text from textOf, so the two
// sides agree. Separate tests cover the list step, an administration bag and the inquiry table.
struct Item {
  int32_t selector;
  int32_t type;  // ZAI_ITEM_INTEGER, _STRING or _BYTE_STRING
  int32_t value = 0;
};

constexpr int32_t kInt = ZAI_ITEM_INTEGER;
constexpr int32_t kStr = ZAI_ITEM_STRING;
constexpr int32_t kBytes = ZAI_ITEM_BYTE_STRING;
// The rules need both options: the last two cases of kRuleCases leave one out each and expect
// command 13 to succeed without its 2016.
constexpr int32_t kCommandBag = ZAI_OPT_COMMAND_BAG | ZAI_OPT_REORDER;

struct RuleCase {
  const char* name;
  int32_t command;
  std::vector<Item> items;
  int32_t reason;              // 0: success
  // For example {2, 0, 1} expects the third item added to come first, then the first and the
  // second. Items that no step asks for follow the required ones in bag order.
  std::vector<int32_t> order;  // indexes of the items in the message (on failure: counted)
  // Comes last with a default, so only a case about another kind of bag has to name it.
  int32_t options = kCommandBag;
};

// The text carries the selector, as in "v2016", so a value written under the wrong selector shows
// up in the comparison. Repeated items of one selector have equal text.
std::string textOf(const Item& item) { return "v" + std::to_string(item.selector); }

void add(int32_t bag, const Item& item) {
  switch (item.type) {
    case kInt: return addInt(bag, item.selector, item.value);
    case kStr: return addString(bag, item.selector, textOf(item), 0);
    // Takes kBytes, the one type the cases use besides the two above.
    default: return addBytes(bag, item.selector, textOf(item));
  }
}

void append(PcfBuilder& m, const Item& item) {
  switch (item.type) {
    case kInt: m.integer(item.selector, item.value); break;
    case kStr: m.string(item.selector, 0, textOf(item)); break;
    default: m.byteString(item.selector, textOf(item));
  }
}

const RuleCase kRuleCases[] = {
    {"MandatoryMissing", 13, {{20, kInt, 1}, {3, kInt, 2}}, ZAI_RC_PARAMETER_MISSING, {}},
    {"OptionalAbsent", 13, {{3, kInt, 5}, {2016, kStr}}, 0, {1, 0}},
    {"MandatoryAndOptional", 13, {{20, kInt, 9}, {3, kInt, 5}, {2016, kStr}}, 0, {2, 0, 1}},
    {"MandatoryRepeated", 13, {{2016, kStr}, {2016, kStr}}, ZAI_RC_SELECTOR_NOT_UNIQUE, {}},
    {"OptionalRepeated", 13, {{2016, kStr}, {20, kInt}, {20, kInt}}, ZAI_RC_SELECTOR_NOT_UNIQUE, {0}},
    {"MandatoryMistyped", 13, {{2016, kInt, 1}}, ZAI_RC_WRONG_ITEM_TYPE, {}},
    {"SecondMandatoryMistyped", 8, {{20, kStr}, {2016, kStr}}, ZAI_RC_WRONG_ITEM_TYPE, {1}},
    {"ThreeMandatory", 10, {{20, kInt, 4}, {3002, kStr}, {3001, kStr}}, 0, {2, 1, 0}},
    {"ElseTakesTheSecond", 71, {{1, kInt, 1}, {2030, kStr}}, 0, {1, 0}},
    {"ElseNotNeeded", 71, {{2030, kStr}, {2029, kStr}}, 0, {1, 0}},
    {"ElseBothAbsent", 71, {{1, kInt, 1}}, ZAI_RC_PARAMETER_MISSING, {}},
    {"ElseChainToTheThird", 132, {{5, kInt, 1}, {1231, kInt, 2}}, 0, {1, 0}},
    {"ElseChainFirstWins", 132, {{1231, kInt, 2}, {2030, kStr}, {2029, kStr}}, 0, {2, 0, 1}},
    {"ElseChainThirdMistyped", 146, {{1231, kStr}}, ZAI_RC_WRONG_ITEM_TYPE, {}},
    // An else alternative follows only an absent parameter: one present twice or of another
    // type ends the writing with its own codes, whatever the alternatives hold.
    {"Else71FirstRepeated", 71, {{2029, kStr}, {2029, kStr}, {2030, kStr}},
     ZAI_RC_SELECTOR_NOT_UNIQUE, {}},
    {"Else72FirstMistyped", 72, {{2029, kInt, 1}, {2030, kStr}}, ZAI_RC_WRONG_ITEM_TYPE, {}},
    {"Else74FirstRepeated", 74, {{2029, kStr}, {2029, kStr}, {2015, kStr}, {1086, kInt, 3}},
     ZAI_RC_SELECTOR_NOT_UNIQUE, {}},
    {"Else74FirstMistyped", 74, {{2029, kInt, 1}, {2015, kStr}, {1086, kInt, 3}},
     ZAI_RC_WRONG_ITEM_TYPE, {}},
    {"Else74SecondRepeated", 74,
     {{2029, kStr}, {2032, kStr}, {2032, kStr}, {2015, kStr}, {1086, kInt, 3}},
     ZAI_RC_SELECTOR_NOT_UNIQUE, {0}},
    {"Else74SecondMistyped", 74, {{2029, kStr}, {2032, kInt, 1}, {2015, kStr}, {1086, kInt, 3}},
     ZAI_RC_WRONG_ITEM_TYPE, {0}},
    {"Else132FirstRepeated", 132, {{2029, kStr}, {2029, kStr}, {2030, kStr}, {1231, kInt, 2}},
     ZAI_RC_SELECTOR_NOT_UNIQUE, {}},
    {"Else146FirstMistyped", 146, {{2029, kInt, 1}, {2030, kStr}, {1231, kInt, 2}},
     ZAI_RC_WRONG_ITEM_TYPE, {}},
    {"Else132FirstAbsent", 132, {{5, kInt, 1}, {2030, kStr}, {1231, kInt, 2}}, 0, {1, 0, 2}},
    {"Else146SecondRepeated", 146, {{2030, kStr}, {2030, kStr}, {1231, kInt, 2}},
     ZAI_RC_SELECTOR_NOT_UNIQUE, {}},
    {"Else132SecondMistyped", 132, {{2030, kInt, 1}, {1231, kInt, 2}}, ZAI_RC_WRONG_ITEM_TYPE,
     {}},
    {"IfPresentFirst", 85, {{1, kInt, 1}, {7006, kBytes}, {7007, kBytes}}, 0, {1, 0, 2}},
    {"IfPresentElse", 85, {{1, kInt, 1}, {7007, kBytes}}, 0, {1, 0}},
    {"IfPresentNeither", 85, {{1, kInt, 1}}, ZAI_RC_PARAMETER_MISSING, {}},
    {"IfPresentRepeatedTakesTheElse", 85, {{7006, kBytes}, {7006, kBytes}, {7007, kBytes}}, 0,
     {2, 0, 1}},
    {"IfPresentStringOrBytes", 176, {{7016, kBytes}}, 0, {0}},
    {"Command74AllThree", 74, {{1086, kInt, 3}, {2032, kStr}, {2029, kStr}}, 0, {2, 1, 0}},
    {"Command74SecondAbsent", 74, {{1086, kInt, 3}, {2015, kStr}, {2029, kStr}}, 0, {2, 1, 0}},
    {"Command74FirstAbsent", 74, {{1086, kInt, 3}, {2032, kStr}, {2015, kStr}}, 0, {2, 0, 1}},
    {"Command74FallbackAbsent", 74, {{1086, kInt, 3}, {2029, kStr}}, ZAI_RC_PARAMETER_MISSING,
     {1}},
    {"Command74LastAbsent", 74, {{2029, kStr}, {2032, kStr}}, ZAI_RC_PARAMETER_MISSING, {0, 1}},
    {"Command177FlagSet", 177, {{1273, kInt, 1}, {3152, kStr}, {2092, kStr}}, 0, {2, 1, 0}},
    {"Command177FlagClear", 177, {{1273, kInt, 0}, {3152, kStr}, {2092, kStr}},
     ZAI_RC_PARAMETER_MISSING, {2, 1}},
    {"Command177AllFour", 177, {{3154, kStr}, {3152, kStr}, {2094, kStr}, {2092, kStr}}, 0,
     {2, 1, 0, 3}},
    {"Command177FirstFailureStands", 177, {{3154, kStr}, {3152, kStr}},
     ZAI_RC_PARAMETER_MISSING, {}},
    {"Command177SecondFailureStands", 177, {{3154, kStr}, {2092, kStr}},
     ZAI_RC_PARAMETER_MISSING, {1}},
    {"Command177FlagOfAnotherType", 177, {{1273, kStr}, {3152, kStr}, {2094, kStr}},
     ZAI_RC_PARAMETER_MISSING, {2, 1}},
    {"FourMandatory", 171, {{2094, kStr}, {208, kInt, 1}, {3149, kStr}, {3150, kStr}}, 0,
     {3, 2, 1, 0}},
    {"NoEntry", 2, {{5, kInt, 1}}, 0, {0}},
    {"OutsideTheRange", 185, {{5, kInt, 1}}, 0, {0}},
    {"UserBagHasNoRules", 13, {{5, kInt, 1}}, 0, {0}, ZAI_OPT_REORDER},
    {"WithoutReorderNoRules", 13, {{5, kInt, 1}}, 0, {0}, ZAI_OPT_COMMAND_BAG},
};

// Holds no state, since each case makes its own bag in the test body.
class PcfRequired : public ::testing::TestWithParam<RuleCase> {};

TEST_P(PcfRequired, WritesTheRequiredParametersFirst) {
  const RuleCase& c = GetParam();
  ScopedBag bag(c.options);
  setInt(bag, ZAI_SEL_COMMAND, c.command);
  for (const Item& item : c.items) add(bag, item);
  const int32_t type = (c.options & ZAI_OPT_COMMAND_BAG) ? 1 : 8;
  // The expected version is 2 when the case has a byte string item and 1 otherwise.
  PcfBuilder m(H{.type = type,
                 .version = std::any_of(c.items.begin(), c.items.end(),
                                        [](const Item& i) { return i.type == kBytes; })
                                ? 2
                                : 1,
                 .command = c.command});
  // For a failing case this adds only the parameters written before the failure, so that m.size()
  // is the length to expect.
  for (int32_t i : c.order) append(m, c.items[static_cast<size_t>(i)]);
  if (c.reason == 0) {
    EXPECT_MESSAGE(writeAll(bag), m);
  } else {
    // The buffer has ample room for these few items, so the failure comes from the rules and not
    // from lack of space.
    Written w = toBuffer(bag, 4096);
    EXPECT_EQ(w.codes, failed(c.reason));
    // In SecondMandatoryMistyped, 2016 is counted before the mistyped 20 fails, so the length
    // covers the header and that one string.
    EXPECT_EQ(w.dataLength, m.size()) << "counted before the failure";
  }
}

// The case name becomes part of the test name. GoogleTest needs such names to be unique and
// without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Steps, PcfRequired, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Mixes the inquiry items with one stored directly under 1264, the selector the inquiry table
// gives for 169. All three values form one list in bag order, ahead of selector 1, which was added
// first.
TEST(PcfRequiredList, Command169ListsEveryInquiryItemFirst) {
  ScopedBag bag(kCommandBag);
  setInt(bag, ZAI_SEL_COMMAND, 169);
  addInt(bag, 1, 5);
  addInt(bag, ZAI_SEL_INQUIRY, 20);
  addInt(bag, 1264, 7);
  addInt(bag, ZAI_SEL_INQUIRY, 30);
  EXPECT_MESSAGE(writeAll(bag), PcfBuilder(H{.type = 1, .version = 1, .command = 169})
                                    .integerList(1264, {20, 7, 30})
                                    .integer(1, 5));
}

TEST(PcfRequiredList, Command169WithoutInquiryItems) {
  ScopedBag bag(kCommandBag);
  setInt(bag, ZAI_SEL_COMMAND, 169);
  // An item under 1264 does not meet the rule by itself, because the step looks for
  // ZAI_SEL_INQUIRY.
  addInt(bag, 1264, 7);
  Written w = toBuffer(bag, 4096);
  EXPECT_EQ(w.codes, failed(ZAI_RC_PARAMETER_MISSING));
  // Only the header has been counted when the first step fails.
  EXPECT_EQ(w.dataLength, 36);
}

// Required parameters come right after the header also in an administration bag, whose list
// form then gathers the rest.
TEST(PcfRequiredList, AdministrationBagWithRequiredAndInquiry) {
  ScopedBag bag(ZAI_OPT_ADMIN_BAG);
  setInt(bag, ZAI_SEL_COMMAND, 13);
  addInquiry(bag, 20);
  addInquiry(bag, 30);
  zai::Codes ic;
  zaiAddString(record(bag), 2016, view("NAME"), 0, ic);
  // The name was added last but is expected first, as the required 2016 of command 13. The two
  // inquiry items follow as a list under 1002, that command's selector in the inquiry table.
  EXPECT_MESSAGE(writeAll(bag), PcfBuilder(H{.type = 1, .version = 1, .command = 13})
                                    .string(2016, 0, "NAME")
                                    .integerList(1002, {20, 30}));
}

// The required-parameter table row by row. `written` are the parameters a row writes first, in
// its order, when every parameter it names is present; `alternatives` are those it names as
// alternatives, which the ordinary walk then writes.
struct RequiredRow {
  std::vector<int32_t> commands;
  std::vector<Item> written;
  std::vector<Item> alternatives = {};
};

constexpr int32_t kInquiryItem = -1;  // an inquiry item: a list under the command's selector

Item S(int32_t selector) { return {selector, kStr}; }
Item N(int32_t selector) { return {selector, kInt, 7}; }
Item B(int32_t selector) { return {selector, kBytes}; }

const RequiredRow kRequiredRows[] = {
    {{3, 5, 6, 7, 19}, {S(2012)}},
    {{4}, {S(3003), S(3004)}},
    {{8, 11}, {S(2016), N(20)}},
    {{9, 12, 17, 18, 41}, {S(2016)}},
    {{10}, {S(3001), S(3002), N(20)}},
    {{13}, {S(2016), N(20)}},
    {{16}, {N(1078)}},
    {{20, 24, 26, 27, 28, 29, 42}, {S(3501)}},
    {{21, 23}, {S(3501), N(1511)}},
    {{22}, {S(3007), S(3008), N(1511)}},
    {{25}, {S(3501), N(1511)}},
    {{30}, {S(2008)}},
    {{32, 34, 35, 36, 37}, {S(2010)}},
    {{33}, {S(3005), S(3006)}},
    {{38}, {N(1017), S(3014)}},
    {{39}, {S(3501), N(1516)}},
    {{70}, {S(2031)}},
    {{71, 72}, {S(2029)}, {S(2030)}},
    {{73}, {S(2029)}},
    {{74}, {S(2029), S(2032), N(1086)}, {S(2015)}},
    {{79, 82, 83, 84}, {S(2045)}},
    {{80}, {S(3009), S(3010), N(66)}},
    {{81}, {S(2045), N(66), S(2053)}},
    {{85}, {B(7006)}, {B(7007)}},
    {{86}, {B(7006)}},
    {{87}, {N(1228), N(1016), S(3067)}},
    {{88}, {N(1228), N(1016), N(1118), S(3068)}},
    {{89, 90}, {S(3067), N(1016)}},
    {{92}, {N(1086)}},
    {{93, 95}, {S(3554), N(1501)}},
    {{94}, {S(3124), S(3125)}},
    {{96, 97, 98}, {S(3554)}},
    {{101, 105, 108, 112, 115, 116, 129, 147}, {S(2039)}},
    {{102, 109, 113, 122, 148}, {S(2022)}},
    {{110}, {S(3093), S(3094)}},
    {{111}, {S(3104), S(3105)}},
    {{127}, {S(3001)}},
    {{132, 146}, {S(2029)}, {S(2030), N(1231)}},
    {{133}, {S(3025)}},
    {{134, 136, 137}, {N(1175)}},
    {{149, 152, 153, 154, 155, 156}, {S(2077)}},
    {{150}, {S(3126), S(3127)}},
    {{151}, {S(2077), S(2079)}},
    {{169}, {{ZAI_SEL_INQUIRY, kInquiryItem, 7}}},
    {{170}, {S(2092), N(208)}},
    {{171}, {S(3150), S(3149), N(208), S(2094)}},
    {{172}, {S(2092), N(208), S(2094)}},
    {{173, 174, 175}, {S(2092)}},
    {{176, 178, 179, 182}, {S(3152)}, {B(7016)}},
    {{177}, {S(2094), S(3152), S(3154)}, {S(2092)}},
    {{181}, {S(3163), S(3164)}},
    {{183}, {S(2094)}},
    {{184}, {S(2094), N(1305)}},
};

void addRequired(int32_t bag, const Item& item) {
  if (item.type == kInquiryItem) return addInt(bag, ZAI_SEL_INQUIRY, item.value);
  add(bag, item);
}

void appendRequired(PcfBuilder& m, int32_t command, const Item& item) {
  if (item.type == kInquiryItem) {
    int32_t selector = 0;
    zai::Codes c;
    zaiMapInquiryFromCommand(command, &selector, c);
    m.integerList(selector, {item.value});
    return;
  }
  append(m, item);
}

// A command bag of command holding an unrelated integer first, then items in the order given.
struct CommandBag {
  ScopedBag bag{kCommandBag};
  int32_t version = 1;
  CommandBag(int32_t command, const std::vector<Item>& items) {
    setInt(bag, ZAI_SEL_COMMAND, command);
    add(bag, kUnrelated);
    for (const Item& item : items) {
      addRequired(bag, item);
      if (item.type == kBytes) version = 2;
    }
  }
  static constexpr Item kUnrelated{1, kInt, 1};
};

// Every row, every command of it: with all its parameters present, added in reverse order, the
// written ones come first in the row's order and the rest follow in bag order; with the first
// one (and its alternatives) absent the write fails with 2321 before any parameter.
TEST(PcfRequiredTable, EveryRowWritesItsParametersFirstAndRequiresTheFirst) {
  for (const RequiredRow& row : kRequiredRows) {
    for (int32_t command : row.commands) {
      SCOPED_TRACE("command " + std::to_string(command));
      std::vector<Item> items = row.alternatives;
      items.insert(items.end(), row.written.rbegin(), row.written.rend());
      CommandBag all(command, items);
      PcfBuilder m(H{.type = 1, .version = all.version, .command = command});
      for (const Item& item : row.written) appendRequired(m, command, item);
      append(m, CommandBag::kUnrelated);
      for (const Item& item : row.alternatives) append(m, item);
      EXPECT_MESSAGE(writeAll(all.bag), m);

      CommandBag lacking(command, {row.written.rbegin(), row.written.rend() - 1});
      Written w = toBuffer(lacking.bag, 4096);
      EXPECT_EQ(w.codes, failed(ZAI_RC_PARAMETER_MISSING));
      EXPECT_EQ(w.dataLength, 36) << "nothing written before the failure";
    }
  }
}

// For every command from 0 to past the last of the table: in a bag with list form, its inquiry
// items and its list selector's integers make one list under the selector that the inquiry table
// gives the command; a command without an entry gives 2324.
TEST(PcfInquiryTable, InquiryItemsListedUnderTheCommandsSelector) {
  struct Row {
    int32_t command;
    int32_t selector;
  };
  static const Row kRows[] = {
      {2, 1001},   {7, 1003},   {13, 1002},  {25, 1015},  {36, 1004},  {41, 1026},  {42, 1524},
      {70, 1093},  {83, 1019},  {85, 1107},  {87, 1114},  {97, 1222},  {98, 1223},  {115, 1133},
      {121, 1151}, {122, 1156}, {153, 1224}, {154, 1225}, {161, 1229}, {169, 1264}, {174, 1269},
      {176, 1287}, {182, 1294}, {183, 1301}, {185, 1318}};
  for (int32_t command = 0; command <= 190; command++) {
    SCOPED_TRACE("command " + std::to_string(command));
    const Row* row = std::find_if(std::begin(kRows), std::end(kRows),
                                  [command](const Row& r) { return r.command == command; });
    ScopedBag bag(ZAI_OPT_COMMAND_BAG | ZAI_OPT_LIST_FORM);
    setInt(bag, ZAI_SEL_COMMAND, command);
    addInt(bag, ZAI_SEL_INQUIRY, 20);
    if (row == std::end(kRows)) {
      Written w = toBuffer(bag, 4096);
      EXPECT_EQ(w.codes, failed(ZAI_RC_INQUIRY_COMMAND));
      continue;
    }
    addInt(bag, row->selector, 40);
    addInt(bag, ZAI_SEL_INQUIRY, 30);
    EXPECT_MESSAGE(writeAll(bag), PcfBuilder(H{.type = 1, .version = 1, .command = command})
                                      .integerList(row->selector, {20, 40, 30}));
  }
}

// Selectors beside those of the inquiry table, inside its range or not, are written singly.
TEST(PcfInquiryTable, OtherSelectorsAreNotListed) {
  ScopedBag bag(ZAI_OPT_COMMAND_BAG | ZAI_OPT_LIST_FORM);
  PcfBuilder m(H{.type = 1, .version = 1});
  for (int32_t selector : {1000, 1005, 1263, 1265, 1525}) {
    addInt(bag, selector, 1);
    m.integer(selector, 1);
  }
  EXPECT_MESSAGE(writeAll(bag), m);
}

}  // namespace
}  // namespace zai::test
