#include "platform/vxic/caller_checks.h"

#include <algorithm>

#include "platform/vxic/names.h"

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

std::optional<std::string> callerName(const char* name) {
  if (name == nullptr) return std::string();
  if (!readableName(name)) return std::nullopt;
  return readField(name, VX_NAME_LENGTH);
}

}  // namespace vxic
