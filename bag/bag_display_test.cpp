// The bag display: its own switch, the heading, and the line of every item type.
#include "bag/bag_display.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bag/bag_handles.h"
#include "bag/nesting.h"
#include "test_support.h"
#include "zai.h"

namespace zai::test {
namespace {

constexpr FnId kCaller{25, 129};

// The display's records: its parameter lines as text, its dumps as "dump:<bytes>".
std::vector<std::string> display(int32_t handle, XcsTraceSettings settings = {true, 0x80420,
                                                                              -1, false, true}) {
  TraceCapture capture(settings);
  zaiDisplayBag(kCaller, resolveBag(handle));
  std::vector<std::string> lines;
  for (const XcsTraceRecord& r : capture.take()) {
    EXPECT_EQ(r.component, kCaller.component);
    EXPECT_EQ(r.function, kCaller.function);
    if (r.kind == XcsTraceRecord::Kind::kParms) {
      EXPECT_EQ(r.parmKind, 2);
      lines.push_back(r.text);
    } else if (r.kind == XcsTraceRecord::Kind::kDataDetail) {
      lines.push_back("dump:" + std::string(r.data.begin(), r.data.end()));
    } else {
      ADD_FAILURE() << "a record that is not a line or a dump";
    }
  }
  return lines;
}

std::string heading(int32_t handle) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "Bag Details %p", static_cast<void*>(resolveBag(handle)));
  return buf;
}

TEST(BagDisplayTest, NewBagShowsItsNineSystemItems) {
  ScopedBag bag;
  std::vector<std::string> expected = {heading(bag), "Size:9", "Index: Selector: Value:"};
  const int32_t selectors[] = {-8, -1, -2, -9, -3, -4, -5, -6, -7};
  const int32_t values[] = {0, 0, 8, 1, 0, 1, 1, 0, 0};
  for (int32_t i = 0; i < 9; i++) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "  %-2d     %-4d     (%d)", i, selectors[i], values[i]);
    expected.push_back(buf);
  }
  EXPECT_EQ(display(bag), expected);
}

TEST(BagDisplayTest, OneLineForEveryItemType) {
  ScopedBag bag;
  ScopedBag group(ZAI_OPT_GROUP_BAG);
  Codes c;
  zaiVXSetInteger(bag, ZAI_SEL_CCSID, 0, 850, &c.cc, &c.rc);
  zaiVXAddInteger(bag, 1, -3, &c.cc, &c.rc);
  zaiVXAddString(bag, 2001, -1, "text", &c.cc, &c.rc);
  zaiVXAddString(bag, 2002, 0, nullptr, &c.cc, &c.rc);
  zaiVXAddByteString(bag, 6001, 2, reinterpret_cast<const unsigned char*>("\x01\x02"), &c.cc,
                     &c.rc);
  zaiVXAddInteger64(bag, 7, (int64_t{1} << 32) + 5, &c.cc, &c.rc);
  zaiVXAddIntegerFilter(bag, 8, 77, ZAI_FILTER_LESS, &c.cc, &c.rc);
  zaiVXAddStringFilter(bag, 2003, 1, "s", ZAI_FILTER_LIKE, &c.cc, &c.rc);
  zaiVXAddByteStringFilter(bag, 6002, 1, reinterpret_cast<const unsigned char*>("b"),
                           ZAI_FILTER_LIKE, &c.cc, &c.rc);
  zaiVXAddInteger(group, 3, 33, &c.cc, &c.rc);
  zaiVXAddBag(bag, 8001, group, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  const int32_t nested = group.handle();
  *group.address() = ZAI_NO_BAG;
  std::vector<std::string> lines = display(bag);
  ASSERT_EQ(lines.size(), 3u + 9u + 12u);
  EXPECT_EQ(lines[1], "Size:18");
  zaiBAG* record = resolveBag(bag);
  auto low32 = [&](int32_t slot) {
    char buf[32];
    uint32_t word = 0;
    std::memcpy(&word, &itemAt(record, slot)->value, 4);
    std::snprintf(buf, sizeof buf, "%p", reinterpret_cast<void*>(static_cast<uintptr_t>(word)));
    return std::string(buf);
  };
  char nestedText[32];
  std::snprintf(nestedText, sizeof nestedText, "%p",
                reinterpret_cast<void*>(static_cast<uintptr_t>(nested)));
  std::vector<std::string> items(lines.begin() + 12, lines.end());
  EXPECT_EQ(items, (std::vector<std::string>{
                       "  9      1        (-3)",
                       "  10     2001      ccsid: 850   String->", "dump:text",
                       "  11     2002      ccsid: 850   String->", "dump:",
                       "  12     6001      String->", "dump:\x01\x02",
                       "  13     7        (0x5)",
                       "  14     8        (0x4d)",
                       "  15     2003     (" + low32(15) + ")",
                       "  16     6002     (" + low32(16) + ")",
                       "  17     8001     (" + std::string(nestedText) + ")"}));
}

TEST(BagDisplayTest, WritesOnlyWithItsThreeOptionBits) {
  ScopedBag bag;
  struct {
    const char* name;
    XcsTraceSettings settings;
    bool written;
  } cases[] = {
      {"all three and parameter lines", {true, 0x80420, -1, false, true}, true},
      {"all bits", {true, 0xFFFFFFFF, -1, false, true}, true},
      {"without 0x20", {true, 0x80400, -1, true, true}, false},
      {"without 0x400", {true, 0x80020, -1, true, true}, false},
      {"without 0x80000", {true, 0x40420, -1, true, true}, false},
      {"parameter lines only", {true, 0xC0000, -1, true, true}, false},
      {"no shared word", {true, 0x80420, -1, true, false}, false},
      {"thread inactive, process switch", {false, 0x80420, -1, true, true}, true},
      {"thread inactive, no switch", {false, 0x80420, -1, false, true}, false},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(display(bag, t.settings).empty(), !t.written) << t.name;
  }
}

TEST(BagDisplayTest, WritesNoRecordsOfItsOwn) {
  ScopedBag bag;
  TraceCapture capture;
  zaiDisplayBag(kCaller, resolveBag(bag));
  for (const XcsTraceRecord& r : capture.take()) {
    EXPECT_NE(r.kind, XcsTraceRecord::Kind::kEntry);
    EXPECT_NE(r.kind, XcsTraceRecord::Kind::kExit);
  }
}

}  // namespace
}  // namespace zai::test
