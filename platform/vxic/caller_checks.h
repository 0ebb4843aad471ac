// Checks of the caller's memory: every address a call is given is tested with the common
// services' pointer check, for the access the call makes and over the whole length it reads or
// writes, before the call touches it.
#ifndef VXIC_CALLER_CHECKS_H
#define VXIC_CALLER_CHECKS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/xcs/xcs.h"
#include "vxic.h"

namespace vxic {

// [p, p + bytes) can be accessed in mode (kXcsCheckRead, kXcsCheckWrite, kXcsCheckReadWrite).
// A null address never passes.
inline bool usable(const void* p, size_t bytes, int32_t mode) {
  return xcsCheckPointer(p, bytes, mode) == 0;
}

// An area of count elements of elementBytes each: none (count 0 or below) passes whatever the
// address, as a null buffer of length 0 does.
inline bool usableArea(const void* p, int64_t count, size_t elementBytes, int32_t mode) {
  return count <= 0 || usable(p, static_cast<size_t>(count) * elementBytes, mode);
}

// A record usable whole in mode, whose eye-catcher is `id` (four characters) and version 1.
template <typename R>
bool usableRecord(const R* record, const char* id, int32_t mode) {
  return usable(record, sizeof(R), mode) && memcmp(record->StrucId, id, 4) == 0 &&
         record->Version == 1;
}

// A name field of up to `width` characters, ended by a null byte or the width: readable as far
// as it goes. A short name may end just before an inaccessible page.
bool readableName(const char* name, size_t width = VX_NAME_LENGTH);

// A null-terminated string of at most maxLength characters, read page by page as far as its null
// byte: *length receives its length. False when it is unreadable or longer.
bool readableString(const char* text, size_t maxLength, size_t* length);

}  // namespace vxic

#endif  // VXIC_CALLER_CHECKS_H
