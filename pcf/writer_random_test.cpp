// Random bags of every item type, lists, inquiry items and nested groups: the writer's short ways
// (nothing reaching the trace) and its full calls (tracing) give the same bytes, the length asked
// for first always suffices, and every shorter buffer ends with 2005 and that same length.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "writer_test_util.h"

namespace zai::test {
namespace {

constexpr int32_t kSelectors[] = {5, 6, 7, 1001, 1003, ZAI_SEL_INQUIRY};
constexpr int32_t kOptions[] = {ZAI_OPT_NONE, ZAI_OPT_LIST_FORM, ZAI_OPT_REORDER,
                                ZAI_OPT_LIST_FORM | ZAI_OPT_REORDER};

// Items of one type per selector, as adds demand: the type is drawn once per selector and bag.
void fill(int32_t bag, std::mt19937& random, int32_t depth) {
  std::uniform_int_distribution<int32_t> pick(0, 99);
  int32_t typeOf[std::size(kSelectors)];
  for (int32_t& t : typeOf) {
    static constexpr int32_t kTypes[] = {ZAI_ITEM_INTEGER, ZAI_ITEM_INTEGER, ZAI_ITEM_STRING,
                                         ZAI_ITEM_STRING, ZAI_ITEM_INTEGER64, ZAI_ITEM_BYTE_STRING,
                                         ZAI_ITEM_INTEGER_FILTER, ZAI_ITEM_STRING_FILTER,
                                         ZAI_ITEM_BYTE_STRING_FILTER};
    t = kTypes[pick(random) % std::size(kTypes)];
  }
  const int32_t items = pick(random) % 40;
  for (int32_t i = 0; i < items; i++) {
    size_t k = static_cast<size_t>(pick(random)) % std::size(kSelectors);
    if (depth > 0 && kSelectors[k] == ZAI_SEL_INQUIRY) k = 0;  // nested bags have no command
    const int32_t selector = kSelectors[k];
    // Inquiry items are integers; lists of other types under the always-list selectors are
    // refused (2312), so those stay integers and strings.
    int32_t type = typeOf[k];
    if (selector == ZAI_SEL_INQUIRY) type = ZAI_ITEM_INTEGER;
    if (selector >= 1001 && type != ZAI_ITEM_INTEGER && type != ZAI_ITEM_STRING) {
      type = ZAI_ITEM_INTEGER;
    }
    typeOf[k] = type;
    const std::string text(static_cast<size_t>(pick(random) % 9), static_cast<char>('a' + i));
    const int32_t ccsid = pick(random) % 3 == 0 ? 1208 : 850;
    switch (type) {
      case ZAI_ITEM_INTEGER: addInt(bag, selector, pick(random)); break;
      case ZAI_ITEM_STRING: addString(bag, selector, text, ccsid); break;
      case ZAI_ITEM_INTEGER64: addInt64(bag, selector, int64_t{pick(random)} << 33); break;
      case ZAI_ITEM_BYTE_STRING: addBytes(bag, selector, text); break;
      case ZAI_ITEM_INTEGER_FILTER: addIntFilter(bag, selector, pick(random), ZAI_FILTER_LESS); break;
      case ZAI_ITEM_STRING_FILTER: addStringFilter(bag, selector, text, ccsid, ZAI_FILTER_LIKE); break;
      default: addBytesFilter(bag, selector, text, ZAI_FILTER_EQUAL); break;
    }
    if (depth < 3 && pick(random) < 15) fill(nestNew(bag, 100 + depth), random, depth + 1);
  }
}

TEST(PcfWriterRandom, ShortWaysAndFullCallsAgree) {
  std::mt19937 random(20261224);
  std::uniform_int_distribution<int32_t> pick(0, 99);
  int32_t written = 0;
  for (int32_t round = 0; round < 200; round++) {
    ScopedBag bag(kOptions[round % 4]);
    // Commands 2 and 13 map inquiry items; 0 has no mapping, so some bags fail with 2324.
    static constexpr int32_t kCommands[] = {0, 2, 13};
    setInt(bag, ZAI_SEL_COMMAND, kCommands[pick(random) % 3]);
    fill(bag, random, 0);
    Written asked = toBuffer(bag, 0);
    if (asked.codes != failed(ZAI_RC_BUFFER_LENGTH)) continue;  // a bag the writer cannot carry
    Written w = toBuffer(bag, asked.dataLength);
    ASSERT_EQ(w.codes, kOk) << "round " << round;
    ASSERT_EQ(w.dataLength, asked.dataLength) << "round " << round;
    const int32_t shorter = asked.dataLength - 1 - pick(random) % asked.dataLength;
    Written cut = toBuffer(bag, shorter);
    ASSERT_EQ(cut.codes, failed(ZAI_RC_BUFFER_LENGTH)) << "round " << round;
    ASSERT_EQ(cut.dataLength, asked.dataLength) << "round " << round;
    written++;
  }
  EXPECT_GT(written, 100) << "most bags are ones the writer can carry";
}

}  // namespace
}  // namespace zai::test
