// Thread mutexes. Error-checking, so that a request by the owner or a release by another thread
// fails with kXcsLockFailed instead of hanging or corrupting the lock.
#include <pthread.h>

#include <new>

#include "platform/xcs/xcs_internal.h"

struct xcsMUTEX {
  pthread_mutex_t mutex;
};

int32_t xcsCreateThreadMutexSemX(xcsHMTX* handle, int32_t, int32_t) {
  if (handle == nullptr) return kXcsLockFailed;
  int32_t rc = kXcsLockFailed;
  if (xcs::faultDue(XcsFault::kLockCreate, &rc)) return rc;
  auto* m = new (std::nothrow) xcsMUTEX;
  if (m == nullptr) return kXcsLockFailed;
  pthread_mutexattr_t attr;
  bool made = pthread_mutexattr_init(&attr) == 0;
  if (made) {
    made = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK) == 0 &&
           pthread_mutex_init(&m->mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
  }
  if (!made) {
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
  return pthread_mutex_lock(&handle->mutex) == 0 ? 0 : kXcsLockFailed;
}

int32_t xcsReleaseThreadMutexSem(xcsHMTX handle) {
  if (handle == nullptr) return kXcsLockFailed;
  return pthread_mutex_unlock(&handle->mutex) == 0 ? 0 : kXcsLockFailed;
}
