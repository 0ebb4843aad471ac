/*
 * Maps a fixed array of 32-bit counters from a shared file and runs raw futex calls on them. open
 * must succeed before the other methods, which use counters_ unchecked. A caller passes the value
 * from read on to sleep; wake changes the counter before it wakes, so a late sleeper returns at
 * once.
 */
#include "platform/vxic/wake_area.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

#include "vxic.h"

namespace vxic {
namespace {

constexpr size_t kCounters = 1024;
constexpr size_t kBytes = kCounters * sizeof(uint32_t);

}  // namespace

WakeArea::~WakeArea() {
  if (counters_ != nullptr) munmap(counters_, kBytes);
}

Result WakeArea::open(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Result::failed(VX_RC_STORE_UNREACHABLE);
  struct stat st{};
  // Growing it is safe from several processes at once: they all ask for the same size.
  bool sized = fstat(fd, &st) == 0 &&
               (st.st_size >= static_cast<off_t>(kBytes) || ftruncate(fd, kBytes) == 0);
  void* p = sized ? mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  ::close(fd);
  if (p == MAP_FAILED) return Result::failed(VX_RC_STORE_UNREACHABLE);
  counters_ = static_cast<uint32_t*>(p);
  return {};
}

uint32_t* WakeArea::counter(int64_t queue) const {
  // Queues 5 and 1029 share counter 5, so a get may be woken for another queue and must look
  // again.
  return counters_ + static_cast<uint64_t>(queue) % kCounters;
}

uint32_t WakeArea::read(int64_t queue) const {
  return __atomic_load_n(counter(queue), __ATOMIC_ACQUIRE);
}

void WakeArea::wake(int64_t queue) {
  uint32_t* c = counter(queue);
  __atomic_fetch_add(c, 1, __ATOMIC_ACQ_REL);
  // Without the private flag the call also reaches sleepers in other processes.
  syscall(SYS_futex, c, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

void WakeArea::sleep(int64_t queue, uint32_t seen, std::chrono::nanoseconds timeout) {
  if (timeout.count() <= 0) return;
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(timeout.count() / 1000000000);
  ts.tv_nsec = static_cast<long>(timeout.count() % 1000000000);
  // A wake, a changed counter, a signal and the timeout all just return; the caller has to tell
  // them apart.
  syscall(SYS_futex, counter(queue), FUTEX_WAIT, seen, &ts, nullptr, 0);
}

}  // namespace vxic
