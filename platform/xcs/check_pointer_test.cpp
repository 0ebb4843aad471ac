// Tests of the pointer check: exact answers for each kind of memory, through the exported call and
// through the kernel probes alone, from one thread and from many; blocks of the memory services
// known without the kernel, and exactly; the memory checked stays as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <algorithm>
#include <cstddef>
#include <cstdio>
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

// Anonymous read-write pages that a test can protect or unmap one by one. They are placed low in
// the address space, each set in a slot of its own that is never used again, where mappings
// without an address (the sanitizers' own, thread stacks) do not go: a page unmapped there stays
// unmapped.
class Pages {
 public:
  explicit Pages(size_t count) : count_(count) {
    static std::atomic<uintptr_t> nextSlot{0x30000000};
    constexpr uintptr_t kSlot = 0x100000;
    while (base_ == nullptr) {
      uintptr_t slot = nextSlot.fetch_add(kSlot);
      if (slot >= 0x70000000u) {
        ADD_FAILURE() << "no free slot for test pages";
        return;
      }
      void* p = mmap(reinterpret_cast<void*>(slot), count * kPage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
      if (p == reinterpret_cast<void*>(slot)) base_ = static_cast<char*>(p);
    }
  }
  ~Pages() { munmap(base_, count_ * kPage); }
  char* page(size_t i) const { return base_ + i * kPage; }
  void protect(size_t i, int prot) const { EXPECT_EQ(mprotect(page(i), kPage, prot), 0); }
  void unmap(size_t i) const { EXPECT_EQ(munmap(page(i), kPage), 0); }

 private:
  size_t count_;
  char* base_ = nullptr;
};

// A block of the memory services made on a thread of its own.
void* blockFromAnotherThread(size_t size) {
  void* block = nullptr;
  std::thread([&] { EXPECT_EQ(xcsGetMemFn(0, 1, 2, size, 0, &block), 0); }).join();
  return block;
}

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
    xcsFreeMemFn(0, 1, 0, pooled);
  }
  void* small = std::malloc(64);
  void* pooled = blockFromAnotherThread(56);  // from a chunk of the small blocks
  void* large = std::malloc(4 << 20);         // beyond the mmap threshold: a mapping of its own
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

void PrintTo(const RegionCase& c, std::ostream* out) { *out << c.name; }

void codeToPointAt() {}

const RegionCase kRegions[] = {
    {"SmallHeapBlock",
     [](Memory& m) {
       return Range{m.small, 64};
     },
     true, true},
    {"LargeHeapBlock",
     [](Memory& m) {
       return Range{m.large, 4 << 20};
     },
     true, true},
    {"PooledBlock",
     [](Memory& m) {
       return Range{m.pooled, 56};
     },
     true, true},
    {"WritableGlobal",
     [](Memory&) {
       return Range{writableGlobal, sizeof writableGlobal};
     },
     true, true},
    {"StringLiteral",
     [](Memory&) {
       return Range{"a string literal", 17};
     },
     true, false},
    {"ConstArray",
     [](Memory&) {
       return Range{kLiteral, sizeof kLiteral};
     },
     true, false},
    {"RelroTable",
     [](Memory&) {
       return Range{kPointerTable, sizeof kPointerTable};
     },
     true, false},
    {"Code",
     [](Memory&) {
       return Range{reinterpret_cast<const void*>(&codeToPointAt), 1};
     },
     true, false},
    {"ReadOnlyPage",
     [](Memory& m) {
       return Range{m.readOnly.page(0), kPage};
     },
     true, false},
    {"NoAccessPage",
     [](Memory& m) {
       return Range{m.noAccess.page(0) + 8, 8};
     },
     false, false},
    {"UnmappedPage",
     [](Memory& m) {
       return Range{m.unmapped.page(0), 1};
     },
     false, false},
    {"IntoUnmappedPage",
     [](Memory& m) {
       return Range{m.holeAfter.page(1) - 4, 8};
     },
     false, false},
    {"WritablePageBeforeHole",
     [](Memory& m) {
       return Range{m.holeAfter.page(0), kPage};
     },
     true, true},
    {"IntoReadOnlyPage",
     [](Memory& m) {
       return Range{m.readOnlyAfter.page(1) - 4, 8};
     },
     true, false},
    {"PastTheBreak",
     [](Memory&) {
       return Range{static_cast<char*>(sbrk(0)) - 16, 3 * kPage};
     },
     false, false},
    {"GlobalToTheEndOfMemory",
     [](Memory&) {
       return Range{writableGlobal, SIZE_MAX / 2};
     },
     false, false},
};

