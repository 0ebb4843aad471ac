// Round trips through the two buffer calls: a bag written, read back and written again gives the
// same bytes; and seeded random messages, read and written back, give themselves again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bag/byte_strings.h"
#include "bag/filters.h"
#include "bag/integers.h"
#include "bag/nesting.h"
#include "bag/strings.h"
#include "bag_items.h"
#include "pcf_builder.h"
#include "pcf_random.h"
#include "test_support.h"

namespace zai::test {
namespace {

using Bytes = std::vector<unsigned char>;

// The bag's message as zaiVXBagToBuffer writes it, into a zeroed buffer of the length it asks for.
Bytes write(int32_t bag) {
  Codes c;
  int32_t length = 0;
  zaiVXBagToBuffer(ZAI_NO_BAG, bag, 0, nullptr, &length, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_BUFFER_LENGTH));
  Bytes out(static_cast<size_t>(std::max(length, 0)), 0);
  int32_t written = -1;
  zaiVXBagToBuffer(ZAI_NO_BAG, bag, length, out.data(), &written, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  EXPECT_LE(written, length);
  out.resize(static_cast<size_t>(std::clamp(written, 0, length)));
  return out;
}

Codes read(int32_t bag, const Bytes& bytes) {
  Codes c;
  zaiVXBufferToBag(ZAI_NO_BAG, static_cast<int32_t>(bytes.size()), bytes.data(), bag, &c.cc, &c.rc);
  return c;
}

// Adds to a bag through its record; every add must succeed.
class Filler {
 public:
  explicit Filler(int32_t handle) : bag_(resolveBag(handle)) {}
  Filler& integer(int32_t s, int32_t v) {
    return check([&](zai::Codes& c) { zaiAddInteger(bag_, s, v, c); });
  }
  Filler& integer64(int32_t s, int64_t v) {
    return check([&](zai::Codes& c) { zaiAddInteger64(bag_, s, v, c); });
  }
  Filler& string(int32_t s, const std::string& v, int32_t ccsid) {
    return check([&](zai::Codes& c) { zaiAddString(bag_, s, view(v), ccsid, c); });
  }
  Filler& byteString(int32_t s, const std::string& v) {
    return check([&](zai::Codes& c) { zaiAddByteString(bag_, s, view(v), c); });
  }
  Filler& integerFilter(int32_t s, int32_t v, int32_t op) {
    return check([&](zai::Codes& c) { zaiAddIntegerFilter(bag_, s, v, op, c); });
  }
  Filler& stringFilter(int32_t s, const std::string& v, int32_t ccsid, int32_t op) {
    return check([&](zai::Codes& c) { zaiAddStringFilter(bag_, s, view(v), ccsid, op, c); });
  }
  Filler& byteStringFilter(int32_t s, const std::string& v, int32_t op) {
    return check([&](zai::Codes& c) { zaiAddByteStringFilter(bag_, s, view(v), op, c); });
  }
  Filler& bag(int32_t s, int32_t handle) {
    return check([&](zai::Codes& c) { zaiAddBag(bag_, s, handle, c); });
  }

