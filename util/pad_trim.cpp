// Pad and trim, internal and exported. Copies use memmove, so a field and a string that overlap
// in part come out right; at the same address nothing is copied.
#include "util/pad_trim.h"

#include <algorithm>
#include <cstring>

#include "frame/api_call.h"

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

using namespace zai;

void zaiVXPad(const char* String, int32_t BufferLength, char* Buffer, int32_t* Compcode,
              int32_t* Reason) {
  TraceParam string = inString("String", String), length = inValue("BufferLength", BufferLength);
  TraceParam buffer = outBuffer("Buffer", Buffer);
  runExported(api::kPad, {&string, &length}, {&buffer}, Compcode, Reason, [&](ApiCall& c) {
    c.failIf(BufferLength < 0, ZAI_RC_BUFFER_LENGTH);
    c.writableBuffer(buffer, BufferLength, ZAI_RC_BUFFER_ADDRESS);
    ByteView counted;
    // A null String skips the check and counts as empty, giving a field of blanks.
    if (String != nullptr) counted = c.readableString(string, ZAI_RC_STRING_ADDRESS);
    c.beginTrace();
    if (!c.ok()) return;
    zaiPadString(String, Buffer, BufferLength);
    // The size was taken before the copy, so overlap cannot change it. Nine bytes into a field of
    // 8 fill it and then warn.
    if (counted.size() > BufferLength) c.codes().warn(ZAI_RC_STRING_TRUNCATED);
  });
}

void zaiVXTrim(int32_t BufferLength, const char* Buffer, char* String, int32_t* Compcode,
               int32_t* Reason) {
  TraceParam length = inValue("BufferLength", BufferLength), buffer = inBuffer("Buffer", Buffer);
  TraceParam string = outString("String", String);
  runExported(api::kTrim, {&length, &buffer}, {&string}, Compcode, Reason, [&](ApiCall& c) {
    c.failIf(BufferLength < 0, ZAI_RC_BUFFER_LENGTH);
    c.failIf(BufferLength > 0 && Buffer == nullptr, ZAI_RC_BUFFER_ADDRESS);
    c.readableBytes(buffer, BufferLength, ZAI_RC_BUFFER_ADDRESS);
    // Widened first, because INT32_MAX + 1 would overflow in 32 bits. The extra byte is for the
    // null.
    c.writableBuffer(string, int64_t{BufferLength} + 1, ZAI_RC_STRING_ADDRESS);
    c.beginTrace();
    if (c.ok()) zaiTrimBuffer(Buffer, BufferLength, String);
  });
}