// The three ways to ask: the exported call, the kernel (populate, then the maps when unsure),
// and the maps alone.
enum class Path { kExported, kKernel, kMaps };

void PrintTo(Path path, std::ostream* out) {
  *out << (path == Path::kExported ? "exported" : path == Path::kKernel ? "kernel" : "maps");
}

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

std::string regionCaseName(const testing::TestParamInfo<RegionTest::ParamType>& info) {
  const char* paths[] = {"Exported", "Kernel", "Maps"};
  return std::string(std::get<0>(info.param).name) + "_" +
         paths[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Regions, RegionTest,
                         testing::Combine(testing::ValuesIn(kRegions),
                                          testing::Values(Path::kExported, Path::kKernel,
                                                          Path::kMaps)),
                         regionCaseName);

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
      {"stack to the end of memory", &local, SIZE_MAX / 2, kXcsBadPointer},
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
      if (prepared) {
        ASSERT_EQ(xcsInitialize(0, 0, 0, 0, 0), 0);
      }
      char buffer[256];
      EXPECT_EQ(xcsCheckPointer(buffer, sizeof buffer, kXcsCheckReadWrite), 0);
      EXPECT_EQ(xcsCheckPointer(buffer + 255, 1, kXcsCheckWrite), 0);
      EXPECT_EQ(xcsCheckPointer(memory().readOnly.page(0), 4, kXcsCheckWrite), kXcsBadPointer);
    }).join();
  }
}

// Running on a signal stack that lies below the thread's stack, the stack fast path must not take
// everything from the signal stack up to the thread stack's top as mapped.
volatile sig_atomic_t checkedOnSignalStack = -1;
void* pageAboveSignalStack = nullptr;

void checkFromSignalStack(int) {
  checkedOnSignalStack = xcsCheckPointer(pageAboveSignalStack, 8, kXcsCheckRead);
}

TEST(CheckPointerTest, SignalStackDoesNotWidenTheStack) {
  ASSERT_EQ(xcsInitialize(0, 0, 0, 0, 0), 0);
  Pages signalStack(16);
  Pages above(1);
  above.unmap(0);
  pageAboveSignalStack = above.page(0);
  ASSERT_LT(reinterpret_cast<uintptr_t>(above.page(0)),
            reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));

  stack_t alternate{};
  alternate.ss_sp = signalStack.page(0);
  alternate.ss_size = 16 * kPage;
  stack_t previous{};
  ASSERT_EQ(sigaltstack(&alternate, &previous), 0);
  struct sigaction action {};
  action.sa_handler = checkFromSignalStack;
  action.sa_flags = SA_ONSTACK;
  struct sigaction previousAction {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previousAction), 0);
  raise(SIGUSR1);
  sigaction(SIGUSR1, &previousAction, nullptr);
  sigaltstack(&previous, nullptr);
  EXPECT_EQ(checkedOnSignalStack, kXcsBadPointer);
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
        ASSERT_EQ(xcsCheckPointer(m.pooled, 56, kXcsCheckReadWrite), 0);
        ASSERT_EQ(xcsCheckPointer(m.large, 4096, kXcsCheckWrite), 0);
        ASSERT_EQ(xcsCheckPointer(kLiteral, 4, kXcsCheckRead), 0);
        ASSERT_EQ(xcsCheckPointer(m.readOnly.page(0), 4, kXcsCheckWrite), kXcsBadPointer);
        ASSERT_EQ(xcsCheckPointer(m.unmapped.page(0), 4, kXcsCheckRead), kXcsBadPointer);
      }
    });
  }
  for (auto& t : threads) t.join();
}

