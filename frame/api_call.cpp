// Checks of caller addresses, the trace points of the frame, and the exception guard's handler.
#include "frame/api_call.h"

#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/xcs/xcs.h"

namespace zai {

// Counts up to the null byte a page at a time, checking each further page before reading it, so
// that a string without its null byte is refused rather than read past its mapping.
ByteView ApiCall::readableString(TraceParam& param, const char* s, int32_t reason) {
  if (!ok()) return {};
  constexpr uintptr_t kPage = 4096;
  if (xcsCheckPointer(s, 1, kXcsCheckRead) != 0) {
    codes_.fail(reason);
    return {};
  }
  size_t n = 0;
  for (;;) {
    size_t room = kPage - (reinterpret_cast<uintptr_t>(s + n) % kPage);
    if (const void* end = std::memchr(s + n, '\0', room)) {
      n = static_cast<size_t>(static_cast<const char*>(end) - s);
      break;
    }
    n += room;
    if (n > INT32_MAX || xcsCheckPointer(s + n, 1, kXcsCheckRead) != 0) {
      codes_.fail(reason);
      return {};
    }
  }
  auto length = static_cast<int32_t>(n);
  showBytes(param, length);
  return ByteView::checked(s, length);
}

void handleException(FnId fn) {
  xehEXCEPTIONINFO info{std::current_exception(), fn.component, fn.function};
  if (xehExceptionHandler(&info, nullptr) == kXehExecuteHandler) std::exit(-1);
  throw;
}

}  // namespace zai
