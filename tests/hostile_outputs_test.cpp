// Every output of every inquiry call pointed in turn at a read-only page, a page of no access and
// an address just before such a page: each call fails, writes nothing, and the bag is unchanged.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace zai {
namespace {

using test::Codes;
using test::kOk;

// Outputs, each a valid area unless the case points it elsewhere.
struct Outs {
  int32_t* i[4];
  int64_t* i64;
  char* text;
  unsigned char* bytes;
};
using Call = std::function<void(int32_t bag, Outs& o, Codes& c)>;
struct Case {
  const char* what;
  int outputs;  // how many of the outputs i[0..] the call has (the 64-bit one counts as i[0])
  bool wide;    // i[0] is the 64-bit output
  Call call;
};

// Maps three pages in a row: the first stays writable, the second is read-only and the third
// allows no access. The bag gets one item for each selector that the inquiries below ask for.
class HostileOutputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    area_ = static_cast<char*>(
        mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(area_, MAP_FAILED);
    ASSERT_EQ(mprotect(area_ + page_, page_, PROT_READ), 0);
    ASSERT_EQ(mprotect(area_ + 2 * page_, page_, PROT_NONE), 0);
    Codes c;
    zaiVXAddInteger(bag_, 1, 5, &c.cc, &c.rc);
    zaiVXAddInteger64(bag_, 2, 6, &c.cc, &c.rc);
    zaiVXAddString(bag_, 2001, -1, "text", &c.cc, &c.rc);
    zaiVXAddByteString(bag_, 6001, 2, reinterpret_cast<const unsigned char*>("ab"), &c.cc, &c.rc);
    zaiVXAddIntegerFilter(bag_, 3, 7, ZAI_FILTER_LESS, &c.cc, &c.rc);
    zaiVXAddStringFilter(bag_, 2002, -1, "f*", ZAI_FILTER_LIKE, &c.cc, &c.rc);
    zaiVXAddByteStringFilter(bag_, 6002, 1, reinterpret_cast<const unsigned char*>("z"),
                             ZAI_FILTER_EQUAL, &c.cc, &c.rc);
    zaiVXAddBag(bag_, 8001, group_.handle(), &c.cc, &c.rc);
    ASSERT_EQ(c, kOk);
  }
  void TearDown() override { munmap(area_, 3 * page_); }

  // Places that no output may be written to, for a field of n bytes.
  std::vector<std::pair<std::string, void*>> badPlaces(size_t n) {
    // The straddling place has the field's last byte alone on the page of no access: with pages of
    // 4096 bytes and n = 4 it begins at offset 8189, so three bytes are read-only and the byte at
    // 8192 is out of reach.
    return {{"read-only", area_ + page_},
            {"no access", area_ + 2 * page_},
            {"straddling", area_ + 2 * page_ - n + 1}};
  }

  size_t page_ = 0;
  char* area_ = nullptr;
  test::ScopedBag bag_;
  test::ScopedBag group_{ZAI_OPT_GROUP_BAG};
};

