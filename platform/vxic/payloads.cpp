/*
 * Passes buffers between messages and one slot per thread by moving ownership, with a capacity of
 * 0 marking a payload to be freed and not kept.
 */
#include "platform/vxic/payloads.h"

#include <cstddef>
#include <new>
#include <utility>

namespace vxic {
namespace {

constexpr size_t kSmallestClass = 256;
// Larger payloads are allocated to their length and never kept.
constexpr size_t kLargestClass = 64 * 1024;

size_t classOf(size_t length) {
  if (length > kLargestClass) return length;
  size_t c = kSmallestClass;
  while (c < length) c <<= 1;
  return c;
}

struct Kept {
  std::unique_ptr<char[]> data;
  size_t capacity = 0;
};

thread_local Kept kept;

}  // namespace

bool allocatePayload(Message* msg, int32_t length) {
  const size_t wanted = classOf(static_cast<size_t>(length));
  if (kept.data != nullptr && kept.capacity >= wanted && wanted <= kLargestClass) {
    msg->data = std::move(kept.data);
    msg->capacity = kept.capacity;
    kept.capacity = 0;
    return true;
  }
  msg->data.reset(new (std::nothrow) char[wanted]);
  if (msg->data == nullptr) return false;
  msg->capacity = wanted <= kLargestClass ? wanted : 0;
  return true;
}

void releasePayload(Message* msg) {
  // The slot holds on to the larger buffer: with 1024 bytes kept, a released 512 is freed below,
  // and so is a payload whose capacity is 0.
  if (msg->capacity > kept.capacity) {
    kept.data = std::move(msg->data);
    kept.capacity = msg->capacity;
  }
  msg->data.reset();
  msg->capacity = 0;
}

}  // namespace vxic
