// Tests of the thread mutexes: they keep threads apart, and misuse fails instead of hanging.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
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

// Shared holders run together; an exclusive holder waits for them, and they for it. Two words
// written together under the exclusive hold are always seen equal under a shared one.
TEST(LocksTest, SharedHoldsRunTogetherAndExcludeTheExclusiveOne) {
  xcsHMTX mutex = newMutex();
  std::barrier together(4);
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      ASSERT_EQ(xcsRequestThreadMutexSemShared(mutex, -1), 0);
      together.arrive_and_wait();  // all four hold it at once
      ASSERT_EQ(xcsReleaseThreadMutexSemShared(mutex), 0);
    });
  }
  for (auto& t : readers) t.join();

  ASSERT_EQ(xcsRequestThreadMutexSemShared(mutex, -1), 0);
  std::atomic<bool> acquired{false};
  std::thread writer([&] {
    ASSERT_EQ(xcsRequestThreadMutexSem(mutex, -1), 0);
    acquired = true;
    ASSERT_EQ(xcsReleaseThreadMutexSem(mutex), 0);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(acquired.load());
  ASSERT_EQ(xcsReleaseThreadMutexSemShared(mutex), 0);
  writer.join();
  EXPECT_TRUE(acquired.load());

  long first = 0;
  long second = 0;
  std::atomic<int> torn{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3000; ++i) {
        if (t < 2) {
          ASSERT_EQ(xcsRequestThreadMutexSem(mutex, -1), 0);
          ++first;
          ++second;
          ASSERT_EQ(xcsReleaseThreadMutexSem(mutex), 0);
        } else {
          ASSERT_EQ(xcsRequestThreadMutexSemShared(mutex, -1), 0);
          if (first != second) torn++;
          ASSERT_EQ(xcsReleaseThreadMutexSemShared(mutex), 0);
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(first, 6000);
}

// Runs body on a thread of its own and tells whether it ended within a few seconds. An exclusive
// request waits for the reader count to come back to zero, so after a misuse that could have
// driven it below zero the request goes through here and fails at once instead of spinning; a
// body that has not ended is left running.
bool endsWithin(std::function<void()> body) {
  auto ended = std::make_shared<std::promise<void>>();
  std::future<void> future = ended->get_future();
  std::thread([body = std::move(body), ended] {
    body();
    ended->set_value();
  }).detach();
  return future.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
}

TEST(LocksTest, SharedHoldMisuseAndInjectedFailures) {
  xcsHMTX mutex = newMutex();
  EXPECT_EQ(xcsRequestThreadMutexSemShared(nullptr, -1), kXcsLockFailed);
  EXPECT_EQ(xcsReleaseThreadMutexSemShared(mutex), kXcsLockFailed);  // not held
#if !defined(__SANITIZE_THREAD__)  // which reports the owner's second request itself
  auto ownerAsksShared = [mutex] {
    ASSERT_EQ(xcsRequestThreadMutexSem(mutex, -1), 0);
    EXPECT_EQ(xcsRequestThreadMutexSemShared(mutex, -1), kXcsLockFailed);  // the owner itself
    ASSERT_EQ(xcsReleaseThreadMutexSem(mutex), 0);
  };
  ASSERT_TRUE(endsWithin(ownerAsksShared)) << "the exclusive request still waits for readers";
#endif
  xcsTestFailAfter(XcsFault::kLockRequest, 1);
  EXPECT_EQ(xcsRequestThreadMutexSemShared(mutex, -1), kXcsLockFailed);
  xcsTestClearFaults();
  auto holdAndRelease = [mutex] {
    EXPECT_EQ(xcsRequestThreadMutexSem(mutex, -1), 0);  // the failed request left nothing held
    EXPECT_EQ(xcsReleaseThreadMutexSem(mutex), 0);
  };
  ASSERT_TRUE(endsWithin(holdAndRelease)) << "the exclusive request still waits for readers";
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
