// Helpers of the writer's tests: filling bags with every item type and writing them out.
#ifndef ZAI_TESTS_SUPPORT_WRITER_TEST_UTIL_H
#define ZAI_TESTS_SUPPORT_WRITER_TEST_UTIL_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bag/bag_handles.h"
#include "bag/byte_strings.h"
#include "bag/filters.h"
#include "bag/nesting.h"
#include "bag/strings.h"
#include "pcf_builder.h"
#include "test_support.h"
#include "zai.h"

namespace zai::test {

inline zaiBAG* record(int32_t handle) {
  zaiBAG* bag = resolveBag(handle);
  EXPECT_NE(bag, nullptr) << "handle " << handle;
  return bag;
}

inline void expectOk(const zai::Codes& c, const char* what) {
  EXPECT_TRUE(c.ok()) << what << ": reason " << c.rc;
}

inline void addInt(int32_t bag, int32_t selector, int32_t value) {
  Codes c;
  zaiVXAddInteger(bag, selector, value, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk) << "adding integer " << selector;
}
inline void addInt64(int32_t bag, int32_t selector, int64_t value) {
  Codes c;
  zaiVXAddInteger64(bag, selector, value, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk) << "adding 64-bit integer " << selector;
}
inline void addInquiry(int32_t bag, int32_t value) {
  Codes c;
  zaiVXAddInquiry(bag, value, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk) << "adding inquiry " << value;
}
inline void setInt(int32_t bag, int32_t selector, int32_t value) {
  Codes c;
  zaiVXSetInteger(bag, selector, ZAI_INDEX_ONLY, value, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk) << "setting " << selector;
}
inline ByteView view(const std::string& s) {
  return ByteView::checked(s.data(), static_cast<int32_t>(s.size()));
}
inline void addString(int32_t bag, int32_t selector, const std::string& s, int32_t ccsid = 0) {
  zai::Codes c;
  zaiAddString(record(bag), selector, view(s), ccsid, c);
  expectOk(c, "adding a string");
}
inline void addBytes(int32_t bag, int32_t selector, const std::string& s) {
  zai::Codes c;
  zaiAddByteString(record(bag), selector, view(s), c);
  expectOk(c, "adding a byte string");
}
inline void addIntFilter(int32_t bag, int32_t selector, int32_t value, int32_t op) {
  zai::Codes c;
  zaiAddIntegerFilter(record(bag), selector, value, op, c);
  expectOk(c, "adding an integer filter");
}
inline void addStringFilter(int32_t bag, int32_t selector, const std::string& s, int32_t ccsid,
                            int32_t op) {
  zai::Codes c;
  zaiAddStringFilter(record(bag), selector, view(s), ccsid, op, c);
  expectOk(c, "adding a string filter");
}
inline void addBytesFilter(int32_t bag, int32_t selector, const std::string& s, int32_t op) {
  zai::Codes c;
  zaiAddByteStringFilter(record(bag), selector, view(s), op, c);
  expectOk(c, "adding a byte-string filter");
}
// A new bag nested under selector in parent, which then owns it; returns its handle.
inline int32_t nestNew(int32_t parent, int32_t selector, int32_t options = ZAI_OPT_GROUP_BAG) {
  Codes c;
  int32_t child = ZAI_NO_BAG;
  zaiVXCreateBag(options, &child, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  zai::Codes ic;
  zaiAddBag(record(parent), selector, child, ic);
  expectOk(ic, "nesting a bag");
  return child;
}

struct Written {
  Codes codes;
  int32_t dataLength = -99;
  std::vector<unsigned char> bytes;  // the first min(length, dataLength) bytes of the buffer
};

inline constexpr unsigned char kFill = 0xA5;

// zaiVXBagToBuffer into a buffer of length bytes filled with kFill beforehand.
inline Written toBufferOnce(int32_t bag, int32_t length) {
  Written w;
  std::vector<unsigned char> buffer(static_cast<size_t>(std::max(length, 1)), kFill);
  zaiVXBagToBuffer(ZAI_NO_BAG, bag, length, buffer.data(), &w.dataLength, &w.codes.cc,
                   &w.codes.rc);
  const size_t kept = static_cast<size_t>(std::max(0, std::min(length, w.dataLength)));
  w.bytes.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(kept));
  return w;
}

// The same, made twice: with nothing reaching the trace (when the writer takes its short ways)
// and with the thread tracing (when it calls every function); both must give the same.
inline Written toBuffer(int32_t bag, int32_t length) {
  Written quiet = toBufferOnce(bag, length);
  xcsTestSetTrace({true, 0, -1, false, false});
  Written traced = toBufferOnce(bag, length);
  xcsTestTraceOff();
  EXPECT_EQ(traced.codes, quiet.codes) << "traced and quiet writing differ";
  EXPECT_EQ(traced.dataLength, quiet.dataLength) << "traced and quiet writing differ";
  EXPECT_EQ(traced.bytes, quiet.bytes) << "traced and quiet writing differ";
  return quiet;
}

// Asks the length with an empty buffer, then writes into a buffer of exactly that length.
inline Written writeAll(int32_t bag) {
  Written first = toBuffer(bag, 0);
  EXPECT_EQ(first.codes, failed(ZAI_RC_BUFFER_LENGTH)) << "asking the length";
  Written w = toBuffer(bag, first.dataLength);
  EXPECT_EQ(w.codes, kOk) << "writing " << first.dataLength << " bytes";
  EXPECT_EQ(w.dataLength, first.dataLength);
  return w;
}

// The structures after the header, as "type:selector" texts, for readable failure messages.
inline std::string shapeOf(const std::vector<unsigned char>& m) {
  std::string out;
  size_t at = 36;
  while (at + 12 <= m.size()) {
    int32_t type, length, selector;
    std::memcpy(&type, &m[at], 4);
    std::memcpy(&length, &m[at + 4], 4);
    std::memcpy(&selector, &m[at + 8], 4);
    out += std::to_string(type) + ":" + std::to_string(selector) + " ";
    if (length <= 0) break;
    at += static_cast<size_t>(length);
  }
  return out;
}

#define EXPECT_MESSAGE(written, expected)                                          \
  EXPECT_EQ((written).bytes, (expected).bytes())                                   \
      << "written " << ::zai::test::shapeOf((written).bytes) << "\nexpected "      \
      << ::zai::test::shapeOf((expected).bytes())

}  // namespace zai::test

#endif  // ZAI_TESTS_SUPPORT_WRITER_TEST_UTIL_H