TEST_F(HostileOutputsTest, NoOutputLandsOutsideWritableMemory) {
  // The length 8 given to the string calls matches text[8] of the good run and the 8 passed to
  // badPlaces for the buffers, so all three must change together.
  const Case cases[] = {
      {"CountItems", 1, false, [](int32_t b, Outs& o, Codes& c) {
         zaiVXCountItems(b, ZAI_SEL_ALL, o.i[0], &c.cc, &c.rc); }},
      {"InquireItemInfo", 2, false, [](int32_t b, Outs& o, Codes& c) {
         zaiVXInquireItemInfo(b, 1, 0, o.i[0], o.i[1], &c.cc, &c.rc); }},
      {"InquireInteger", 1, false, [](int32_t b, Outs& o, Codes& c) {
         zaiVXInquireInteger(b, 1, 0, o.i[0], &c.cc, &c.rc); }},
      {"InquireInteger64", 1, true, [](int32_t b, Outs& o, Codes& c) {
         zaiVXInquireInteger64(b, 2, 0, o.i64, &c.cc, &c.rc); }},
      {"InquireString", 2, false, [](int32_t b, Outs& o, Codes& c) {
         zaiVXInquireString(b, 2001, 0, 8, o.text, o.i[0], o.i[1], &c.cc, &c.rc); }},
      {"InquireByteString", 1, false, [](int32_t b, Outs& o, Codes& c) {
         zaiVXInquireByteString(b, 6001, 0, 8, o.bytes, o.i[0], &c.cc, &c.rc); }},
      {"InquireIntegerFilter", 2, false, [](int32_t b, Outs& o, Codes& c) {
         zaiVXInquireIntegerFilter(b, 3, 0, o.i[0], o.i[1], &c.cc, &c.rc); }},
      {"InquireStringFilter", 3, false, [](int32_t b, Outs& o, Codes& c) {
         zaiVXInquireStringFilter(b, 2002, 0, 8, o.text, o.i[0], o.i[1], o.i[2], &c.cc, &c.rc); }},
      {"InquireByteStringFilter", 2, false, [](int32_t b, Outs& o, Codes& c) {
         zaiVXInquireByteStringFilter(b, 6002, 0, 8, o.bytes, o.i[0], o.i[1], &c.cc, &c.rc); }},
      {"InquireBag", 1, false, [](int32_t b, Outs& o, Codes& c) {
         zaiVXInquireBag(b, 8001, 0, o.i[0], &c.cc, &c.rc); }},
      {"BagToBuffer", 1, false, [](int32_t, Outs& o, Codes& c) {
         // This case ignores the fixture's bag and converts an empty one of its own. The deletion
         // reports into d so that c keeps the result of the conversion, which the test looks at.
         int32_t command = 0;
         zaiVXCreateBag(ZAI_OPT_NONE, &command, &c.cc, &c.rc);
         // The 36 offered here is also the size given to badPlaces for this case, so a straddling
         // buffer ends one byte into the page of no access.
         zaiVXBagToBuffer(ZAI_NO_BAG, command, 36, o.bytes, o.i[0], &c.cc, &c.rc);
         Codes d;
         zaiVXDeleteBag(&command, &d.cc, &d.rc); }},
  };
  const std::vector<std::string> before = test::dumpBag(bag_);
  for (const Case& k : cases) {
    // The good run first: the call works with every output valid.
    int32_t ints[4] = {};
    int64_t wide = 0;
    char text[8];
    unsigned char bytes[512];
    Outs good{{&ints[0], &ints[1], &ints[2], &ints[3]}, &wide, text, bytes};
    Codes c;
    k.call(bag_, good, c);
    // A warning is accepted, a failure is not: if the call failed with valid outputs, the failures
    // expected below would prove nothing.
    ASSERT_NE(c.cc, ZAI_CC_FAILED) << k.what << " " << c;
    for (int out = 0; out < k.outputs; out++) {
      for (const auto& [where, place] : badPlaces(k.wide ? 8 : 4)) {
        SCOPED_TRACE(std::string(k.what) + " output " + std::to_string(out) + " " + where);
        // Starting from the good set each time leaves a single bad pointer per call, so a failure
        // can be put down to that output.
        Outs o = good;
        if (k.wide) {
          o.i64 = static_cast<int64_t*>(place);
        } else {
          o.i[out] = static_cast<int32_t*>(place);
        }
        Codes bad;
        k.call(bag_, o, bad);
        EXPECT_EQ(bad.cc, ZAI_CC_FAILED) << bad;
      }
    }
    // The text and byte buffers too.
    const bool converts = std::string(k.what) == "BagToBuffer";
    for (const auto& [where, place] : badPlaces(converts ? 36 : 8)) {
      SCOPED_TRACE(std::string(k.what) + " buffer " + where);
      Outs o = good;
      o.text = static_cast<char*>(place);
      o.bytes = static_cast<unsigned char*>(place);
      Codes bad;
      k.call(bag_, o, bad);
      // Every case runs here, but calls without a buffer ignore both pointers and simply repeat
      // the good run. A failure is expected just where the name contains String, which takes in
      // the byte string and filter calls, or for the conversion.
      if (std::string(k.what).find("String") != std::string::npos || converts) {
        EXPECT_EQ(bad.cc, ZAI_CC_FAILED) << bad;
      }
    }
  }
  // One comparison after all cases: it catches a change made by any of them, good runs included,
  // without telling which.
  EXPECT_EQ(test::dumpBag(bag_), before);
}

}  // namespace
}  // namespace zai
