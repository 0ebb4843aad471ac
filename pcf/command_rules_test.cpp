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

struct Item {
  int32_t selector;
  int32_t type;  // ZAI_ITEM_INTEGER, _STRING or _BYTE_STRING
  int32_t value = 0;
};

constexpr int32_t kInt = ZAI_ITEM_INTEGER;
constexpr int32_t kStr = ZAI_ITEM_STRING;
constexpr int32_t kBytes = ZAI_ITEM_BYTE_STRING;
constexpr int32_t kCommandBag = ZAI_OPT_COMMAND_BAG | ZAI_OPT_REORDER;

struct RuleCase {
  const char* name;
  int32_t command;
  std::vector<Item> items;
  int32_t reason;              // 0: success
  std::vector<int32_t> order;  // indexes of the items in the message (on failure: counted)
  int32_t options = kCommandBag;
};

std::string textOf(const Item& item) { return "v" + std::to_string(item.selector); }

void add(int32_t bag, const Item& item) {
  switch (item.type) {
    case kInt: return addInt(bag, item.selector, item.value);
    case kStr: return addString(bag, item.selector, textOf(item), 0);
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

class PcfRequired : public ::testing::TestWithParam<RuleCase> {};

TEST_P(PcfRequired, WritesTheRequiredParametersFirst) {
  const RuleCase& c = GetParam();
  ScopedBag bag(c.options);
  setInt(bag, ZAI_SEL_COMMAND, c.command);
  for (const Item& item : c.items) add(bag, item);
  const int32_t type = (c.options & ZAI_OPT_COMMAND_BAG) ? 1 : 8;
  PcfBuilder m(H{.type = type,
                 .version = std::any_of(c.items.begin(), c.items.end(),
                                        [](const Item& i) { return i.type == kBytes; })
                                ? 2
                                : 1,
                 .command = c.command});
  for (int32_t i : c.order) append(m, c.items[static_cast<size_t>(i)]);
  if (c.reason == 0) {
    EXPECT_MESSAGE(writeAll(bag), m);
  } else {
    Written w = toBuffer(bag, 4096);
    EXPECT_EQ(w.codes, failed(c.reason));
    EXPECT_EQ(w.dataLength, m.size()) << "counted before the failure";
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, PcfRequired, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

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
  addInt(bag, 1264, 7);
  Written w = toBuffer(bag, 4096);
  EXPECT_EQ(w.codes, failed(ZAI_RC_PARAMETER_MISSING));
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
  EXPECT_MESSAGE(writeAll(bag), PcfBuilder(H{.type = 1, .version = 1, .command = 13})
                                    .string(2016, 0, "NAME")
                                    .integerList(1002, {20, 30}));
}

TEST(PcfInquiryTable, EveryCommandAndNone) {
  struct Row {
    int32_t command;
    int32_t selector;
  };
  static const Row kRows[] = {
      {2, 1001},   {7, 1003},   {13, 1002},  {25, 1015},  {36, 1004},  {41, 1026},  {42, 1524},
      {70, 1093},  {83, 1019},  {85, 1107},  {87, 1114},  {97, 1222},  {98, 1223},  {115, 1133},
      {121, 1151}, {122, 1156}, {153, 1224}, {154, 1225}, {161, 1229}, {169, 1264}, {174, 1269},
      {176, 1287}, {182, 1294}, {183, 1301}, {185, 1318}};
  for (const Row& r : kRows) {
    int32_t selector = 0;
    zai::Codes c;
    zaiMapInquiryFromCommand(r.command, &selector, c);
    EXPECT_TRUE(c.ok()) << r.command;
    EXPECT_EQ(selector, r.selector) << r.command;
    EXPECT_TRUE(isAlwaysListSelector(r.selector));
  }
  int32_t selector = -5;
  zai::Codes c;
  zaiMapInquiryFromCommand(3, &selector, c);
  EXPECT_EQ(c.rc, ZAI_RC_INQUIRY_COMMAND);
  EXPECT_EQ(selector, -5) << "output unchanged";
  EXPECT_FALSE(isAlwaysListSelector(1074));
  EXPECT_FALSE(isAlwaysListSelector(1000));
}

}  // namespace
}  // namespace zai::test
