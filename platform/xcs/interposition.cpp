// What the interposers of the calls that change mappings report (mapping_interposers.cpp), and
// the trial, when the library loads, of whether the program reaches any of them: it calls each
// function through the program's own lookup of its name and watches for the reports. When they
// do not come, every pointer check asks the kernel from then on. The trace says once which holds.
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "platform/xcs/xcs_internal.h"

namespace {

// While the trial runs: which calls were reported, and that the trial page is not to be recorded.
thread_local bool trying = false;
thread_local uint32_t reached = 0;

using MmapFn = void* (*)(void*, size_t, int, int, int, off_t);
using MprotectFn = int (*)(void*, size_t, int);
using MremapFn = void* (*)(void*, size_t, size_t, int, ...);
using MunmapFn = int (*)(void*, size_t);

template <typename Fn>
Fn global(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
}

constexpr uint32_t kTried = static_cast<uint32_t>(XcsMappingCall::kMmap) |
                            static_cast<uint32_t>(XcsMappingCall::kMprotect) |
                            static_cast<uint32_t>(XcsMappingCall::kMremap) |
                            static_cast<uint32_t>(XcsMappingCall::kMunmap);

// Maps, re-protects, moves and unmaps a page through the program's own lookup of the names.
bool interposed() {
  auto map = global<MmapFn>("mmap");
  auto protect = global<MprotectFn>("mprotect");
  auto remap = global<MremapFn>("mremap");
  auto unmap = global<MunmapFn>("munmap");
  if (map == nullptr || protect == nullptr || remap == nullptr || unmap == nullptr) return false;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  trying = true;
  reached = 0;
  void* p = map(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p != MAP_FAILED) {
    protect(p, page, PROT_READ);
    void* moved = remap(p, page, page, MREMAP_MAYMOVE);
    unmap(moved != MAP_FAILED ? moved : p, page);
  }
  trying = false;
  return p != MAP_FAILED && (reached & kTried) == kTried;
}

__attribute__((constructor)) void tryInterpositionAtLoad() {
  bool fast = interposed();
  if (!fast) xcs::treatEverythingAsChanged();
  int fd = xcs::settings().traceFd;
  if (fd < 0) return;
  std::string line;
  xcs::appendThreadPrefix(line);
  line.append(fast ? "avxxcs2: pointer checks: the calls that change mappings are interposed; "
                     "known areas are checked without a system call\n"
                   : "avxxcs2: pointer checks: the calls that change mappings are not interposed "
                     "(libzai loaded with dlopen, or linked after the C library); every check "
                     "asks the kernel\n");
  xcs::writeRecord(fd, line);
}

}  // namespace

void xcsNoteMappingCall(XcsMappingCall call, const void* addr, size_t length) {
  if (trying) {
    reached |= static_cast<uint32_t>(call);
    return;
  }
  if (call == XcsMappingCall::kDenyAll) {
    xcs::treatEverythingAsChanged();
    return;
  }
  if (length == 0) return;
  auto begin = reinterpret_cast<uintptr_t>(addr);
  xcs::recordChange(begin, length > UINTPTR_MAX - begin ? UINTPTR_MAX : begin + length);
}
