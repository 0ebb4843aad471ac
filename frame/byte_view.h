// A checked view of bytes: an address and a length that a check has found readable (the buffer
// and string checks of the exported calls, or the message reader's bounds), or memory the
// library owns. Internal calls that copy bytes in take a view, never a raw (length, address)
// pair. A view owns nothing; it is valid as long as the memory it names.
#ifndef ZAI_FRAME_BYTE_VIEW_H
#define ZAI_FRAME_BYTE_VIEW_H

#include <cstddef>
#include <cstdint>

namespace zai {

class ByteView {
 public:
  constexpr ByteView() = default;

  // Bytes the caller has already proved readable (a passed check, a message already bounded,
  // the library's own memory). length is 0 or more; with 0 the address is never read.
  static constexpr ByteView checked(const void* data, int32_t length) {
    return ByteView(static_cast<const unsigned char*>(data), length);
  }

  const unsigned char* data() const { return data_; }
  int32_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // The first n bytes into *part, the view then starting behind them; false (nothing changed)
  // when fewer than n bytes are left or n is negative.
  bool take(int32_t n, ByteView* part) {
    if (n < 0 || n > size_) return false;
    *part = ByteView(data_, n);
    data_ += n;
    size_ -= n;
    return true;
  }

 private:
  constexpr ByteView(const unsigned char* data, int32_t size)
      : data_(size > 0 ? data : nullptr), size_(size > 0 ? size : 0) {}

  const unsigned char* data_ = nullptr;
  int32_t size_ = 0;
};

}  // namespace zai

#endif  // ZAI_FRAME_BYTE_VIEW_H
