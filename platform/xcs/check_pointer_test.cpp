// Tests of the pointer check: exact answers for each kind of memory, through the exported call and
// through the kernel probes alone, from one thread and from many; the memory checked stays as it
// was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/xcs/xcs.h"
#include "platform/xcs/xcs_internal.h"

namespace {

const char kLiteral[] = "read-only literal";
int writableGlobal[16];
// A table of pointers: in a position-independent program it sits in the RELRO part.
const char* const kPointerTable[] = {"a", "b", "c", "d"};

const size_t kPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));

// Anonymous read-write pages that a test can protect or unmap one by one.
class Pages {
 public:
  explicit Pages(size_t count) : count_(count) {
    void* p = mmap(nullptr, count * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
    EXPECT_NE(p, MAP_FAILED);
    base_ = static_cast<char*>(p);
  }
  ~Pages() { munmap(base_, count_ * kPage); }
  char* page(size_t i) const { return base_ + i * kPage; }
  void protect(size_t i, int prot) const { EXPECT_EQ(mprotect(page(i), kPage, prot), 0); }
  void unmap(size_t i) const { EXPECT_EQ(munmap(page(i), kPage), 0); }

 private:
  size_t count_;
  char* base_;
};

// All the kinds of memory the cases point into, made once.
struct Memory {
  Memory() {
    readOnly.protect(0, PROT_READ);
    noAccess.protect(0, PROT_NONE);
    holeAfter.unmap(1);
    readOnlyAfter.protect(1, PROT_READ);
    unmapped.unmap(0);
  }
  ~Memory() {
    std::free(small);
    std::free(large);
  }
  void* small = std::malloc(64);
  void* large = std::malloc(4 << 20);  // beyond the mmap threshold: a mapping of its own
  Pages readOnly{1};
  Pages noAccess{1};
  Pages holeAfter{2};
  Pages readOnlyAfter{2};
  Pages unmapped{1};
};

Memory& memory() {
  static Memory& m = *new Memory;
  return m;
}

struct Range {
  const void* addr;
  size_t length;
};

struct RegionCase {
  const char* name;
  std::function<Range(Memory&)> range;
  bool read;
  bool write;  // also the answer for reading and writing
};

void codeToPointAt() {}

const RegionCase kRegions[] = {
    {"SmallHeapBlock", [](Memory& m) { return Range{m.small, 64}; }, true, true},
    {"LargeHeapBlock", [](Memory& m) { return Range{m.large, 4 << 20}; }, true, true},
    {"WritableGlobal", [](Memory&) { return Range{writableGlobal, sizeof writableGlobal}; }, true,
     true},
    {"StringLiteral", [](Memory&) { return Range{"a string literal", 17}; }, true, false},
    {"ConstArray", [](Memory&) { return Range{kLiteral, sizeof kLiteral}; }, true, false},
    {"RelroTable", [](Memory&) { return Range{kPointerTable, sizeof kPointerTable}; }, true,
     false},
    {"Code", [](Memory&) { return Range{reinterpret_cast<const void*>(&codeToPointAt), 1}; },
     true, false},
    {"ReadOnlyPage", [](Memory& m) { return Range{m.readOnly.page(0), kPage}; }, true, false},
    {"NoAccessPage", [](Memory& m) { return Range{m.noAccess.page(0) + 8, 8}; }, false, false},
    {"UnmappedPage", [](Memory& m) { return Range{m.unmapped.page(0), 1}; }, false, false},
    {"IntoUnmappedPage", [](Memory& m) { return Range{m.holeAfter.page(1) - 4, 8}; }, false,
     false},
    {"WritablePageBeforeHole", [](Memory& m) { return Range{m.holeAfter.page(0), kPage}; },
     true, true},
    {"IntoReadOnlyPage", [](Memory& m) { return Range{m.readOnlyAfter.page(1) - 4, 8}; }, true,
     false},
    {"PastTheBreak",
     [](Memory&) { return Range{static_cast<char*>(sbrk(0)) - 16, 3 * kPage}; }, false, false},
    {"StackToTheEndOfMemory",
     [](Memory&) {
       static thread_local int onStack;
       return Range{&onStack, SIZE_MAX / 2};
     },
     false, false},
};

// The three ways to ask: the exported call, the kernel (populate, then the maps when unsure),
// and the maps alone.
enum class Path { kExported, kKernel, kMaps };

bool allowed(Path path, Range r, int32_t mode) {
  auto begin = reinterpret_cast<uintptr_t>(r.addr);
  xcs::Access access{mode != kXcsCheckWrite, mode != kXcsCheckRead};
  switch (path) {
    case Path::kExported:
      return xcsCheckPointer(r.addr, r.length, mode) == 0;
    case Path::kKernel:
      return xcs::kernelAllows(begin, begin + r.length, access);
    case Path::kMaps:
      return xcs::mapsProbe(begin, begin + r.length, access);
  }
  return false;
}

class RegionTest : public testing::TestWithParam<std::tuple<RegionCase, Path>> {};

TEST_P(RegionTest, AnswersForEachMode) {
  const auto& [c, path] = GetParam();
  Range r = c.range(memory());
  EXPECT_EQ(allowed(path, r, kXcsCheckRead), c.read) << "read";
  EXPECT_EQ(allowed(path, r, kXcsCheckWrite), c.write) << "write";
  EXPECT_EQ(allowed(path, r, kXcsCheckReadWrite), c.write) << "read and write";
}

INSTANTIATE_TEST_SUITE_P(
    Regions, RegionTest,
    testing::Combine(testing::ValuesIn(kRegions),
                     testing::Values(Path::kExported, Path::kKernel, Path::kMaps)),
    [](const auto& info) {
      const char* paths[] = {"Exported", "Kernel", "Maps"};
      return std::string(std::get<0>(info.param).name) + "_" +
             paths[static_cast<int>(std::get<1>(info.param))];
    });

TEST(CheckPointerTest, EdgesOfTheRange) {
  int local = 0;
  const auto top = reinterpret_cast<const void*>(UINTPTR_MAX - 3);
  struct {
    const char* name;
    const void* addr;
    size_t length;
    int32_t expected;
  } const cases[] = {
      {"null", nullptr, 4, kXcsBadPointer},
      {"null, length 0", nullptr, 0, kXcsBadPointer},
      {"length 0", &local, 0, 0},
      {"length 0 anywhere", reinterpret_cast<const void*>(0x1000), 0, 0},
      {"stack variable", &local, sizeof local, 0},
      {"wraps around", top, 8, kXcsBadPointer},
      {"largest length", &local, SIZE_MAX, kXcsBadPointer},
  };
  for (const auto& c : cases) {
    for (int32_t mode : {kXcsCheckRead, kXcsCheckWrite, kXcsCheckReadWrite}) {
      EXPECT_EQ(xcsCheckPointer(c.addr, c.length, mode), c.expected) << c.name << ", mode " << mode;
    }
  }
}

// The calling stack is checked with and without a thread block, on threads of their own.
TEST(CheckPointerTest, OwnStackWithAndWithoutThreadBlock) {
  for (bool prepared : {false, true}) {
    std::thread([prepared] {
      if (prepared) ASSERT_EQ(xcsInitialize(0, 0, 0, 0, 0), 0);
      char buffer[256];
      EXPECT_EQ(xcsCheckPointer(buffer, sizeof buffer, kXcsCheckReadWrite), 0);
      EXPECT_EQ(xcsCheckPointer(buffer + 255, 1, kXcsCheckWrite), 0);
      EXPECT_EQ(xcsCheckPointer(memory().readOnly.page(0), 4, kXcsCheckWrite), kXcsBadPointer);
    }).join();
  }
}

TEST(CheckPointerTest, ManyThreadsAtOnce) {
  Memory& m = memory();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&m, t] {
      if (t % 2 == 0) xcsInitialize(0, 0, 0, 0, 0);
      int onStack = t;
      for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(xcsCheckPointer(&onStack, sizeof onStack, kXcsCheckWrite), 0);
        ASSERT_EQ(xcsCheckPointer(m.small, 64, kXcsCheckReadWrite), 0);
        ASSERT_EQ(xcsCheckPointer(m.large, 4096, kXcsCheckWrite), 0);
        ASSERT_EQ(xcsCheckPointer(kLiteral, 4, kXcsCheckRead), 0);
        ASSERT_EQ(xcsCheckPointer(m.readOnly.page(0), 4, kXcsCheckWrite), kXcsBadPointer);
        ASSERT_EQ(xcsCheckPointer(m.unmapped.page(0), 4, kXcsCheckRead), kXcsBadPointer);
      }
    });
  }
  for (auto& t : threads) t.join();
}

