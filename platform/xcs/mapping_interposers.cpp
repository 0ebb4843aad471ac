// The C library's calls that change protections and mappings, interposed: each records the range
// it may make less accessible (changed_ranges.cpp) and then forwards to the next definition, the C
// library's. Recording comes first, so no check after the change answers from a fast path.
//
// Interposition works only where this library comes before the C library in the program's
// symbol lookup (it does when the program links it directly). When the library loads it calls
// each function through the program's own lookup and watches for its own definitions being
// reached; if one is not, every pointer check asks the kernel from then on.
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>

#include "platform/xcs/xcs_internal.h"

namespace {

// Guard regions (Linux 6.13): accesses to them fault whatever the protection says.
constexpr int kMadvGuardInstall = 102;

using MmapFn = void* (*)(void*, size_t, int, int, int, off_t);
using MprotectFn = int (*)(void*, size_t, int);
using PkeyMprotectFn = int (*)(void*, size_t, int, int);
using MunmapFn = int (*)(void*, size_t);
using MremapFn = void* (*)(void*, size_t, size_t, int, ...);
using MadviseFn = int (*)(void*, size_t, int);
using ShmatFn = void* (*)(int, const void*, int);
using PkeySetFn = int (*)(int, unsigned int);

// The next definitions, found when the library loads. Until then (a constructor of another library
// may already map memory) the calls go to the kernel directly.
std::atomic<MmapFn> nextMmap{nullptr};
std::atomic<MprotectFn> nextMprotect{nullptr};
std::atomic<PkeyMprotectFn> nextPkeyMprotect{nullptr};
std::atomic<MunmapFn> nextMunmap{nullptr};
std::atomic<MremapFn> nextMremap{nullptr};
std::atomic<MadviseFn> nextMadvise{nullptr};
std::atomic<ShmatFn> nextShmat{nullptr};
std::atomic<PkeySetFn> nextPkeySet{nullptr};

// While the library tries its own interposition: which definitions were reached, and that the
// trial pages are not to be recorded.
thread_local bool trying = false;
thread_local unsigned reached = 0;

enum : unsigned {
  kReachedMmap = 1,
  kReachedMprotect = 2,
  kReachedMremap = 4,
  kReachedMunmap = 8,
  kReachedAll = 15
};

void record(const void* addr, size_t length, unsigned which) {
  if (trying) {
    reached |= which;
    return;
  }
  auto begin = reinterpret_cast<uintptr_t>(addr);
  xcs::recordChange(begin, length > UINTPTR_MAX - begin ? UINTPTR_MAX : begin + length);
}

bool lessThanReadWrite(int prot) { return (prot & (PROT_READ | PROT_WRITE)) != (PROT_READ | PROT_WRITE); }

template <typename Fn>
Fn next(const std::atomic<Fn>& fn) {
  return fn.load(std::memory_order_acquire);
}

}  // namespace

extern "C" {

// A fixed mapping replaces what was there: recorded unless it is plain read-write anonymous memory.
XCS_EXPORT void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) noexcept {
  if ((flags & MAP_FIXED) != 0 &&
      (lessThanReadWrite(prot) || (flags & MAP_ANONYMOUS) == 0 || (flags & MAP_SHARED) != 0)) {
    record(addr, length, kReachedMmap);
  } else if (trying) {
    reached |= kReachedMmap;
  }
  if (MmapFn fn = next(nextMmap)) return fn(addr, length, prot, flags, fd, offset);
  return reinterpret_cast<void*>(syscall(SYS_mmap, addr, length, prot, flags, fd, offset));
}

XCS_EXPORT void* mmap64(void* addr, size_t length, int prot, int flags, int fd,
                        off_t offset) noexcept {
  return mmap(addr, length, prot, flags, fd, offset);
}

