// Which address ranges of a loaded module have which protection, from its program headers.
//
// Each readable PT_LOAD segment gives [vaddr, vaddr + memsz) with its own flags, except that
//  - pages it shares with another segment are left out: their protection is that of whichever
//    segment the loader mapped last;
//  - the PT_GNU_RELRO pages (rounded outwards) are read-only: the loader protects them once it has
//    relocated them.
#include <algorithm>

#include "platform/xcs/xcs_internal.h"

namespace xcs {

int moduleSegments(const ElfW(Phdr) * headers, int count, uintptr_t bias, uintptr_t page,
                   Segment* out, int capacity) {
  auto down = [page](uintptr_t a) { return a & ~(page - 1); };
  auto up = [page](uintptr_t a) { return (a + page - 1) & ~(page - 1); };
  int made = 0;
  auto add = [&](uintptr_t begin, uintptr_t end, bool write) {
    if (begin < end && made < capacity) out[made++] = Segment{begin, end, true, write};
  };

  uintptr_t relroBegin = 0;
  uintptr_t relroEnd = 0;
  for (int i = 0; i < count; ++i) {
    if (headers[i].p_type == PT_GNU_RELRO) {
      relroBegin = down(bias + headers[i].p_vaddr);
      relroEnd = up(bias + headers[i].p_vaddr + headers[i].p_memsz);
    }
  }
  for (int i = 0; i < count; ++i) {
    const ElfW(Phdr)& ph = headers[i];
    if (ph.p_type != PT_LOAD || (ph.p_flags & PF_R) == 0 || ph.p_memsz == 0) continue;
    uintptr_t begin = bias + ph.p_vaddr;
    uintptr_t end = begin + ph.p_memsz;
    for (int j = 0; j < count && begin < end; ++j) {
      const ElfW(Phdr)& other = headers[j];
      if (j == i || other.p_type != PT_LOAD || other.p_memsz == 0) continue;
      uintptr_t otherBegin = down(bias + other.p_vaddr);
      uintptr_t otherEnd = up(bias + other.p_vaddr + other.p_memsz);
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
      add(begin, end, write);
      continue;
    }
    add(begin, std::min(end, relroBegin), true);
    add(std::max(begin, relroBegin), std::min(end, relroEnd), false);
    add(std::max(begin, relroEnd), end, true);
  }
  return made;
}

}  // namespace xcs
