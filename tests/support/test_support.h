// Helpers shared by the tests: call codes, bags that delete themselves, trace capture.
#ifndef ZAI_TESTS_SUPPORT_TEST_SUPPORT_H
#define ZAI_TESTS_SUPPORT_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "bag/bag_handles.h"
#include "codes.h"
#include "bag/bag_life.h"
#include "frame/handle_table.h"
#include "pages.h"
#include "platform/xcs/xcs_test.h"
#include "zai.h"

namespace zai::test {

static_assert(ZAI_CC_OK == kOk.cc && ZAI_RC_NONE == kOk.rc && ZAI_CC_WARNING == 1 &&
              ZAI_CC_FAILED == 2);

// A bag made with zaiVXCreateBag and deleted when it goes out of scope (unless already gone).
class ScopedBag {
 public:
  explicit ScopedBag(int32_t options = ZAI_OPT_NONE) {
    Codes c;
    zaiVXCreateBag(options, &handle_, &c.cc, &c.rc);
    EXPECT_EQ(c, kOk) << "creating a bag with options " << options;
  }
  ~ScopedBag() {
    if (handle_ > 0) {
      Codes c;
      zaiVXDeleteBag(&handle_, &c.cc, &c.rc);
    }
  }
  ScopedBag(const ScopedBag&) = delete;
  ScopedBag& operator=(const ScopedBag&) = delete;
  int32_t handle() const { return handle_; }
  operator int32_t() const { return handle_; }
  int32_t* address() { return &handle_; }

 private:
  int32_t handle_ = ZAI_NO_BAG;
};

// A data record as TraceCapture::apiTexts shows it: "#" and the bytes in hex.
inline std::string apiHex(const void* data, size_t length) {
  static const char* digits = "0123456789abcdef";
  std::string out = "#";
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < length; i++) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}
inline std::string apiHex32(int32_t value) { return apiHex(&value, sizeof value); }

// Turns trace on for the calling thread and captures every record until it goes out of scope.
class TraceCapture {
 public:
  explicit TraceCapture(XcsTraceSettings settings = {true, 0xFFFFFFFFu, -1, false, true}) {
    xcsTestSetTrace(settings);
    xcsTestTakeTrace();
    xcsTestCaptureTrace(true);
  }
  ~TraceCapture() {
    xcsTestCaptureTrace(false);
    xcsTestTraceOff();
    xcsTestTakeTrace();
  }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;
  std::vector<XcsTraceRecord> take() { return xcsTestTakeTrace(); }
  // The texts of the exported-call trace, with data records shown as "#<bytes in hex>".
  std::vector<std::string> apiTexts() {
    std::vector<std::string> out;
    for (const XcsTraceRecord& r : take()) {
      if (r.kind == XcsTraceRecord::Kind::kText) {
        out.push_back(r.text);
      } else if (r.kind == XcsTraceRecord::Kind::kDataApi) {
        out.push_back(apiHex(r.data.data(), r.data.size()));
      }
    }
    return out;
  }
};

// Fault injection cleared when it goes out of scope.
struct FaultGuard {
  ~FaultGuard() { xcsTestClearFaults(); }
};

// A system bag made as the library makes its reply bags (option 32 among the options), entered into
// the handle table, and deleted with the internal call when it goes out of scope: callers cannot
// delete a system bag by its handle.
class ScopedSystemBag {
 public:
  explicit ScopedSystemBag(int32_t options = ZAI_OPT_SYSTEM_BAG) {
    zai::Codes codes;
    zai::zaiCreateBag(options | ZAI_OPT_SYSTEM_BAG, &bag_, codes);
    EXPECT_TRUE(codes.ok()) << "creating a system bag, reason " << codes.rc;
    if (bag_ != nullptr) {
      EXPECT_EQ(zai::registerBag(bag_, &handle_), 0);
    }
  }
  ~ScopedSystemBag() {
    zai::Codes codes;
    if (bag_ != nullptr) zai::zaiDeleteBag(&bag_, codes);
  }
  ScopedSystemBag(const ScopedSystemBag&) = delete;
  ScopedSystemBag& operator=(const ScopedSystemBag&) = delete;
  int32_t handle() const { return handle_; }
  operator int32_t() const { return handle_; }

 private:
  zai::zaiBAG* bag_ = nullptr;
  int32_t handle_ = ZAI_NO_BAG;
};