XCS_EXPORT int mprotect(void* addr, size_t length, int prot) noexcept {
  if (lessThanReadWrite(prot)) {
    record(addr, length, kReachedMprotect);
  } else if (trying) {
    reached |= kReachedMprotect;
  }
  if (MprotectFn fn = next(nextMprotect)) return fn(addr, length, prot);
  return static_cast<int>(syscall(SYS_mprotect, addr, length, prot));
}

// A protection key can deny access later without another call: always recorded.
XCS_EXPORT int pkey_mprotect(void* addr, size_t length, int prot, int pkey) noexcept {
  record(addr, length, 0);
  if (PkeyMprotectFn fn = next(nextPkeyMprotect)) return fn(addr, length, prot, pkey);
  return static_cast<int>(syscall(SYS_pkey_mprotect, addr, length, prot, pkey));
}

XCS_EXPORT int munmap(void* addr, size_t length) noexcept {
  record(addr, length, kReachedMunmap);
  if (MunmapFn fn = next(nextMunmap)) return fn(addr, length);
  return static_cast<int>(syscall(SYS_munmap, addr, length));
}

// The old range may move away; a fixed new address replaces what was there.
XCS_EXPORT void* mremap(void* oldAddress, size_t oldSize, size_t newSize, int flags,
                        ...) noexcept {
  void* newAddress = nullptr;
  if ((flags & MREMAP_FIXED) != 0) {
    va_list args;
    va_start(args, flags);
    newAddress = va_arg(args, void*);
    va_end(args);
    record(newAddress, newSize, 0);
  }
  record(oldAddress, oldSize, kReachedMremap);
  if (MremapFn fn = next(nextMremap)) return fn(oldAddress, oldSize, newSize, flags, newAddress);
  return reinterpret_cast<void*>(
      syscall(SYS_mremap, oldAddress, oldSize, newSize, flags, newAddress));
}

XCS_EXPORT int madvise(void* addr, size_t length, int advice) noexcept {
  if (advice == kMadvGuardInstall) record(addr, length, 0);
  if (MadviseFn fn = next(nextMadvise)) return fn(addr, length, advice);
  return static_cast<int>(syscall(SYS_madvise, addr, length, advice));
}

// An attachment over existing mappings replaces them. Its length is the segment's.
XCS_EXPORT void* shmat(int id, const void* addr, int flags) noexcept {
  if ((flags & SHM_REMAP) != 0 && addr != nullptr) {
    shmid_ds info{};
    size_t length = shmctl(id, IPC_STAT, &info) == 0 ? info.shm_segsz : SIZE_MAX / 2;
    record(addr, length, 0);
  }
  if (ShmatFn fn = next(nextShmat)) return fn(id, addr, flags);
  return reinterpret_cast<void*>(syscall(SYS_shmat, id, addr, flags));
}

// Every page carries key 0 unless the program gave it another: denying access through key 0
// may make any page unusable.
XCS_EXPORT int pkey_set(int key, unsigned int rights) noexcept {
  if (key == 0 && rights != 0) xcs::treatEverythingAsChanged();
  if (PkeySetFn fn = next(nextPkeySet)) return fn(key, rights);
  errno = ENOSYS;
  return -1;
}

}  // extern "C"

namespace {

template <typename Fn>
void findNext(std::atomic<Fn>& fn, const char* name) {
  fn.store(reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name)), std::memory_order_release);
}

template <typename Fn>
Fn global(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
}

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
  return p != MAP_FAILED && reached == kReachedAll;
}

__attribute__((constructor)) void interposeAtLoad() {
  findNext(nextMmap, "mmap");
  findNext(nextMprotect, "mprotect");
  findNext(nextPkeyMprotect, "pkey_mprotect");
  findNext(nextMunmap, "munmap");
  findNext(nextMremap, "mremap");
  findNext(nextMadvise, "madvise");
  findNext(nextShmat, "shmat");
  findNext(nextPkeySet, "pkey_set");
  if (!interposed()) xcs::treatEverythingAsChanged();
}

}  // namespace