 private:
  static ByteView view(const std::string& v) {
    return ByteView::checked(v.data(), static_cast<int32_t>(v.size()));
  }
  template <typename Add>
  Filler& check(Add add) {
    zai::Codes c;
    add(c);
    EXPECT_TRUE(c.ok()) << "add failed with " << c.rc;
    return *this;
  }
  zaiBAG* bag_;
};

// A group bag, owned by the bag it is nested into.
int32_t groupBag() {
  Codes c;
  int32_t handle = ZAI_NO_BAG;
  zaiVXCreateBag(ZAI_OPT_GROUP_BAG, &handle, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  return handle;
}

// Items of every type, repeated selectors (lists where the bag allows them), and groups three
// deep with items of every type at each level.
void fillEverything(int32_t bag) {
  int32_t deepest = groupBag();
  Filler(deepest).integer(1, 3).string(2, "deepest", 850).integer64(3, -3).integer64(3, 33);
  int32_t middle = groupBag();
  Filler(middle)
      .byteString(1, std::string("\0\x01\x02", 3))
      .integer(2, 20)
      .integer(2, 21)
      .stringFilter(3, "middle", 37, 2)
      .bag(4, deepest)
      .string(5, "ab", 1208)
      .string(5, "cd", 1208);
  int32_t outer = groupBag();
  Filler(outer).integerFilter(1, 10, 4).bag(2, middle).byteStringFilter(3, "outer", 6);
  Filler(bag)
      .integer(1, 1)
      .integer(1, 2)
      .string(2, "two", 850)
      .string(2, "second", 850)
      .string(2, "", 850)
      .integer64(3, 1LL << 40)
      .integer64(3, -(1LL << 40))
      .byteString(4, "bytes")
      .integerFilter(5, -5, 1)
      .stringFilter(6, "filter  ", 500, 29)
      .byteStringFilter(7, std::string("\xff\0", 2), 13)
      .bag(8, outer)
      .integer(9, 9)
      .integer(1, 3)
      .string(10, "", 0);
}

struct BagCase {
  const char* name;
  int32_t options;
};
const BagCase kBagCases[] = {
    {"Plain", ZAI_OPT_NONE},
    {"ListForm", ZAI_OPT_LIST_FORM},
    {"ListFormReordered", ZAI_OPT_LIST_FORM | ZAI_OPT_REORDER},
    {"Reordered", ZAI_OPT_REORDER},
    {"CommandBag", ZAI_OPT_COMMAND_BAG},
};

class RoundTripBags : public ::testing::TestWithParam<BagCase> {};

TEST_P(RoundTripBags, WriteReadWriteGivesTheSameBytes) {
  int32_t handlesBefore = liveHandles();
  {
    ScopedBag first(GetParam().options);
    Codes c;
    zaiVXSetInteger(first, ZAI_SEL_CCSID, ZAI_INDEX_ONLY, 819, &c.cc, &c.rc);
    zaiVXSetInteger(first, ZAI_SEL_COMMAND, ZAI_INDEX_ONLY, 42, &c.cc, &c.rc);
    fillEverything(first);
    Bytes bytes = write(first);
    ASSERT_GT(bytes.size(), 36u);
    ScopedBag second(GetParam().options);
    EXPECT_EQ(read(second, bytes), kOk);
    EXPECT_EQ(write(second), bytes);
    EXPECT_EQ(systemItems(second)[1], "-1=0");  // the character set is the bag's own
    if (GetParam().options == ZAI_OPT_NONE) {
      // Without lists and reordering the items come back one for one, in order.
      EXPECT_EQ(userItems(second), userItems(first));
    }
  }
  EXPECT_EQ(liveHandles(), handlesBefore);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RoundTripBags, ::testing::ValuesIn(kBagCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RoundTrip, AnEmptyBagIsAHeaderAlone) {
  ScopedBag first;
  Bytes bytes = write(first);
  ASSERT_EQ(bytes.size(), 36u);
  ScopedBag second;
  EXPECT_EQ(read(second, bytes), kOk);
  EXPECT_EQ(write(second), bytes);
}

// Seeded random messages whose writing back is determinate (tests/support/pcf_random.h): read
// into a bag with list form and written out, they are the same bytes.
TEST(RoundTrip, RandomMessagesReadAndWrittenBackAreTheSame) {
  int32_t handlesBefore = liveHandles();
  constexpr uint32_t kMessages = 3000;
  std::set<int32_t> types;
  for (uint32_t seed = 1; seed <= kMessages; seed++) {
    PcfRandom random(seed);
    PcfBuilder m = random.message();
    for (size_t i = 0; i < m.structures(); i++) types.insert(m.get32(m.start(i)));
    Bytes original = m.bytes();
    ScopedBag bag(ZAI_OPT_LIST_FORM);
    ASSERT_EQ(read(bag, original), kOk) << "seed " << seed;
    Bytes back = write(bag);
    ASSERT_EQ(back, original) << "seed " << seed;
  }
  EXPECT_EQ(liveHandles(), handlesBefore);
  // The messages held every structure type.
  EXPECT_EQ(types.size(), std::size(kPcfShapes));
}

}  // namespace
}  // namespace zai::test
