// Which connections of a file store belong to a running process: each holds an open-file-
// description lock on one byte (at its connection number) of a side file beside the database.
// The kernel drops the lock when the process ends, however it ends, so a connection whose byte
// nobody holds is dead. The locks are tested through a second open of the file, which sees the
// locks of this process's own connections as well.
//
// Thread safety: any thread may call; the descriptors are fixed once made.
#ifndef VXIC_LIVENESS_H
#define VXIC_LIVENESS_H

#include <cstdint>
#include <string>

#include "platform/vxic/result.h"

namespace vxic {

class Liveness {
 public:
  Liveness() = default;
  ~Liveness();
  Liveness(const Liveness&) = delete;
  Liveness& operator=(const Liveness&) = delete;

  // Opens (making it, mode 0600, if new) the side file at `path`.
  Result open(const std::string& path);
  // Marks the connection as this process's: false when the lock cannot be taken.
  bool hold(int64_t connection);
  void release(int64_t connection);
  // False only when no process holds the connection's byte.
  bool alive(int64_t connection) const;

 private:
  int holder_ = -1;
  int probe_ = -1;
};

}  // namespace vxic

#endif  // VXIC_LIVENESS_H