// Around the edges of the ranges the fast paths know (the calling stack, the break, the main
// program's segments) the exported check gives the same answers as the maps.
std::vector<uintptr_t> edgeAddresses() {
  std::vector<uintptr_t> edges;
  pthread_attr_t attr;
  void* low = nullptr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstack(&attr, &low, &size);
    pthread_attr_destroy(&attr);
  }
  edges.push_back(reinterpret_cast<uintptr_t>(low));
  edges.push_back(reinterpret_cast<uintptr_t>(low) + size);
  edges.push_back(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
  edges.push_back(reinterpret_cast<uintptr_t>(sbrk(0)));
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto& found = *static_cast<std::vector<uintptr_t>*>(data);
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_LOAD && ph.p_type != PT_GNU_RELRO) continue;
          found.push_back(info->dlpi_addr + ph.p_vaddr);
          found.push_back(info->dlpi_addr + ph.p_vaddr + ph.p_memsz);
        }
        return 1;  // the main program only
      },
      &edges);
  std::vector<uintptr_t> around;
  const auto page = static_cast<intptr_t>(kPage);
  for (uintptr_t edge : edges) {
    for (intptr_t offset :
         {-2 * page, intptr_t{-8}, intptr_t{-1}, intptr_t{0}, intptr_t{1}, intptr_t{8}, page}) {
      around.push_back(edge + static_cast<uintptr_t>(offset));
    }
  }
  return around;
}

void expectAgreementAtEdges() {
  for (uintptr_t edge : edgeAddresses()) {
    for (int32_t mode : {kXcsCheckRead, kXcsCheckWrite, kXcsCheckReadWrite}) {
      xcs::Access access{mode != kXcsCheckWrite, mode != kXcsCheckRead};
      bool mapped = xcs::mapsProbe(edge, edge + 8, access);
      EXPECT_EQ(xcsCheckPointer(reinterpret_cast<void*>(edge), 8, mode) == 0, mapped)
          << std::hex << edge << " mode " << mode;
    }
  }
}

