// Tests of the thread mutexes: they keep threads apart, and misuse fails instead of hanging.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/xcs/xcs_test.h"

namespace {

// The services have no call to destroy a mutex; the handles stay reachable to the end.
xcsHMTX newMutex() {
  static auto& kept = *new std::vector<xcsHMTX>;
  xcsHMTX handle = nullptr;
  EXPECT_EQ(xcsCreateThreadMutexSemX(&handle, 0, 0), 0);
  kept.push_back(handle);
  return handle;
}

TEST(LocksTest, KeepThreadsApart) {
  xcsHMTX mutex = newMutex();
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(xcsRequestThreadMutexSem(mutex, -1), 0);
        ++counter;
        ASSERT_EQ(xcsReleaseThreadMutexSem(mutex), 0);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 8 * 2000);
}

TEST(LocksTest, NullHandlesFail) {
  EXPECT_EQ(xcsCreateThreadMutexSemX(nullptr, 0, 0), kXcsLockFailed);
  EXPECT_EQ(xcsRequestThreadMutexSem(nullptr, -1), kXcsLockFailed);
  EXPECT_EQ(xcsReleaseThreadMutexSem(nullptr), kXcsLockFailed);
}

TEST(LocksTest, InjectedCreateFailureLeavesTheHandle) {
  xcsHMTX handle = nullptr;
  xcsTestFailAfter(XcsFault::kLockCreate, 1);
  EXPECT_EQ(xcsCreateThreadMutexSemX(&handle, 0, 0), kXcsLockFailed);
  EXPECT_EQ(handle, nullptr);
  xcsTestClearFaults();
}

// ThreadSanitizer reports this misuse itself, so it is tried only without it.
#if !defined(__SANITIZE_THREAD__)
TEST(LocksTest, OwnerRequestingAgainAndStrangerReleasingFail) {
  xcsHMTX mutex = newMutex();
  ASSERT_EQ(xcsRequestThreadMutexSem(mutex, -1), 0);
  EXPECT_EQ(xcsRequestThreadMutexSem(mutex, -1), kXcsLockFailed);
  std::thread([mutex] { EXPECT_EQ(xcsReleaseThreadMutexSem(mutex), kXcsLockFailed); }).join();
  EXPECT_EQ(xcsReleaseThreadMutexSem(mutex), 0);
  EXPECT_EQ(xcsReleaseThreadMutexSem(mutex), kXcsLockFailed);
}
#endif

}  // namespace
