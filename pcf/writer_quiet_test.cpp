// The writer's short ways where they take a shortcut: the selectors of a bag with reorder counted
// by the walk or asked of the index, strings of the lengths copied in line, and system items out
// of their first slots, twice or of another type (which only internal calls can make). The short ways (nothing reaching the trace)
// and the full calls (tracing) must give the same bytes and codes.
#include <gtest/gtest.h>

#include <string>

#include "bag/integers.h"
#include "bag/item_store.h"
#include "bag/removal.h"
#include "pcf/format.h"
#include "writer_test_util.h"

namespace zai::test {
namespace {

using H = PcfHeader;

// A system item added again by the internal call, which takes any selector, and its first
// occurrence deleted: it moves behind the user items.
void moveToEnd(int32_t bag, int32_t selector, int32_t value) {
  zai::Codes c;
  zaiAddInteger(record(bag), selector, value, c);
  expectOk(c, "adding a system item");
  zaiDeleteItem(record(bag), selector, 0, true, c);
  expectOk(c, "deleting its first occurrence");
}

TEST(PcfWriterQuiet, SystemItemsBehindTheUserItems) {
  for (const int32_t options : {ZAI_OPT_LIST_FORM, ZAI_OPT_LIST_FORM | ZAI_OPT_REORDER}) {
    ScopedBag bag(options);
    addInt(bag, 1, 5);
    addInt(bag, 2, 6);
    addInt(bag, 2, 7);
    moveToEnd(bag, ZAI_SEL_TYPE, 2);
    moveToEnd(bag, ZAI_SEL_COMMAND, 42);
    moveToEnd(bag, ZAI_SEL_REASON, 3008);
    addString(bag, 3, "abc", 850);
    EXPECT_MESSAGE(writeAll(bag),
                   PcfBuilder(H{.type = 2, .version = 1, .command = 42, .reason = 3008})
                       .integer(1, 5)
                       .integerList(2, {6, 7})
                       .string(3, 850, "abc"));
  }
}

TEST(PcfWriterQuiet, ReorderGathersRepeatedSelectorsInSmallAndLargerBags) {
  // 54 items are counted by the walk itself, 69 asked of the selector index.
  for (const int32_t singles : {30, 40}) {
    ScopedBag bag(ZAI_OPT_LIST_FORM | ZAI_OPT_REORDER);
    PcfBuilder m(H{.version = 1});
    for (int32_t k = 0; k < singles; k++) addInt(bag, 100 + k, k);
    for (int32_t k = 0; k < singles; k += 2) addInt(bag, 100 + k, 1000 + k);
    addString(bag, 99, "once", 850);
    for (int32_t k = 0; k < singles; k++) {
      if (k % 2 == 0) {
        m.integerList(100 + k, {k, 1000 + k});
      } else {
        m.integer(100 + k, k);
      }
    }
    m.string(99, 850, "once");
    EXPECT_MESSAGE(writeAll(bag), m);
  }
}

TEST(PcfWriterQuiet, StringsOfEveryLengthAroundTheMovesInLine) {
  ScopedBag bag(ZAI_OPT_LIST_FORM);
  PcfBuilder m(H{.version = 1});
  int32_t selector = 1;
  for (const size_t n : {1, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 200}) {
    std::string text;
    for (size_t k = 0; k < n; k++) text += static_cast<char>('!' + k % 90);
    addString(bag, selector, text, 850);
    m.string(selector++, 850, text);
  }
  EXPECT_MESSAGE(writeAll(bag), m);
}

TEST(PcfWriterQuiet, SystemItemTwice) {
  ScopedBag bag(ZAI_OPT_LIST_FORM);
  addInt(bag, 1, 5);
  zai::Codes c;
  zaiAddInteger(record(bag), ZAI_SEL_MSG_SEQ_NUMBER, 2, c);
  expectOk(c, "adding a system item");
  EXPECT_EQ(toBuffer(bag, 1024).codes, failed(ZAI_RC_SELECTOR_NOT_UNIQUE));
}

TEST(PcfWriterQuiet, SystemItemOfAnotherType) {
  // A reason of 64 bits cannot be read as the header's integer: both ways fail alike.
  ScopedBag bag(ZAI_OPT_LIST_FORM);
  addInt(bag, 1, 5);
  zaiPROPERTY* reason = itemAt(record(bag), slotsOf(record(bag), ZAI_SEL_REASON).front());
  reason->itemType = ZAI_ITEM_INTEGER64;
  reason->value.integer64 = 0;
  EXPECT_EQ(toBuffer(bag, 1024).codes, failed(ZAI_RC_WRONG_ITEM_TYPE));
  reason->itemType = ZAI_ITEM_INTEGER;
  EXPECT_EQ(toBuffer(bag, 1024).codes, kOk);
}

}  // namespace
}  // namespace zai::test