TEST(CheckPointerTest, FastPathsAgreeWithTheMapsAtTheirEdges) {
  ASSERT_EQ(xcsInitialize(0, 0, 0, 0, 0), 0);
  expectAgreementAtEdges();
  std::thread(expectAgreementAtEdges).join();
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

const char* const kHeapOnly = "the sanitized build takes every block from the C heap";

// Makes the kernel probes' system calls (madvise, opening the maps) fail on the calling thread
// from now on; false when the kernel does not let it.
bool blockKernelProbes() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_madvise, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A block of the library's records, made on one thread, is accepted on another that cannot ask
// the kernel, while a page that only the kernel knows is then refused.
TEST(CheckPointerTest, PooledBlockFromAnotherThreadNeedsNoSystemCall) {
  if (!xcs::kPooledBlocks) GTEST_SKIP() << kHeapOnly;
  void* block = blockFromAnotherThread(56);
  Pages plain(1);
  // Settles, before the filter, whether the kernel knows MADV_POPULATE.
  ASSERT_EQ(xcsCheckPointer(plain.page(0), 8, kXcsCheckRead), 0);
  bool filtered = false;
  int32_t pooledAnswer = -1;
  int32_t plainAnswer = -1;
  std::thread([&] {
    int local = 0;
    xcsCheckPointer(&local, sizeof local, kXcsCheckWrite);  // finds the stack first
    filtered = blockKernelProbes();
    if (!filtered) return;
    pooledAnswer = xcsCheckPointer(block, 56, kXcsCheckReadWrite);
    plainAnswer = xcsCheckPointer(plain.page(0), 8, kXcsCheckRead);
  }).join();
  xcsFreeMemFn(0, 1, 0, block);
  if (!filtered) GTEST_SKIP() << "seccomp filters are not allowed here";
  EXPECT_EQ(plainAnswer, kXcsBadPointer);
  EXPECT_EQ(pooledAnswer, 0);
}

// Large blocks of the memory services, from the C heap (in another thread's arena) and mapped on
// their own, made on one thread and grown or moved there: on another thread that cannot ask the
// kernel, each is accepted whole from its start; a range from inside one or past its end, a block
// freed and the old place of a moved one are refused there, as nothing but the kernel knows them.
TEST(CheckPointerTest, LargeBlocksFromAnotherThreadNeedNoSystemCall) {
  if (!xcs::kPooledBlocks) GTEST_SKIP() << kHeapOnly;
  struct Block {
    size_t size;
    size_t grownTo;  // 0: not grown
    void* at = nullptr;
    void* before = nullptr;  // where it was before it grew
  } blocks[] = {{4096, 0}, {1025, 0}, {2000, 100000}, {64 * 1024, 0}, {1 << 20, 0}};
  void* freed = nullptr;
  std::thread([&] {
    for (Block& b : blocks) ASSERT_EQ(xcsGetMemFn(0, 1, 2, b.size, 0, &b.at), 0);
    for (Block& b : blocks) {
      if (b.grownTo == 0) continue;
      b.before = b.at;
      ASSERT_EQ(xcsReallocMemFn(0, 1, 2, b.grownTo, 0, &b.at), 0);
      b.size = b.grownTo;
    }
    ASSERT_EQ(xcsGetMemFn(0, 1, 2, 4096, 0, &freed), 0);
    ASSERT_EQ(xcsCheckPointer(freed, 4096, kXcsCheckReadWrite), 0);
    xcsFreeMemFn(0, 1, 0, freed);
  }).join();
  bool filtered = false;
  struct Answer {
    std::string name;
    int32_t got;
    int32_t expected;
  };
  std::vector<Answer> answers;
  std::thread([&] {
    int local = 0;
    xcsCheckPointer(&local, sizeof local, kXcsCheckWrite);  // finds the stack first
    filtered = blockKernelProbes();
    if (!filtered) return;
    for (const Block& b : blocks) {
      auto* at = static_cast<char*>(b.at);
      const std::string name = std::to_string(b.size) + " bytes";
      answers.push_back({name, xcsCheckPointer(at, b.size, kXcsCheckReadWrite), 0});
      answers.push_back({name + ", first byte", xcsCheckPointer(at, 1, kXcsCheckWrite), 0});
      answers.push_back(
          {name + ", from inside", xcsCheckPointer(at + 16, 16, kXcsCheckRead), kXcsBadPointer});
      answers.push_back(
          {name + ", one past", xcsCheckPointer(at, b.size + 1, kXcsCheckRead), kXcsBadPointer});
      if (b.before != nullptr && b.before != b.at) {
        answers.push_back(
            {name + ", old place", xcsCheckPointer(b.before, 1, kXcsCheckRead), kXcsBadPointer});
      }
    }
    answers.push_back({"freed", xcsCheckPointer(freed, 4096, kXcsCheckRead), kXcsBadPointer});
  }).join();
  for (const Block& b : blocks) xcsFreeMemFn(0, 1, 0, b.at);
  if (!filtered) GTEST_SKIP() << "seccomp filters are not allowed here";
  for (const Answer& a : answers) EXPECT_EQ(a.got, a.expected) << a.name;
}

// A large block of another thread's arena that the program re-protects or unmaps in part is
// refused for the access it lost, however its record reads.
TEST(CheckPointerTest, ChangedLargeBlockIsRefused) {
  const size_t size = 4 * kPage;
  auto* block = static_cast<char*>(blockFromAnotherThread(size));
  ASSERT_NE(block, nullptr);
  auto* page = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(block) + kPage) & ~(kPage - 1));
  ASSERT_EQ(xcsCheckPointer(block, size, kXcsCheckReadWrite), 0);
  ASSERT_EQ(mprotect(page, kPage, PROT_READ), 0);
  EXPECT_EQ(xcsCheckPointer(block, size, kXcsCheckRead), 0);
  EXPECT_EQ(xcsCheckPointer(block, size, kXcsCheckWrite), kXcsBadPointer);
  ASSERT_EQ(mprotect(page, kPage, PROT_NONE), 0);
  EXPECT_EQ(xcsCheckPointer(block, size, kXcsCheckRead), kXcsBadPointer);
  ASSERT_EQ(munmap(page, kPage), 0);
  for (int32_t mode : {kXcsCheckRead, kXcsCheckWrite, kXcsCheckReadWrite}) {
    EXPECT_EQ(xcsCheckPointer(block, size, mode), kXcsBadPointer) << mode;
  }
  // Given back, so that the C heap may free the block.
  ASSERT_EQ(mmap(page, kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0),
            page);
  EXPECT_EQ(xcsCheckPointer(block, size, kXcsCheckReadWrite), 0);
  xcsFreeMemFn(0, 1, 0, block);
}

