// Outputs at any alignment: a caller's integer outputs may be fields of packed structs. Every
// call writes them, and reads the handle of a delete, without assuming alignment; the sanitizer
// build aborts on a misaligned access.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "test_support.h"
#include "zai.h"

namespace zai::test {
namespace {

// An area whose fields sit at odd offsets from an 8-byte boundary.
class Misaligned {
 public:
  // Only forms the address for a call to write through; the tests read the result back with
  // read(), since using this pointer directly would itself be a misaligned access.
  template <typename T>
  T* at(size_t offset) {
    return reinterpret_cast<T*>(area_ + offset);
  }
  template <typename T>
  T read(size_t offset) const {
    T value;
    // Copying bytes needs no alignment, so a sanitizer report can't come from the test's own
    // reads.
    std::memcpy(&value, area_ + offset, sizeof value);
    return value;
  }

 private:
  // The fixed base makes the offset alone decide the misalignment; without it, offset 1 could land
  // on a four-byte boundary by chance.
  alignas(8) unsigned char area_[128] = {};
};

// The int32_t offsets all leave 1 when divided by 4. The slots don't overlap: codes fill bytes 1
// to 8, the handle 9 to 12, the 64-bit value 20 to 27 and the results 33 to 44.
constexpr size_t kCc = 1, kRc = 5, kBag = 9, kValue64 = 20, kA = 33, kB = 37, kC = 41;

TEST(MisalignedOutputTest, Int64AtAFourByteBoundary) {
  Misaligned m;
  ScopedBag bag;
  Codes c;
  // Eight different bytes, so that a half written twice or in the wrong place shows up.
  zaiVXAddInteger64(bag, 7, INT64_C(0x0102030405060708), &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  static_assert(kValue64 % 8 == 4);
  zaiVXInquireInteger64(bag, 7, 0, m.at<int64_t>(kValue64), m.at<int32_t>(kCc),
                        m.at<int32_t>(kRc));
  EXPECT_EQ(m.read<int32_t>(kCc), ZAI_CC_OK);
  EXPECT_EQ(m.read<int64_t>(kValue64), INT64_C(0x0102030405060708));
}

TEST(MisalignedOutputTest, EveryKindOfOutput) {
  Misaligned m;
  auto* cc = m.at<int32_t>(kCc);
  auto* rc = m.at<int32_t>(kRc);
  // Reads the area afresh each time, so it gives the codes of the latest call only.
  auto ok = [&] { return Codes{m.read<int32_t>(kCc), m.read<int32_t>(kRc)}; };
  zaiVXCreateBag(ZAI_OPT_NONE, m.at<int32_t>(kBag), cc, rc);
  ASSERT_EQ(ok(), kOk);
  const int32_t bag = m.read<int32_t>(kBag);
  zaiVXAddString(bag, 1, -1, "abc", cc, rc);
  zaiVXAddByteString(bag, 2, 2, reinterpret_cast<const unsigned char*>("xy"), cc, rc);
  zaiVXAddIntegerFilter(bag, 3, 9, ZAI_FILTER_LESS, cc, rc);
  zaiVXAddStringFilter(bag, 4, 1, "s", ZAI_FILTER_LIKE, cc, rc);
  zaiVXAddByteStringFilter(bag, 5, 1, reinterpret_cast<const unsigned char*>("b"), ZAI_FILTER_LIKE,
                           cc, rc);
  ASSERT_EQ(ok(), kOk);

  zaiVXCountItems(bag, ZAI_SEL_ALL, m.at<int32_t>(kA), cc, rc);
  EXPECT_EQ(ok(), kOk);
  // Five items were added above; the other nine are the bag's own.
  EXPECT_EQ(m.read<int32_t>(kA), 14);
  zaiVXInquireItemInfo(bag, ZAI_SEL_ALL_USER, 0, m.at<int32_t>(kA), m.at<int32_t>(kB), cc, rc);
  EXPECT_EQ(m.read<int32_t>(kB), ZAI_ITEM_STRING);
  zaiVXInquireInteger(bag, ZAI_SEL_CCSID, 0, m.at<int32_t>(kA), cc, rc);
  EXPECT_EQ(ok(), kOk);
  char text[4];
  zaiVXInquireString(bag, 1, 0, 4, text, m.at<int32_t>(kA), m.at<int32_t>(kB), cc, rc);
  EXPECT_EQ(m.read<int32_t>(kA), 3);
  unsigned char bytes[2];
  zaiVXInquireByteString(bag, 2, 0, 2, bytes, m.at<int32_t>(kA), cc, rc);
  EXPECT_EQ(m.read<int32_t>(kA), 2);
  zaiVXInquireIntegerFilter(bag, 3, 0, m.at<int32_t>(kA), m.at<int32_t>(kB), cc, rc);
  EXPECT_EQ(m.read<int32_t>(kA), 9);
  EXPECT_EQ(m.read<int32_t>(kB), ZAI_FILTER_LESS);
  // Three integer outputs here put the operator in kC; the byte string filter below has two, so
  // its operator lands in kB.
  zaiVXInquireStringFilter(bag, 4, 0, 4, text, m.at<int32_t>(kA), m.at<int32_t>(kB),
                           m.at<int32_t>(kC), cc, rc);
  EXPECT_EQ(m.read<int32_t>(kC), ZAI_FILTER_LIKE);
  zaiVXInquireByteStringFilter(bag, 5, 0, 2, bytes, m.at<int32_t>(kA), m.at<int32_t>(kB), cc, rc);
  EXPECT_EQ(m.read<int32_t>(kB), ZAI_FILTER_LIKE);
  EXPECT_EQ(ok(), kOk);

  int32_t group = ZAI_NO_BAG;
  Codes c;
  zaiVXCreateBag(ZAI_OPT_GROUP_BAG, &group, &c.cc, &c.rc);
  // Once nested, the group belongs to the outer bag and needs no delete of its own.
  zaiVXAddBag(bag, 8001, group, cc, rc);
  zaiVXInquireBag(bag, 8001, 0, m.at<int32_t>(kA), cc, rc);
  EXPECT_EQ(ok(), kOk);
  EXPECT_EQ(m.read<int32_t>(kA), group);

  char field[4];
  zaiVXPad("ab", 4, field, cc, rc);
  EXPECT_EQ(ok(), kOk);
  // The handle is read from offset 9 and then overwritten there.
  zaiVXDeleteBag(m.at<int32_t>(kBag), cc, rc);
  EXPECT_EQ(ok(), kOk);
  EXPECT_EQ(m.read<int32_t>(kBag), ZAI_DELETED_BAG);
}

}  // namespace
}  // namespace zai::test
