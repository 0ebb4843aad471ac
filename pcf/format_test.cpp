// The message format's tables: lengths, shapes and message kinds.
#include "pcf/format.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace zai {
namespace {

// Literal results rather than the layout constants are compared, so a changed fixed part shows up
// here. For a string of 5 bytes, 20 fixed bytes plus 5 rounded up to 8 give 28.
TEST(PcfFormat, LengthsRoundDataToFour) {
  EXPECT_EQ(up4(0), 0);
  EXPECT_EQ(up4(1), 4);
  EXPECT_EQ(up4(4), 4);
  EXPECT_EQ(up4(5), 8);
  EXPECT_EQ(pcfStringLength(5), 28);
  EXPECT_EQ(pcfStringLength(0), 20);
  // The elements are packed and only the whole list is padded: 24 + 3 * 5 = 39, rounded up to 40.
  // Padding each element to 8 would give 48.
  EXPECT_EQ(pcfStringListLength(3, 5), 40);
  EXPECT_EQ(pcfByteStringLength(3), 20);
  EXPECT_EQ(pcfStringFilterLength(1), 28);
  EXPECT_EQ(pcfByteStringFilterLength(8), 28);
  EXPECT_EQ(pcfIntegerListLength(2), 24);
  EXPECT_EQ(pcfInteger64ListLength(2), 32);
  EXPECT_EQ(pcfGroupLength() + 2 * pcfIntegerLength(), 48);
  // Computed in 64 bits: a string near the 32-bit limit does not wrap.
  EXPECT_EQ(pcfStringLength(INT32_MAX), int64_t{INT32_MAX} + 1 + 20);
}

TEST(PcfFormat, MessageKindByHeaderType) {
  struct Case {
    int32_t type;
    const char* format;
    int32_t msgType;
  };
  // Types 10 and 12 have no named constant, and 0 and 99 reach the default case.
  static const Case kCases[] = {{1, "VXADMIN ", 1}, {2, "VXADMIN ", 2}, {7, "VXEVENT ", 8},
                                {8, "VXPCF   ", 8}, {10, "VXADMIN ", 8}, {12, "VXADMIN ", 4},
                                {0, "VXPCF   ", 8}, {99, "VXPCF   ", 8}};
  for (const Case& c : kCases) {
    const PcfMessageKind kind = pcfMessageKind(c.type);
    // Comparing exactly 8 bytes makes the trailing blanks count and leaves the terminator out.
    EXPECT_EQ(std::memcmp(kind.format, c.format, kPcfFormatLength), 0) << c.type;
    EXPECT_EQ(kind.msgType, c.msgType) << c.type;
  }
}

// A structure of `length` bytes with the given 32-bit fields after the common three.
std::array<unsigned char, 64> structure(int32_t type, int32_t length,
                                        std::initializer_list<int32_t> fields) {
  // Zero fill makes the selector and any field not given read as 0. With fields starting at offset
  // 12, 64 bytes hold at most 13 of them; `length` is only stored and does not size the array.
  std::array<unsigned char, 64> s{};
  store32(s.data(), type);
  store32(s.data() + 4, length);
  int32_t at = 12;
  for (int32_t f : fields) {
    store32(s.data() + at, f);
    at += 4;
  }
  return s;
}

TEST(PcfFormat, ShapesAcceptedAndRefused) {
  struct Case {
    int32_t type;
    int32_t length;
    std::initializer_list<int32_t> fields;
    bool accepted;
  };
  // The fields start at offset 12, so {850, 5} in a string is the CCSID, then the data length.
  // That string needs 20 + 5 = 25 bytes: 28 is accepted and 24 refused. The string list {850, 0,
  // -1} needs no data, yet its negative element length alone refuses it.
  static const Case kCases[] = {
      {PCF_INTEGER, 16, {7}, true},
      {PCF_INTEGER, 20, {7}, false},
      {PCF_INTEGER64, 24, {0, 1, 0}, true},
      {PCF_INTEGER64, 28, {0, 1, 0}, false},
      {PCF_INTEGER_FILTER, 20, {1, 2}, true},
      {PCF_INTEGER_FILTER, 24, {1, 2}, false},
      {PCF_GROUP, 16, {2}, true},
      {PCF_GROUP, 20, {2}, false},
      {PCF_INTEGER_LIST, 20, {2}, false},  // needs 24
      {PCF_INTEGER_LIST, 24, {1}, true},   // last 4 bytes skipped
      {PCF_INTEGER_LIST, 16, {-1}, false},
      {PCF_INTEGER_LIST, 18, {0}, false},
      {PCF_INTEGER64_LIST, 24, {1}, true},
      {PCF_INTEGER64_LIST, 20, {0}, false},  // not a multiple of 8
      {PCF_STRING, 28, {850, 5}, true},
      {PCF_STRING, 24, {850, 5}, false},
      {PCF_STRING, 20, {850, -1}, false},
      {PCF_STRING_LIST, 40, {850, 3, 5}, true},
      {PCF_STRING_LIST, 36, {850, 3, 5}, false},
      {PCF_STRING_LIST, 24, {850, 0, -1}, false},
      {PCF_BYTE_STRING, 20, {3}, true},
      {PCF_BYTE_STRING, 16, {1}, false},
      {PCF_STRING_FILTER, 28, {2, 850, 4}, true},
      {PCF_STRING_FILTER, 24, {2, 850, 1}, false},
      {PCF_BYTE_STRING_FILTER, 20, {2, 0}, true},
      {PCF_BYTE_STRING_FILTER, 22, {2, 0}, false},
  };
  for (const Case& c : kCases) {
    const PcfShape* shape = pcfShapeOf(c.type);
    // Stops the test on a missing row, because the shape is dereferenced below.
    ASSERT_NE(shape, nullptr) << c.type;
    const auto s = structure(c.type, c.length, c.fields);
    EXPECT_EQ(pcfShapeAccepts(*shape, s.data()), c.accepted) << c.type << " length " << c.length;
  }
  // Numbers in the gaps between the rows and on either side of them.
  for (int32_t unknown : {0, 1, 2, 7, 8, 10, 11, 12, 16, 19, 21, 22, 24, 26}) {
    EXPECT_EQ(pcfShapeOf(unknown), nullptr) << unknown;
  }
}

TEST(PcfFormat, HeaderAcceptance) {
  // The zeroed parameter count is already acceptable, so at first only the version decides.
  unsigned char h[36] = {};
  store32(h + PcfHeaderLayout::kLength, 36);
  for (int32_t version : {0, 1, 2, 3, 4}) {
    store32(h + PcfHeaderLayout::kVersion, version);
    EXPECT_EQ(pcfHeaderAccepts(h), version >= 1 && version <= 3) << version;
  }
  // The loop leaves version 4 behind. Without this reset the length check below would pass for the
  // wrong reason; the length is restored later for the same reason.
  store32(h + PcfHeaderLayout::kVersion, 1);
  store32(h + PcfHeaderLayout::kLength, 40);
  EXPECT_FALSE(pcfHeaderAccepts(h));
  store32(h + PcfHeaderLayout::kLength, 36);
  store32(h + PcfHeaderLayout::kParameterCount, -1);
  EXPECT_FALSE(pcfHeaderAccepts(h));
}

TEST(PcfFormat, VersionByItemType) {
  EXPECT_EQ(pcfVersionOfItemType(ZAI_ITEM_INTEGER), 1);
  EXPECT_EQ(pcfVersionOfItemType(ZAI_ITEM_STRING), 1);
  EXPECT_EQ(pcfVersionOfItemType(ZAI_ITEM_BYTE_STRING), 2);
  // Item types that the switch does not name fall back to version 1, so each type needing version
  // 3 is checked by name.
  for (int32_t t : {ZAI_ITEM_BAG, ZAI_ITEM_INTEGER_FILTER, ZAI_ITEM_STRING_FILTER,
                    ZAI_ITEM_INTEGER64, ZAI_ITEM_BYTE_STRING_FILTER}) {
    EXPECT_EQ(pcfVersionOfItemType(t), 3) << t;
  }
}

}  // namespace
}  // namespace zai