// Memory the check looks at keeps its contents (a shared file mapping keeps the file's), and the
// caller's errno survives a refusal.
TEST(CheckPointerTest, LeavesMemoryAndErrnoAlone) {
  char path[] = "/tmp/xcs_check_pointer_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  unlink(path);
  std::vector<unsigned char> pattern(2 * kPage);
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<unsigned char>(i * 7 + 1);
  ASSERT_EQ(write(fd, pattern.data(), pattern.size()), static_cast<ssize_t>(pattern.size()));
  void* shared = mmap(nullptr, 2 * kPage, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  void* privateCopy = mmap(nullptr, 2 * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
  ASSERT_NE(shared, MAP_FAILED);
  ASSERT_NE(privateCopy, MAP_FAILED);
  Pages fresh(2);
  std::vector<unsigned char> heap(pattern);

  struct {
    const void* area;
    std::vector<unsigned char> expected;
  } const areas[] = {{shared, pattern},
                     {privateCopy, pattern},
                     {fresh.page(0), std::vector<unsigned char>(2 * kPage, 0)},
                     {heap.data(), pattern}};
  for (const auto& a : areas) {
    for (int32_t mode : {kXcsCheckRead, kXcsCheckWrite, kXcsCheckReadWrite}) {
      EXPECT_EQ(xcsCheckPointer(a.area, 2 * kPage, mode), 0);
    }
    EXPECT_EQ(std::memcmp(a.area, a.expected.data(), a.expected.size()), 0);
  }
  std::vector<unsigned char> onDisk(pattern.size());
  ASSERT_EQ(pread(fd, onDisk.data(), onDisk.size(), 0), static_cast<ssize_t>(onDisk.size()));
  EXPECT_EQ(onDisk, pattern);

  errno = 4321;
  EXPECT_EQ(xcsCheckPointer(memory().noAccess.page(0), 1, kXcsCheckRead), kXcsBadPointer);
  EXPECT_EQ(errno, 4321);

  munmap(shared, 2 * kPage);
  munmap(privateCopy, 2 * kPage);
  close(fd);
}

}  // namespace
