// Pad and trim. Copies use memmove, so a field and a string that overlap in part come out right;
// at the same address nothing is copied.
#include "util/pad_trim.h"

#include <algorithm>
#include <cstring>

#include "frame/records.h"

namespace zai {

char* zaiPadString(const char* string, char* buffer, int32_t length) {
  FunctionScope scope(fn::kPadString, nullptr);
  size_t stored = string != nullptr ? std::strlen(string) : 0;
  // A length of zero or less leaves the buffer untouched. The test must precede the cast, which
  // would turn -1 into a huge size.
  if (length <= 0) return buffer;
  size_t field = static_cast<size_t>(length);
  // The length was measured before this move, which may overwrite the string's null byte when the
  // areas overlap.
  if (stored > 0 && string != buffer) std::memmove(buffer, string, std::min(field, stored));
  // At the same address this also replaces the old null byte: "AB" in a field of 4 becomes "AB"
  // and two blanks.
  if (stored < field) std::memset(buffer + stored, ' ', field - stored);
  return buffer;
}

char* zaiTrimBuffer(const char* buffer, int32_t length, char* string) {
  FunctionScope scope(fn::kTrimBuffer, nullptr);
  size_t n = length > 0 ? static_cast<size_t>(length) : 0;
  // The trim runs on the copy, so the source field may be read-only. With n at 0 nothing is moved,
  // and a null buffer is fine.
  if (buffer != string && n > 0) std::memmove(string, buffer, n);
  while (n > 0 && string[n - 1] == ' ') n--;
  string[n] = '\0';
  return string;
}

}  // namespace zai
