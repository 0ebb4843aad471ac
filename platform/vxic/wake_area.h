// Wakes of gets across the processes of a file store: a small file beside the database, mapped by
// every process, holding counters indexed by queue. A get reads its queue's counter, looks for a
// message, and then sleeps on the counter (a futex) only while it still holds the value read, so
// a put in between is never missed; whatever may end a get (a put, a close, an alter, a delete)
// increments the counter and wakes its sleepers.
//
// Thread safety: any thread of any process may call.
#ifndef VXIC_WAKE_AREA_H
#define VXIC_WAKE_AREA_H

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/vxic/result.h"

namespace vxic {

class WakeArea {
 public:
  WakeArea() = default;
  ~WakeArea();
  WakeArea(const WakeArea&) = delete;
  WakeArea& operator=(const WakeArea&) = delete;

  // Maps the file at `path`, making it (mode 0600) if new.
  Result open(const std::string& path);
  uint32_t read(int64_t queue) const;
  // Increments the queue's counter and wakes every get sleeping on it.
  void wake(int64_t queue);
  // Sleeps while the counter holds `seen`, at most `timeout`.
  void sleep(int64_t queue, uint32_t seen, std::chrono::nanoseconds timeout);

 private:
  uint32_t* counter(int64_t queue) const;
  uint32_t* counters_ = nullptr;
};

}  // namespace vxic

#endif  // VXIC_WAKE_AREA_H
