// A message as a queue holds it.
#ifndef VXIC_MESSAGE_H
#define VXIC_MESSAGE_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "vxic.h"

namespace vxic {

using Clock = std::chrono::steady_clock;

struct Message {
  VXMD md;  // as put, with the put's own fields filled in
  std::unique_ptr<char[]> data;
  int32_t length = 0;
  size_t capacity = 0;  // the bytes of a payload from allocatePayload, else 0
  bool expires = false;
  Clock::time_point expiresAt;
};

}  // namespace vxic

#endif  // VXIC_MESSAGE_H
