// Wakes of waiting gets across the processes of a PostgreSQL store: the waiting gets of this
// process sleep on a generation number per queue, which the process's own closes and changes
// advance, and so does one listening session per store and process, for each notification on
// the channel vxic_wake (a put or change of any process on any host).
//
// Thread safety: any thread may call.
#ifndef VXIC_PG_WAKES_H
#define VXIC_PG_WAKES_H

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/vxic/queue.h"

namespace vxic {

// The wakes of this process's waiting gets, by queue; fed by the listening session and by the
// process's own closes and changes.
struct PgWakes {
  std::mutex mu;
  std::condition_variable cv;
  std::unordered_map<int64_t, uint64_t> generation;

  uint64_t read(int64_t queue) {
    std::lock_guard lock(mu);
    return generation[queue];
  }
  void wake(int64_t queue) {
    {
      std::lock_guard lock(mu);
      ++generation[queue];
    }
    cv.notify_all();
  }
  void sleep(int64_t queue, uint64_t seen, Clock::duration timeout) {
    std::unique_lock lock(mu);
    cv.wait_for(lock, timeout, [&] { return generation[queue] != seen; });
  }
};

// Listens, for as long as the process runs, on a session of the server at `uri` (set up by the
// statement `setPath`), and wakes the queue of each notification whose payload is `prefix`
// followed by the queue's number. Without the server the gets look again once a second.
void listenForWakes(std::string uri, std::string setPath, std::string prefix,
                    std::shared_ptr<PgWakes> wakes);

}  // namespace vxic

#endif  // VXIC_PG_WAKES_H
