// Address ranges whose protection is known without a system call, for the pointer check:
//  - the brk heap [start_brk, current break), read-write. start_brk comes from /proc/self/stat
//    once; the current break from sbrk(0), which the C library answers from its cached value.
//  - the main program's loaded segments (module_segments.cpp). The main program is never
//    unloaded, so its segment table stays true.
// Pages of them that the program unmaps or re-protects are not answered from here: the check
// leaves those to the kernel (changed_ranges.cpp).
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/xcs/xcs_internal.h"

namespace xcs {
namespace {

constexpr int kMaxSegments = 24;

struct KnownRegions {
  uintptr_t startBrk = 0;  // 0: the heap is not used as a fast path
  // Every segment lies in [programBegin, programEnd), so most other ranges skip the table.
  uintptr_t programBegin = UINTPTR_MAX;
  uintptr_t programEnd = 0;
  int segmentCount = 0;
  Segment segments[kMaxSegments];
};

// Field 47 of /proc/self/stat, after the command name in parentheses (which may hold anything).
uintptr_t readStartBrk() {
  int fd = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[2048];
  ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return 0;
  text[got] = '\0';
  char* field = std::strrchr(text, ')');
  if (field == nullptr) return 0;
  ++field;
  // After ')' come fields 3 onwards, each led by a space.
  for (int number = 3; number <= 47; ++number) {
    while (*field == ' ') ++field;
    if (*field == '\0') return 0;
    if (number == 47) return static_cast<uintptr_t>(std::strtoull(field, nullptr, 10));
    while (*field != ' ' && *field != '\0') ++field;
  }
  return 0;
}

int collectMainProgram(dl_phdr_info* info, size_t, void* data) {
  auto& regions = *static_cast<KnownRegions*>(data);
  // The first module listed is the main program; make sure through the auxiliary vector.
  if (reinterpret_cast<uintptr_t>(info->dlpi_phdr) == getauxval(AT_PHDR)) {
    regions.segmentCount = moduleSegments(info->dlpi_phdr, info->dlpi_phnum, info->dlpi_addr,
                                          static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)),
                                          regions.segments, kMaxSegments);
  }
  return 1;
}

const KnownRegions& knownRegions() {
  static const KnownRegions& regions = []() -> const KnownRegions& {
    auto& r = *new KnownRegions;
    r.startBrk = readStartBrk();
    dl_iterate_phdr(collectMainProgram, &r);
    for (int i = 0; i < r.segmentCount; ++i) {
      r.programBegin = std::min(r.programBegin, r.segments[i].begin);
      r.programEnd = std::max(r.programEnd, r.segments[i].end);
    }
    return r;
  }();
  return regions;
}

// Also makes the C library cache the break, so that later sbrk(0) calls need no system call.
__attribute__((constructor)) void findRegionsAtLoad() {
  knownRegions();
  sbrk(0);
}

}  // namespace

bool inBrkHeap(uintptr_t begin, uintptr_t end) {
  uintptr_t start = knownRegions().startBrk;
  if (start == 0 || begin < start) return false;
  void* brk = sbrk(0);
  return brk != reinterpret_cast<void*>(-1) && end <= reinterpret_cast<uintptr_t>(brk);
}

bool inMainProgram(uintptr_t begin, uintptr_t end, Access access) {
  const KnownRegions& regions = knownRegions();
  if (begin < regions.programBegin || end > regions.programEnd) return false;
  for (int i = 0; i < regions.segmentCount; ++i) {
    const Segment& s = regions.segments[i];
    if (begin >= s.begin && end <= s.end) {
      return (!access.read || s.read) && (!access.write || s.write);
    }
  }
  return false;
}

}  // namespace xcs
