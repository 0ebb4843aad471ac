// Thread mutexes. Error-checking, so that a request by the owner or a release by another thread
// fails with kXcsLockFailed instead of hanging or corrupting the lock.
//
// A mutex may also be taken shared. A shared holder counts itself in one of the mutex's reader
// stripes (each on its own cache line, a thread always using the same one) and then looks
// whether an exclusive holder is there; an exclusive holder first takes the pthread mutex, then
// announces itself and waits until every stripe is empty. Both sides use sequentially consistent
// operations, so at least one of them sees the other. Readers on different threads so touch no
// common cache line, and shared requests scale with the threads.
//
// Mutexes handed to xcsHoldMutexAcrossFork are taken (in rank order) before a fork and released
// in the parent; in the child, whose only thread is the one that forked, they are made anew.
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>

#include "platform/xcs/xcs_internal.h"

namespace {

constexpr int kReaderStripes = 64;

struct alignas(64) ReaderStripe {
  std::atomic<int64_t> readers{0};
};

}  // namespace

struct xcsMUTEX {
  pthread_mutex_t mutex;
  std::atomic<bool> exclusive{false};  // an exclusive holder is there or on its way
  std::atomic<pthread_t> owner{0};     // the exclusive holder's thread, 0 for none
  ReaderStripe stripes[kReaderStripes];
};

namespace {

std::atomic<unsigned> nextStripe{0};
thread_local int myStripe = -1;

ReaderStripe& stripeOf(xcsMUTEX* m) {
  if (myStripe < 0) {
    myStripe = static_cast<int>(nextStripe.fetch_add(1, std::memory_order_seq_cst) %
                                kReaderStripes);
  }
  return m->stripes[myStripe];
}

// The thread's own id, which the child of a fork keeps for the thread that forked.
pthread_t callingThread() { return pthread_self(); }

bool initMutex(pthread_mutex_t* mutex) {
  pthread_mutexattr_t attr;
  if (pthread_mutexattr_init(&attr) != 0) return false;
  bool made = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK) == 0 &&
              pthread_mutex_init(mutex, &attr) == 0;
  pthread_mutexattr_destroy(&attr);
  return made;
}

// Only stripes handed out to some thread can hold readers. A reader takes its stripe before it
// counts itself, and the count of stripes handed out is read after `exclusive` was set: a reader
// that this count misses sees `exclusive` and backs off.
void waitForReaders(xcsMUTEX* m) {
  unsigned used = std::min<unsigned>(nextStripe.load(std::memory_order_seq_cst), kReaderStripes);
  for (unsigned i = 0; i < used; ++i) {
    while (m->stripes[i].readers.load(std::memory_order_acquire) != 0) sched_yield();
  }
}

// ---- Holding mutexes across fork --------------------------------------------------------------

constexpr int kMaxForkMutexes = 16;

struct ForkHeld {
  xcsHMTX mutex;
  int32_t rank;
};

struct ForkRegistry {
  std::mutex lock;  // taken first before a fork, so the list cannot change during one
  ForkHeld held[kMaxForkMutexes];
  int count = 0;
};

ForkRegistry& forkRegistry() {
  static ForkRegistry& registry = *new ForkRegistry;
  return registry;
}

void beforeFork() {
  ForkRegistry& r = forkRegistry();
  r.lock.lock();
  for (int i = 0; i < r.count; ++i) xcsRequestThreadMutexSem(r.held[i].mutex, -1);
}

void afterForkInParent() {
  ForkRegistry& r = forkRegistry();
  for (int i = r.count - 1; i >= 0; --i) xcsReleaseThreadMutexSem(r.held[i].mutex);
  r.lock.unlock();
}

// The pthread mutex still names the parent's thread as its owner: made anew instead of released.
void afterForkInChild() {
  ForkRegistry& r = forkRegistry();
  for (int i = r.count - 1; i >= 0; --i) {
    xcsMUTEX* m = r.held[i].mutex;
    initMutex(&m->mutex);
    for (ReaderStripe& s : m->stripes) s.readers.store(0, std::memory_order_relaxed);
    m->owner.store(0, std::memory_order_relaxed);
    m->exclusive.store(false, std::memory_order_release);
  }
  r.lock.unlock();
}

}  // namespace

