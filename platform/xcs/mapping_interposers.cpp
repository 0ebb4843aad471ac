// The C library's calls that change protections and mappings, interposed: each reports the range
// it may make less accessible to the common services (xcsNoteMappingCall) and then forwards to
// the next definition, the C library's. Reporting comes first, so no check after the change
// answers from a fast path.
//
// This file is built into libavxxcs2 and into libzai.so. A program always names libzai ahead of
// the C library, so libzai's definitions are the ones it reaches whatever its link line; those of
// the common services take effect for programs that link them directly ahead of the C library.
// Where both stand before the C library, libzai's forward to the services' own, and a change is
// recorded twice, to the same effect. Whether any of them is reached is tried when the common
// services load (interposition.cpp).
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>

#include "platform/xcs/xcs.h"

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

bool lessThanReadWrite(int prot) { return (prot & (PROT_READ | PROT_WRITE)) != (PROT_READ | PROT_WRITE); }

template <typename Fn>
Fn next(const std::atomic<Fn>& fn) {
  return fn.load(std::memory_order_acquire);
}

}  // namespace

extern "C" {

// A fixed mapping replaces what was there: recorded unless it is plain read-write anonymous memory.
XCS_EXPORT void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) noexcept {
  bool replaces = (flags & MAP_FIXED) != 0 &&
                  (lessThanReadWrite(prot) || (flags & MAP_ANONYMOUS) == 0 || (flags & MAP_SHARED) != 0);
  xcsNoteMappingCall(XcsMappingCall::kMmap, addr, replaces ? length : 0);
  if (MmapFn fn = next(nextMmap)) return fn(addr, length, prot, flags, fd, offset);
  return reinterpret_cast<void*>(syscall(SYS_mmap, addr, length, prot, flags, fd, offset));
}

XCS_EXPORT void* mmap64(void* addr, size_t length, int prot, int flags, int fd,
                        off_t offset) noexcept {
  return mmap(addr, length, prot, flags, fd, offset);
}

XCS_EXPORT int mprotect(void* addr, size_t length, int prot) noexcept {
  xcsNoteMappingCall(XcsMappingCall::kMprotect, addr, lessThanReadWrite(prot) ? length : 0);
  if (MprotectFn fn = next(nextMprotect)) return fn(addr, length, prot);
  return static_cast<int>(syscall(SYS_mprotect, addr, length, prot));
}

// A protection key can deny access later without another call: always recorded.
XCS_EXPORT int pkey_mprotect(void* addr, size_t length, int prot, int pkey) noexcept {
  xcsNoteMappingCall(XcsMappingCall::kOther, addr, length);
  if (PkeyMprotectFn fn = next(nextPkeyMprotect)) return fn(addr, length, prot, pkey);
  return static_cast<int>(syscall(SYS_pkey_mprotect, addr, length, prot, pkey));
}

XCS_EXPORT int munmap(void* addr, size_t length) noexcept {
  xcsNoteMappingCall(XcsMappingCall::kMunmap, addr, length);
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
    xcsNoteMappingCall(XcsMappingCall::kOther, newAddress, newSize);
  }
  xcsNoteMappingCall(XcsMappingCall::kMremap, oldAddress, oldSize);
  if (MremapFn fn = next(nextMremap)) return fn(oldAddress, oldSize, newSize, flags, newAddress);
  return reinterpret_cast<void*>(
      syscall(SYS_mremap, oldAddress, oldSize, newSize, flags, newAddress));
}

XCS_EXPORT int madvise(void* addr, size_t length, int advice) noexcept {
  if (advice == kMadvGuardInstall) xcsNoteMappingCall(XcsMappingCall::kOther, addr, length);
  if (MadviseFn fn = next(nextMadvise)) return fn(addr, length, advice);
  return static_cast<int>(syscall(SYS_madvise, addr, length, advice));
}

// An attachment over existing mappings replaces them. Its length is the segment's.
XCS_EXPORT void* shmat(int id, const void* addr, int flags) noexcept {
  if ((flags & SHM_REMAP) != 0 && addr != nullptr) {
    shmid_ds info{};
    size_t length = shmctl(id, IPC_STAT, &info) == 0 ? info.shm_segsz : SIZE_MAX / 2;
    xcsNoteMappingCall(XcsMappingCall::kOther, addr, length);
  }
  if (ShmatFn fn = next(nextShmat)) return fn(id, addr, flags);
  return reinterpret_cast<void*>(syscall(SYS_shmat, id, addr, flags));
}

// Every page carries key 0 unless the program gave it another: denying access through key 0
// may make any page unusable.
XCS_EXPORT int pkey_set(int key, unsigned int rights) noexcept {
  if (key == 0 && rights != 0) xcsNoteMappingCall(XcsMappingCall::kDenyAll, nullptr, 0);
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

__attribute__((constructor)) void findNextAtLoad() {
  findNext(nextMmap, "mmap");
  findNext(nextMprotect, "mprotect");
  findNext(nextPkeyMprotect, "pkey_mprotect");
  findNext(nextMunmap, "munmap");
  findNext(nextMremap, "mremap");
  findNext(nextMadvise, "madvise");
  findNext(nextShmat, "shmat");
  findNext(nextPkeySet, "pkey_set");
}

}  // namespace
