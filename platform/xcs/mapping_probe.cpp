// The kernel's view of an address range, for the pointer check when no fast path knows it.
//
// madvise(MADV_POPULATE_READ / MADV_POPULATE_WRITE) faults the pages in as a read or a write
// would, without changing their contents: 0 when the access is allowed, ENOMEM when part of the
// range is not mapped, EFAULT when the access would raise SIGSEGV or SIGBUS (guard regions, file
// pages past the end of the file), EINVAL when a mapping does not allow the access (PROT_NONE,
// read-only for a write) or cannot be populated at all (VM_IO and VM_PFNMAP mappings, kernels
// before 5.14). EINVAL is thus settled by reading the protections in /proc/self/maps.
//
// Populating brings pages in, as the access the check guards would. So it is used only for ranges
// of up to kPopulateMax bytes; a larger range is answered from /proc/self/maps alone, which
// commits nothing and costs one read of the mappings whatever the range's length.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/xcs/xcs_internal.h"

namespace xcs {
namespace {

constexpr int kMaxRetries = 64;
constexpr uintptr_t kPopulateMax = 64 * 1024;
constexpr size_t kMapsBuffer = 4096;

uintptr_t pageSize() {
  static const uintptr_t size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  return size;
}

enum class Populate { kUntried, kWorks, kMissing };
std::atomic<Populate> populateState{Populate::kUntried};

// Whether this kernel knows MADV_POPULATE_*: asked once, on a page of the calling stack.
bool populateWorks() {
  Populate state = populateState.load(std::memory_order_relaxed);
  if (state == Populate::kUntried) {
    volatile char here = 0;
    auto at = reinterpret_cast<uintptr_t>(&here);
    state = populateProbe(at, at + 1, Access{true, false}) == ProbeAnswer::kUnknown
                ? Populate::kMissing
                : Populate::kWorks;
    populateState.store(state, std::memory_order_relaxed);
  }
  return state == Populate::kWorks;
}

const char* parseHex(const char* p, const char* limit, uintptr_t* value) {
  uintptr_t v = 0;
  const char* start = p;
  for (; p < limit; ++p) {
    char c = *p;
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) break;
    v = v * 16 + static_cast<uintptr_t>(digit);
  }
  *value = v;
  return p == start ? nullptr : p;
}

// Walks the mappings in address order, following the range from begin to end.
class MapsWalk {
 public:
  MapsWalk(uintptr_t begin, uintptr_t end, Access access)
      : cursor_(begin), end_(end), access_(access) {}

  // Takes one line "start-end perms ..."; false once the answer is known.
  bool line(const char* p, const char* limit) {
    uintptr_t start = 0;
    uintptr_t stop = 0;
    p = parseHex(p, limit, &start);
    if (p == nullptr || p >= limit || *p != '-') return fail();
    p = parseHex(p + 1, limit, &stop);
    if (p == nullptr || limit - p < 3 || *p != ' ') return fail();
    bool read = p[1] == 'r';
    bool write = p[2] == 'w';
    if (stop <= cursor_) return true;
    if (start > cursor_) return fail();  // a gap
    if ((access_.read && !read) || (access_.write && !write)) return fail();
    cursor_ = stop;
    if (cursor_ >= end_) {
      allowed_ = true;
      return false;
    }
    return true;
  }

  bool allowed() const { return allowed_; }

 private:
  bool fail() {
    allowed_ = false;
    return false;
  }

  uintptr_t cursor_;
  uintptr_t end_;
  Access access_;
  bool allowed_ = false;
};

}  // namespace

ProbeAnswer populateProbe(uintptr_t begin, uintptr_t end, Access access) {
  const uintptr_t page = pageSize();
  uintptr_t first = begin & ~(page - 1);
  uintptr_t last = (end + page - 1) & ~(page - 1);
  if (last < end) return ProbeAnswer::kNo;  // runs into the top of the address space
  // A write populate also answers for reading: a mapping that can be written can be read.
  int advice = access.write ? MADV_POPULATE_WRITE : MADV_POPULATE_READ;
  for (int attempt = 0; attempt < kMaxRetries; ++attempt) {
    if (syscall(SYS_madvise, first, last - first, advice) == 0) return ProbeAnswer::kYes;
    switch (errno) {
      case EINTR:
      case EAGAIN:
        continue;
      case ENOMEM:
      case EFAULT:
      case EHWPOISON:
        return ProbeAnswer::kNo;
      default:
        return ProbeAnswer::kUnknown;
    }
  }
  return ProbeAnswer::kUnknown;
}

bool mapsProbe(uintptr_t begin, uintptr_t end, Access access) {
  int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  MapsWalk walk(begin, end, access);
  char buffer[kMapsBuffer];
  size_t held = 0;
  bool skipping = false;  // inside a line too long for the buffer, whose fields were taken
  bool going = true;
  while (going) {
    ssize_t got = read(fd, buffer + held, sizeof buffer - held);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    held += static_cast<size_t>(got);
    size_t from = 0;
    while (going) {
      auto* newline = static_cast<char*>(std::memchr(buffer + from, '\n', held - from));
      if (newline == nullptr) break;
      if (!skipping) going = walk.line(buffer + from, newline);
      skipping = false;
      from = static_cast<size_t>(newline - buffer) + 1;
    }
    if (going && from == 0 && held == sizeof buffer) {
      // A line as long as the buffer: its fields are at its start.
      if (!skipping) going = walk.line(buffer, buffer + held);
      skipping = true;
      held = 0;
      continue;
    }
    std::memmove(buffer, buffer + from, held - from);
    held -= from;
  }
  close(fd);
  return walk.allowed();
}

bool kernelAllows(uintptr_t begin, uintptr_t end, Access access) {
  int savedErrno = errno;
  bool allowed;
  if (end - begin <= kPopulateMax && populateWorks()) {
    ProbeAnswer answer = populateProbe(begin, end, access);
    allowed = answer == ProbeAnswer::kYes ||
              (answer == ProbeAnswer::kUnknown && mapsProbe(begin, end, access));
  } else {
    allowed = mapsProbe(begin, end, access);
  }
  errno = savedErrno;
  return allowed;
}

}  // namespace xcs
