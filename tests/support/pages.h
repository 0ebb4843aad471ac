// Pages of memory whose protection a test sets, to build addresses that the pointer check
// refuses. Shared by the tests of the library and of its platform layers.
#ifndef ZAI_TESTS_SUPPORT_PAGES_H
#define ZAI_TESTS_SUPPORT_PAGES_H

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

namespace zai::test {

// Anonymous pages, unmapped when it goes out of scope. Single pages can be made read-only or
// inaccessible, or unmapped, to build addresses that the pointer check refuses.
class Pages {
 public:
  explicit Pages(size_t count = 2) : count_(count), gone_(count, false) {
    void* p = mmap(nullptr, count * size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
    EXPECT_NE(p, MAP_FAILED);
    base_ = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
  }
  // Unmaps only the pages still mapped: a page unmapped before may since belong to someone else
  // (the sanitizer's own allocator, say).
  ~Pages() {
    if (base_ == nullptr) return;
    for (size_t i = 0; i < count_; i++) {
      if (!gone_[i]) munmap(page(i), size());
    }
  }
  Pages(const Pages&) = delete;
  Pages& operator=(const Pages&) = delete;
  static size_t size() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }
  char* page(size_t i) const { return base_ + i * size(); }
  // The first byte after page i.
  char* end(size_t i) const { return page(i + 1); }
  void protect(size_t i, int prot) const { EXPECT_EQ(mprotect(page(i), size(), prot), 0); }
  void unmap(size_t i) const {
    EXPECT_EQ(munmap(page(i), size()), 0);
    gone_[i] = true;
  }

 private:
  size_t count_;
  mutable std::vector<bool> gone_;
  char* base_;
};

}  // namespace zai::test

#endif  // ZAI_TESTS_SUPPORT_PAGES_H
