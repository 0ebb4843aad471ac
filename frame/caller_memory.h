// Loads from and stores into the caller's memory at any alignment. A caller's output may be a
// field of a packed struct: an int64_t at a 4-byte boundary is common, and a plain store there
// is undefined. Every value the library writes to, or reads from, a caller's integer area goes
// through these.
#ifndef ZAI_FRAME_CALLER_MEMORY_H
#define ZAI_FRAME_CALLER_MEMORY_H

#include <cstring>
#include <type_traits>

namespace zai {

template <typename T>
inline void storeTo(T* out, T value) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memcpy(static_cast<void*>(out), &value, sizeof(T));
}

template <typename T>
inline T loadFrom(const T* in) {
  static_assert(std::is_trivially_copyable_v<T>);
  T value;
  std::memcpy(&value, static_cast<const void*>(in), sizeof(T));
  return value;
}

}  // namespace zai

#endif  // ZAI_FRAME_CALLER_MEMORY_H