// The items of a bag in bag order, one text each ("selector type value"; strings as
// "ccsid 'bytes'" with unprintable bytes escaped, filters with "op n", bag items as
// "bag handle"), read through the exported calls with the selector -30001. For comparing a bag
// before and after a call.
inline std::vector<std::string> dumpBag(int32_t bag) {
  std::vector<std::string> items;
  Codes c;
  int32_t count = -1;
  zaiVXCountItems(bag, ZAI_SEL_ALL, &count, &c.cc, &c.rc);
  if (c != kOk) {
    ADD_FAILURE() << "counting the items of bag " << bag << ": " << c;
    return items;
  }
  for (int32_t i = 0; i < count; i++) {
    int32_t selector = 0;
    int32_t type = 0;
    zaiVXInquireItemInfo(bag, ZAI_SEL_ALL, i, &selector, &type, &c.cc, &c.rc);
    EXPECT_EQ(c, kOk) << "item " << i << " of bag " << bag;
    std::string text = std::to_string(selector) + " " + std::to_string(type) + " ";
    if (type == ZAI_ITEM_INTEGER) {
      int32_t value = 0;
      zaiVXInquireInteger(bag, ZAI_SEL_ALL, i, &value, &c.cc, &c.rc);
      text += std::to_string(value);
    } else if (type == ZAI_ITEM_INTEGER64) {
      int64_t value = 0;
      zaiVXInquireInteger64(bag, ZAI_SEL_ALL, i, &value, &c.cc, &c.rc);
      text += std::to_string(value);
    } else if (type == ZAI_ITEM_STRING || type == ZAI_ITEM_STRING_FILTER ||
               type == ZAI_ITEM_BYTE_STRING || type == ZAI_ITEM_BYTE_STRING_FILTER) {
      int32_t length = 0;
      int32_t ccsid = 0;
      int32_t op = 0;
      auto read = [&](int32_t size, void* into) {
        switch (type) {
          case ZAI_ITEM_STRING:
            zaiVXInquireString(bag, ZAI_SEL_ALL, i, size, static_cast<char*>(into), &length,
                               &ccsid, &c.cc, &c.rc);
            break;
          case ZAI_ITEM_STRING_FILTER:
            zaiVXInquireStringFilter(bag, ZAI_SEL_ALL, i, size, static_cast<char*>(into), &length,
                                     &ccsid, &op, &c.cc, &c.rc);
            break;
          case ZAI_ITEM_BYTE_STRING:
            zaiVXInquireByteString(bag, ZAI_SEL_ALL, i, size, static_cast<unsigned char*>(into),
                                   &length, &c.cc, &c.rc);
            break;
          default:
            zaiVXInquireByteStringFilter(bag, ZAI_SEL_ALL, i, size,
                                         static_cast<unsigned char*>(into), &length, &op, &c.cc,
                                         &c.rc);
            break;
        }
      };
      read(0, nullptr);
      std::string bytes(static_cast<size_t>(length), '\0');
      read(length, bytes.data());
      if (type == ZAI_ITEM_STRING || type == ZAI_ITEM_STRING_FILTER) {
        text += std::to_string(ccsid) + " ";
      }
      if (type == ZAI_ITEM_STRING_FILTER || type == ZAI_ITEM_BYTE_STRING_FILTER) {
        text += "op " + std::to_string(op) + " ";
      }
      text += "'";
      for (unsigned char b : bytes) {
        static const char* digits = "0123456789abcdef";
        if (b >= 0x20 && b < 0x7f && b != '\\') {
          text += static_cast<char>(b);
        } else {
          text += "\\x";
          text += digits[b >> 4];
          text += digits[b & 15];
        }
      }
      text += "'";
    } else if (type == ZAI_ITEM_INTEGER_FILTER) {
      int32_t value = 0;
      int32_t op = 0;
      zaiVXInquireIntegerFilter(bag, ZAI_SEL_ALL, i, &value, &op, &c.cc, &c.rc);
      text += std::to_string(value) + " op " + std::to_string(op);
    } else if (type == ZAI_ITEM_BAG) {
      int32_t nested = 0;
      zaiVXInquireBag(bag, ZAI_SEL_ALL, i, &nested, &c.cc, &c.rc);
      text += "bag " + std::to_string(nested);
    } else {
      c = kOk;
    }
    EXPECT_EQ(c, kOk) << "the value of item " << i << " of bag " << bag;
    items.push_back(text);
  }
  return items;
}

// Runs a call once for each allocation it makes, with that allocation failing: for n = 1, 2, ...
// a fresh fixture from make(), the n-th allocation of fault failing (and with sticky every later
// one), then call(fixture) giving its codes, until the call succeeds. Each failing run is handed
// to check(fixture, n, codes). Returns the number of failing runs.
template <typename Make, typename Call, typename Check>
int sweepAllocations(XcsFault fault, bool sticky, Make make, Call call, Check check) {
  constexpr int kLimit = 200;
  for (int n = 1; n <= kLimit; n++) {
    auto fixture = make();
    Codes codes;
    {
      FaultGuard guard;
      xcsTestFailAfter(fault, n, sticky);
      codes = call(*fixture);
    }
    if (codes == kOk) return n - 1;
    check(*fixture, n, codes);
  }
  ADD_FAILURE() << "the call still failed with allocation " << kLimit << " failing";
  return kLimit;
}

// The slots of the process's handle table that name a record now.
inline int32_t liveHandles() {
  zaiHANDLETABLE* table = processHandleTable();
  if (table == nullptr) return 0;
  int32_t live = 0;
  for (int32_t slot = 1; slot < table->count.load(); slot++) {
    if (zaiLookupHandle(table, 2 * slot) != nullptr) live++;
  }
  return live;
}

}  // namespace zai::test

#endif  // ZAI_TESTS_SUPPORT_TEST_SUPPORT_H