// A page of the small blocks' chunks that the program re-protects is refused for the access it
// lost, though the chunk table still holds its chunk. The page is one whose every block the test
// holds, so that nothing else writes to it while it is read-only.
TEST(CheckPointerTest, ChangedChunkPageIsRefused) {
  if (!xcs::kPooledBlocks) GTEST_SKIP() << kHeapOnly;
  const size_t bytes = xcs::kSmallBlockMax;
  const size_t perPage = kPage / bytes;
  std::vector<void*> held;
  std::vector<uintptr_t> pages;
  char* page = nullptr;
  while (page == nullptr && held.size() < 64 * perPage) {
    void* block = nullptr;
    ASSERT_EQ(xcsGetMemFn(0, 1, 2, bytes, 0, &block), 0);
    held.push_back(block);
    uintptr_t start = reinterpret_cast<uintptr_t>(block) & ~(kPage - 1);
    pages.push_back(start);
    if (static_cast<size_t>(std::count(pages.begin(), pages.end(), start)) == perPage) {
      page = reinterpret_cast<char*>(start);
    }
  }
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(xcsCheckPointer(page, bytes, kXcsCheckReadWrite), 0);
  ASSERT_EQ(mprotect(page, kPage, PROT_READ), 0);
  EXPECT_EQ(xcsCheckPointer(page, bytes, kXcsCheckRead), 0);
  EXPECT_EQ(xcsCheckPointer(page, bytes, kXcsCheckWrite), kXcsBadPointer);
  EXPECT_EQ(xcsCheckPointer(page + kPage - 8, 16, kXcsCheckWrite), kXcsBadPointer);
  ASSERT_EQ(mprotect(page, kPage, PROT_NONE), 0);
  EXPECT_EQ(xcsCheckPointer(page, bytes, kXcsCheckRead), kXcsBadPointer);
  ASSERT_EQ(mprotect(page, kPage, PROT_READ | PROT_WRITE), 0);
  EXPECT_EQ(xcsCheckPointer(page, bytes, kXcsCheckReadWrite), 0);
  for (void* block : held) xcsFreeMemFn(0, 1, 0, block);
}

// A length so large that the range's end wraps round to just past its start is refused, on the
// stack as in a block of the library's records: no sum of start and length may be trusted.
TEST(CheckPointerTest, LengthsThatWrapRoundAreRefused) {
  void* block = blockFromAnotherThread(56);
  char local[64] = {};
  const char* starts[] = {static_cast<const char*>(block) + 16, local + 32};
  for (const char* at : starts) {
    auto back = static_cast<size_t>(-8);  // the end lands 8 bytes before the start
    EXPECT_EQ(xcsCheckPointer(at, back, kXcsCheckRead), kXcsBadPointer);
    EXPECT_EQ(xcsCheckPointer(at, SIZE_MAX, kXcsCheckReadWrite), kXcsBadPointer);
  }
  xcsFreeMemFn(0, 1, 0, block);
}

// At the end of a chunk the library mapped, a range running past it is refused, into unmapped
// memory as into another mapping that forbids the access.
TEST(CheckPointerTest, RangesPastAChunkEndAreRefused) {
  if (!xcs::kPooledBlocks) GTEST_SKIP() << kHeapOnly;
  const size_t bytes = xcs::kSmallBlockMax;
  const xcs::Access read{true, false};
  // Blocks of the largest class until one opens a chunk with nothing mapped after it, as a fresh
  // chunk has: what was mapped beyond it to align it has just been given back.
  std::vector<void*> held;
  uintptr_t end = 0;
  while (end == 0 && held.size() < 64 * (xcs::kChunkBytes / bytes)) {
    void* block = nullptr;
    ASSERT_EQ(xcsGetMemFn(0, 1, 2, bytes, 0, &block), 0);
    held.push_back(block);
    auto at = reinterpret_cast<uintptr_t>(block);
    uintptr_t after = at + xcs::kChunkBytes;
    if (at % xcs::kChunkBytes == 0 && !xcs::mapsProbe(after, after + 1, read)) end = after;
  }
  ASSERT_NE(end, 0u);
  char* last = reinterpret_cast<char*>(end) - bytes;  // the chunk's last block
  const int32_t modes[] = {kXcsCheckRead, kXcsCheckWrite, kXcsCheckReadWrite};
  for (int32_t mode : modes) {
    EXPECT_EQ(xcsCheckPointer(last, bytes, mode), 0) << mode;
    EXPECT_EQ(xcsCheckPointer(last, bytes + 1, mode), kXcsBadPointer) << mode;
    EXPECT_EQ(xcsCheckPointer(last + bytes - 8, 16, mode), kXcsBadPointer) << mode;
  }

  void* next = mmap(reinterpret_cast<void*>(end), kPage, PROT_READ,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  ASSERT_EQ(next, reinterpret_cast<void*>(end));
  EXPECT_EQ(xcsCheckPointer(last + bytes - 8, 16, kXcsCheckRead), 0);
  EXPECT_EQ(xcsCheckPointer(last + bytes - 8, 16, kXcsCheckWrite), kXcsBadPointer);
  EXPECT_EQ(xcsCheckPointer(last + bytes - 8, 16, kXcsCheckReadWrite), kXcsBadPointer);
  ASSERT_EQ(mprotect(next, kPage, PROT_NONE), 0);
  for (int32_t mode : modes) {
    EXPECT_EQ(xcsCheckPointer(last + bytes - 8, 16, mode), kXcsBadPointer) << mode;
  }
  munmap(next, kPage);
  for (void* block : held) xcsFreeMemFn(0, 1, 0, block);
}

}  // namespace

