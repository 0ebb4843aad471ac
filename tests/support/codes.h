// The completion and reason codes every call of zai.h and vxic.h ends with, as tests compare them.
#ifndef ZAI_TESTS_SUPPORT_CODES_H
#define ZAI_TESTS_SUPPORT_CODES_H

#include <cstdint>
#include <ostream>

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

// Both interfaces complete with 0 (ok), 1 (warning) or 2 (failed), and reason 0 for none.
inline constexpr Codes kOk{0, 0};
inline Codes failed(int32_t reason) { return {2, reason}; }
inline Codes warned(int32_t reason) { return {1, reason}; }

}  // namespace zai::test

#endif  // ZAI_TESTS_SUPPORT_CODES_H
