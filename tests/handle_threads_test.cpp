// The handle table under threads: forks while other threads make and delete bags, and lookups of
// high handles while the table changes. And lookups on one bag from several threads at once,
// which bring the bag's selector index up to date after removals.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "frame/handle_table.h"
#include "test_support.h"
#include "zai.h"

namespace zai::test {
namespace {

// Bags made first, so that the churning threads' handles and lookups lie past the inline slots.
std::vector<std::unique_ptr<ScopedBag>> holdBags(int n) {
  std::vector<std::unique_ptr<ScopedBag>> bags;
  for (int i = 0; i < n; i++) bags.push_back(std::make_unique<ScopedBag>());
  return bags;
}

// Threads that create, look up and delete bags until stopped.
class Churn {
 public:
  explicit Churn(int threads) {
    for (int t = 0; t < threads; t++) {
      threads_.emplace_back([this] {
        while (!stop_.load(std::memory_order_relaxed)) {
          int32_t bag = ZAI_NO_BAG;
          Codes c;
          zaiVXCreateBag(ZAI_OPT_NONE, &bag, &c.cc, &c.rc);
          if (c != kOk) failures_++;
          int32_t count = -1;
          zaiVXCountItems(bag, ZAI_SEL_ALL_USER, &count, &c.cc, &c.rc);
          if (c != kOk || count != 0) failures_++;
          zaiVXDeleteBag(&bag, &c.cc, &c.rc);
          if (c != kOk) failures_++;
        }
      });
    }
  }
  ~Churn() { stop(); }
  int stop() {
    stop_ = true;
    for (std::thread& t : threads_) {
      if (t.joinable()) t.join();
    }
    return failures_.load();
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> failures_{0};
  std::vector<std::thread> threads_;
};

// A child that hangs is ended by its alarm and counts as failed.
TEST(HandleThreadsTest, ForkedChildrenUseTheLibraryAtOnceWhileThreadsChurn) {
#if defined(__SANITIZE_THREAD__)
  // The sanitizer's fork holds its own locks while the fork handlers wait for the threads that
  // hold the library's, and those threads wait inside the sanitizer: the parent never forks.
  GTEST_SKIP() << "fork handlers that wait for other threads hang under ThreadSanitizer";
#elif defined(__SANITIZE_ADDRESS__)
  // The sanitizer's allocator does not take its locks around a fork: a child can inherit one
  // that a churning thread held, and hang in its first allocation, before the library's code.
  GTEST_SKIP() << "the sanitizer's allocator is not safe across a fork in a threaded program";
#endif
  auto held = holdBags(300);
  Churn churn(4);
  int failed = 0;
  int lastStatus = 0;
  for (int i = 0; i < 300; i++) {
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      alarm(5);
      int32_t bag = ZAI_NO_BAG;
      Codes c;
      zaiVXCreateBag(ZAI_OPT_NONE, &bag, &c.cc, &c.rc);
      if (c != kOk) _exit(2);
      zaiVXAddInteger(bag, 1, i, &c.cc, &c.rc);
      zaiVXDeleteBag(&bag, &c.cc, &c.rc);
      _exit(c == kOk ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      failed++;
      lastStatus = status;
      break;  // one is enough; more would only take their alarms' time
    }
  }
  EXPECT_EQ(churn.stop(), 0);
  EXPECT_EQ(failed, 0) << "children that failed or hung; the last one's wait status " << lastStatus;
}

// Readers on bags of their own past the inline slots find them whole while other threads keep
// changing the table, the table growing among them.
TEST(HandleThreadsTest, LookupsOfHighHandlesWhileTheTableChanges) {
  auto held = holdBags(300);
  std::vector<std::unique_ptr<ScopedBag>> mine;
  for (int i = 0; i < 4; i++) {
    mine.push_back(std::make_unique<ScopedBag>());
    Codes c;
    zaiVXAddInteger(*mine.back(), 1, i, &c.cc, &c.rc);
    ASSERT_EQ(c, kOk);
    ASSERT_GE(mine.back()->handle(), 2 * kInlineSlots);
  }
  std::atomic<int> wrong{0};
  {
    Churn churn(2);
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; r++) {
      readers.emplace_back([&, r] {
        int32_t handle = mine[r]->handle();
        for (int i = 0; i < 20000; i++) {
          int32_t value = -1;
          Codes c;
          zaiVXInquireInteger(handle, 1, 0, &value, &c.cc, &c.rc);
          if (c != kOk || value != r) wrong++;
        }
      });
    }
    // More bags than ever before make the table grow while the readers read.
    auto more = holdBags(1200);
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(churn.stop(), 0);
  }
  EXPECT_EQ(wrong.load(), 0);
}

// items items under selectors 1 to `selectors` in turn; the first occurrence of every odd
// selector goes, so that every other selector falls behind; then four threads read occurrence
// index(s) of every selector s at once, which must hold expected(s).
void readAfterRemovals(int32_t selectors, int32_t items, int rounds,
                       int32_t (*index)(int32_t), int32_t (*expected)(int32_t)) {
  for (int round = 0; round < rounds; round++) {
    ScopedBag bag;
    Codes c;
    for (int32_t i = 0; i < items; i++) {
      zaiVXAddInteger(bag, 1 + i % selectors, i, &c.cc, &c.rc);
      ASSERT_EQ(c, kOk);
    }
    for (int32_t s = 1; s <= selectors; s += 2) {
      zaiVXDeleteItem(bag, s, 0, &c.cc, &c.rc);
      ASSERT_EQ(c, kOk);
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; r++) {
      readers.emplace_back([&, r] {
        for (int32_t k = 0; k < selectors; k++) {
          int32_t s = 1 + (k + r * 7) % selectors;
          int32_t value = -1;
          Codes rc;
          zaiVXInquireInteger(bag, s, index(s), &value, &rc.cc, &rc.rc);
          if (rc != kOk || value != expected(s)) wrong++;
        }
      });
    }
    for (std::thread& t : readers) t.join();
    ASSERT_EQ(wrong.load(), 0) << "round " << round;
  }
}

TEST(HandleThreadsTest, LookupsOnOneBagFromSeveralThreadsAfterRemovals) {
  // Occurrence 1 of s is value s - 1 + 40 once its first went, s - 1 + 80 otherwise.
  readAfterRemovals(
      40, 400, 20, [](int32_t) { return 1; },
      [](int32_t s) { return s - 1 + (s % 2 == 0 ? 40 : 80); });
}

// Selectors of two occurrences, whose slots sit in the index's table itself, and more of them
// looked up than the index renumbers at a removal.
TEST(HandleThreadsTest, LookupsOfSelectorsOfTwoOccurrencesFromSeveralThreads) {
  // The last occurrence of s is value s - 1 + 200 whether or not its first went.
  readAfterRemovals(
      200, 400, 10, [](int32_t s) { return s % 2 == 0 ? 1 : 0; },
      [](int32_t s) { return s - 1 + 200; });
}

}  // namespace
}  // namespace zai::test