namespace {

size_t residentBytes() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long size = 0;
  unsigned long resident = 0;
  if (statm != nullptr) {
    if (std::fscanf(statm, "%lu %lu", &size, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * kPage;
}

// A check of a large untouched range commits none of it, and stays exact at its far end.
TEST(CheckPointerTest, LargeRangeCheckCommitsNothing) {
  constexpr size_t kBytes = size_t{1} << 30;
  void* area = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(area, MAP_FAILED);
  size_t before = residentBytes();
  for (int32_t mode : {kXcsCheckRead, kXcsCheckWrite, kXcsCheckReadWrite}) {
    EXPECT_EQ(xcsCheckPointer(area, kBytes, mode), 0) << mode;
  }
  EXPECT_LT(residentBytes() - std::min(before, residentBytes()), size_t{64} << 20);
  char* last = static_cast<char*>(area) + kBytes - kPage;
  ASSERT_EQ(mprotect(last, kPage, PROT_READ), 0);
  EXPECT_EQ(xcsCheckPointer(area, kBytes, kXcsCheckRead), 0);
  EXPECT_EQ(xcsCheckPointer(area, kBytes, kXcsCheckWrite), kXcsBadPointer);
  EXPECT_EQ(xcsCheckPointer(area, kBytes - kPage, kXcsCheckWrite), 0);
  munmap(area, kBytes);
}

// The table of changed ranges (the copy built into this test): any number of changes fit, each
// stays covered, and a fresh mapping of the services' own is taken out again.
TEST(ChangedRangesTest, StayBoundedAndCoverEveryChange) {
  const uintptr_t base = uintptr_t{0x7e0000000000};
  auto at = [&](int i) { return base + static_cast<uintptr_t>(i) * 16 * kPage; };
  for (int i = 0; i < 300; ++i) xcs::recordChange(at(i), at(i) + kPage);
  EXPECT_LE(xcs::changedRangeCount(), 128);
  for (int i = 0; i < 300; ++i) EXPECT_TRUE(xcs::rangeChanged(at(i), at(i) + 1)) << i;
  EXPECT_TRUE(xcs::rangeChanged(at(0) - 1, at(0) + 1));
  EXPECT_FALSE(xcs::rangeChanged(at(0) - kPage, at(0)));
  EXPECT_FALSE(xcs::rangeChanged(at(300), at(300) + kPage));
  // Unaligned changes cover their whole pages.
  xcs::recordChange(at(400) + 10, at(400) + 20);
  EXPECT_TRUE(xcs::rangeChanged(at(400) + kPage - 1, at(400) + kPage));
  EXPECT_FALSE(xcs::rangeChanged(at(400) + kPage, at(400) + 2 * kPage));

  xcs::forgetChanges(at(0), at(400) + kPage);
  for (int i = 0; i < 300; ++i) EXPECT_FALSE(xcs::rangeChanged(at(i), at(i) + 1)) << i;
  EXPECT_FALSE(xcs::rangeChanged(at(400), at(400) + 1));
}

}  // namespace