namespace xcs {

void forkPrepare() { beforeFork(); }
void forkParent() { afterForkInParent(); }
void forkChild() { afterForkInChild(); }

}  // namespace xcs

int32_t xcsCreateThreadMutexSemX(xcsHMTX* handle, int32_t, int32_t) {
  if (handle == nullptr) return kXcsLockFailed;
  int32_t rc = kXcsLockFailed;
  if (xcs::faultDue(XcsFault::kLockCreate, &rc)) return rc;
  auto* m = new (std::nothrow) xcsMUTEX;
  if (m == nullptr) return kXcsLockFailed;
  if (!initMutex(&m->mutex)) {
    delete m;
    return kXcsLockFailed;
  }
  *handle = m;
  return 0;
}

// Every timeout waits without limit: the library holds its locks only briefly.
int32_t xcsRequestThreadMutexSem(xcsHMTX handle, int32_t) {
  if (handle == nullptr) return kXcsLockFailed;
  int32_t rc = kXcsLockFailed;
  if (xcs::faultDue(XcsFault::kLockRequest, &rc)) return rc;
  if (pthread_mutex_lock(&handle->mutex) != 0) return kXcsLockFailed;
  handle->owner.store(callingThread(), std::memory_order_relaxed);
  handle->exclusive.store(true, std::memory_order_seq_cst);
  waitForReaders(handle);
  return 0;
}

int32_t xcsReleaseThreadMutexSem(xcsHMTX handle) {
  if (handle == nullptr) return kXcsLockFailed;
  if (handle->owner.load(std::memory_order_relaxed) != callingThread()) return kXcsLockFailed;
  handle->owner.store(0, std::memory_order_relaxed);
  handle->exclusive.store(false, std::memory_order_release);
  return pthread_mutex_unlock(&handle->mutex) == 0 ? 0 : kXcsLockFailed;
}

int32_t xcsRequestThreadMutexSemShared(xcsHMTX handle, int32_t) {
  if (handle == nullptr) return kXcsLockFailed;
  int32_t rc = kXcsLockFailed;
  if (xcs::faultDue(XcsFault::kLockRequest, &rc)) return rc;
  ReaderStripe& stripe = stripeOf(handle);
  for (;;) {
    stripe.readers.fetch_add(1, std::memory_order_seq_cst);
    if (!handle->exclusive.load(std::memory_order_seq_cst)) return 0;
    stripe.readers.fetch_sub(1, std::memory_order_release);
    // Wait for the exclusive holder by queueing on the mutex behind it. The owner asking for a
    // shared hold of its own mutex fails here instead of waiting for itself.
    if (pthread_mutex_lock(&handle->mutex) != 0) return kXcsLockFailed;
    pthread_mutex_unlock(&handle->mutex);
  }
}

int32_t xcsReleaseThreadMutexSemShared(xcsHMTX handle) {
  if (handle == nullptr) return kXcsLockFailed;
  ReaderStripe& stripe = stripeOf(handle);
  if (stripe.readers.load(std::memory_order_relaxed) <= 0) return kXcsLockFailed;
  stripe.readers.fetch_sub(1, std::memory_order_release);
  return 0;
}

int32_t xcsHoldMutexAcrossFork(xcsHMTX handle, int32_t rank) {
  if (handle == nullptr) return kXcsLockFailed;
  ForkRegistry& r = forkRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  for (int i = 0; i < r.count; ++i) {
    if (r.held[i].mutex == handle) return 0;
  }
  if (r.count == kMaxForkMutexes) return kXcsLockFailed;
  r.held[r.count++] = ForkHeld{handle, rank};
  std::stable_sort(r.held, r.held + r.count,
                   [](const ForkHeld& a, const ForkHeld& b) { return a.rank < b.rank; });
  return 0;
}
