#include "platform/vxic/caller_checks.h"

#include <algorithm>

namespace vxic {

namespace {
// Any page size is a multiple of this: a name split here is checked as far as it is read.
constexpr uintptr_t kPageBytes = 4096;
}  // namespace

bool readableName(const char* name, size_t width) {
  auto at = reinterpret_cast<uintptr_t>(name);
  size_t first = std::min<size_t>(width, kPageBytes - at % kPageBytes);
  if (!usable(name, first, kXcsCheckRead)) return false;
  if (first == width || memchr(name, 0, first) != nullptr) return true;
  return usable(name + first, width - first, kXcsCheckRead);
}

bool readableString(const char* text, size_t maxLength, size_t* length) {
  size_t done = 0;
  while (done <= maxLength) {
    auto at = reinterpret_cast<uintptr_t>(text + done);
    size_t chunk = std::min<size_t>(maxLength + 1 - done, kPageBytes - at % kPageBytes);
    if (!usable(text + done, chunk, kXcsCheckRead)) return false;
    if (const void* end = memchr(text + done, 0, chunk); end != nullptr) {
      *length = static_cast<size_t>(static_cast<const char*>(end) - text);
      return true;
    }
    done += chunk;
  }
  return false;
}

}  // namespace vxic
