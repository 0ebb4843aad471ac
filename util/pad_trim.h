// Blank-padded fixed-length fields and null-terminated strings. Bytes are bytes: the blank is
// 0x20 and no character set is looked at.
#ifndef ZAI_UTIL_PAD_TRIM_H
#define ZAI_UTIL_PAD_TRIM_H

#include <cstdint>

namespace zai {

// Copies the bytes of string before its null byte (none for a null string) into the field of
// length bytes and fills the rest with blanks; writes no null byte. Returns buffer.
char* zaiPadString(const char* string, char* buffer, int32_t length);
// Copies the field of length bytes to string without its trailing blanks and ends it with a
// null byte; string holds at least length + 1 bytes. Returns string.
char* zaiTrimBuffer(const char* buffer, int32_t length, char* string);

}  // namespace zai

#endif  // ZAI_UTIL_PAD_TRIM_H
