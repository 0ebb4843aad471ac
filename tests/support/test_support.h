// Helpers shared by the tests: call codes, bags that delete themselves, trace capture.
#ifndef ZAI_TESTS_SUPPORT_TEST_SUPPORT_H
#define ZAI_TESTS_SUPPORT_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/xcs/xcs.h"
#include "zai.h"

namespace zai::test {

// The two outputs every call ends with, preset to values no call gives.
struct Codes {
  int32_t cc = -99;
  int32_t rc = -99;
  bool operator==(const Codes&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Codes& c) {
  return os << "{cc " << c.cc << ", rc " << c.rc << "}";
}
inline constexpr Codes kOk{ZAI_CC_OK, ZAI_RC_NONE};
inline Codes failed(int32_t reason) { return {ZAI_CC_FAILED, reason}; }
inline Codes warned(int32_t reason) { return {ZAI_CC_WARNING, reason}; }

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
        std::string hex = "#";
        for (unsigned char b : r.data) {
          static const char* digits = "0123456789abcdef";
          hex += digits[b >> 4];
          hex += digits[b & 15];
        }
        out.push_back(hex);
      }
    }
    return out;
  }
};

// Fault injection cleared when it goes out of scope.
struct FaultGuard {
  ~FaultGuard() { xcsTestClearFaults(); }
};

}  // namespace zai::test

#endif  // ZAI_TESTS_SUPPORT_TEST_SUPPORT_H
