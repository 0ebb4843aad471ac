// Address ranges whose protection is known without a system call, for the pointer check:
//  - the brk heap [start_brk, current break), read-write. start_brk comes from /proc/self/stat
//    once; the current break from sbrk(0), which the C library answers from its cached value.
//  - the main program's loaded segments. The main program is never unloaded, so its segment
//    table stays true; the RELRO part counts as read-only and pages that two segments share are
//    left out, since their protection is whichever segment the loader mapped last.
// Both assume the program does not itself unmap or mprotect these areas.
#include <elf.h>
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

struct Segment {
  uintptr_t begin;
  uintptr_t end;
  bool read;
  bool write;
};

struct KnownRegions {
  uintptr_t startBrk = 0;  // 0: the heap is not used as a fast path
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

void addSegment(KnownRegions& regions, uintptr_t begin, uintptr_t end, bool read, bool write) {
  if (begin >= end || regions.segmentCount == kMaxSegments) return;
  regions.segments[regions.segmentCount++] = Segment{begin, end, read, write};
}

int collectMainProgram(dl_phdr_info* info, size_t, void* data) {
  auto& regions = *static_cast<KnownRegions*>(data);
  // The first module listed is the main program; make sure through the auxiliary vector.
  if (reinterpret_cast<uintptr_t>(info->dlpi_phdr) != getauxval(AT_PHDR)) return 1;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  auto down = [page](uintptr_t a) { return a & ~(page - 1); };
  auto up = [page](uintptr_t a) { return (a + page - 1) & ~(page - 1); };

  uintptr_t relroBegin = 0;
  uintptr_t relroEnd = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type == PT_GNU_RELRO) {
      relroBegin = down(info->dlpi_addr + ph.p_vaddr);
      relroEnd = up(info->dlpi_addr + ph.p_vaddr + ph.p_memsz);
    }
  }
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || (ph.p_flags & PF_R) == 0) continue;
    uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
    uintptr_t end = begin + ph.p_memsz;
    // Leave out pages shared with another segment.
    for (int j = 0; j < info->dlpi_phnum; ++j) {
      const ElfW(Phdr)& other = info->dlpi_phdr[j];
      if (j == i || other.p_type != PT_LOAD || other.p_memsz == 0) continue;
      uintptr_t otherBegin = down(info->dlpi_addr + other.p_vaddr);
      uintptr_t otherEnd = up(info->dlpi_addr + other.p_vaddr + other.p_memsz);
      if (otherEnd <= down(begin) || otherBegin >= up(end)) continue;
      if (otherBegin <= down(begin)) {
        begin = std::max(begin, otherEnd);
      } else if (otherEnd >= up(end)) {
        end = std::min(end, otherBegin);
      } else {
        end = begin;  // lies within this segment's pages: give the segment up
      }
    }
    bool write = (ph.p_flags & PF_W) != 0;
    if (!write || relroEnd <= begin || relroBegin >= end) {
      addSegment(regions, begin, end, true, write);
      continue;
    }
    // The RELRO pages are read-only once the loader has relocated them.
    addSegment(regions, begin, std::min(end, relroBegin), true, true);
    addSegment(regions, std::max(begin, relroBegin), std::min(end, relroEnd), true, false);
    addSegment(regions, std::max(begin, relroEnd), end, true, true);
  }
  return 1;
}

const KnownRegions& knownRegions() {
  static const KnownRegions& regions = []() -> const KnownRegions& {
    auto& r = *new KnownRegions;
    r.startBrk = readStartBrk();
    dl_iterate_phdr(collectMainProgram, &r);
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
  for (int i = 0; i < regions.segmentCount; ++i) {
    const Segment& s = regions.segments[i];
    if (begin >= s.begin && end <= s.end) return (!access.read || s.read) && (!access.write || s.write);
  }
  return false;
}

}  // namespace xcs
