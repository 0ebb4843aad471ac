/*
 * Turns connection numbers into one-byte fcntl locks, the number being the byte's offset in the
 * side file. hold and release work through holder_, while alive only asks through probe_ and takes
 * no lock itself.
 */
#include "platform/vxic/liveness.h"

#include <fcntl.h>
#include <unistd.h>

#include "vxic.h"

namespace vxic {
namespace {

bool lockByte(int fd, int64_t offset, short type, int command, struct flock* out = nullptr) {
  // The open-file-description commands require l_pid to be 0, which the zeroed struct provides.
  struct flock fl{};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = 1;
  if (fcntl(fd, command, &fl) != 0) return false;
  if (out != nullptr) *out = fl;
  return true;
}

}  // namespace

Liveness::~Liveness() {
  if (holder_ >= 0) close(holder_);
  if (probe_ >= 0) close(probe_);
}

Result Liveness::open(const std::string& path) {
  holder_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  probe_ = holder_ < 0 ? -1 : ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  return Result().failIf(probe_ < 0, VX_RC_STORE_UNREACHABLE);
}

bool Liveness::hold(int64_t connection) {
  // F_OFD_SETLK does not wait, so a conflicting lock gives false at once.
  return lockByte(holder_, connection, F_WRLCK, F_OFD_SETLK);
}

void Liveness::release(int64_t connection) {
  lockByte(holder_, connection, F_UNLCK, F_OFD_SETLK);
}

bool Liveness::alive(int64_t connection) const {
  struct flock fl{};
  // When the test itself fails the connection counts as alive: nothing is deleted on a doubt.
  if (!lockByte(probe_, connection, F_WRLCK, F_OFD_GETLK, &fl)) return true;
  // F_OFD_GETLK sets l_type to F_UNLCK when the asked lock could be placed, and otherwise
  // describes the lock in its way.
  return fl.l_type != F_UNLCK;
}

}  // namespace vxic
