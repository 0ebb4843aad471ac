// Pages whose protection or mapping the program changed after start-up, in the places the pointer
// check knows without asking the kernel (the brk heap, the program's data, the live stack, a large
// block of the memory services made on another thread, from its start): an
// integer output there is refused with 2319 and a string input with 2004, never a crash. Each
// case runs in a child process of its own, since a fault would end it and the changed pages
// stay changed. And a check of a large field does not bring the field into memory.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/xcs/xcs.h"
#include "test_support.h"
#include "zai.h"

namespace zai::test {
namespace {

const uintptr_t kPage = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));

enum class Where { kBrkHeap, kProgramData, kStack, kOtherThreadsBlock };
enum class Change { kReadOnly, kNoAccess, kUnmapped };

struct ReprotectCase {
  const char* name;
  Where where;
  Change change;
};

void PrintTo(const ReprotectCase& c, std::ostream* out) { *out << c.name; }

// Three pages of the program's writable data; the middle one is changed.
alignas(65536) char programData[3 * 65536];

char* middlePage(char* area, size_t bytes) {
  auto at = (reinterpret_cast<uintptr_t>(area) + bytes / 2) & ~(kPage - 1);
  return reinterpret_cast<char*>(at);
}

// Exit codes of the child: which expectation failed.
enum Outcome : int {
  kAsExpected = 0,
  kSetupFailed = 10,
  kOutputAccepted = 11,
  kInputAccepted = 12,
  kReadableInputRefused = 13,
};

int change(char* page, Change c) {
  switch (c) {
    case Change::kReadOnly:
      return mprotect(page, kPage, PROT_READ);
    case Change::kNoAccess:
      return mprotect(page, kPage, PROT_NONE);
    case Change::kUnmapped:
      return munmap(page, kPage);
  }
  return -1;
}

// Changes the page and makes the two calls on the area at at, within it. Kept out of line so that
// its frame lies below the stack area of the caller.
__attribute__((noinline)) int tryCalls(char* page, Change c, char* at = nullptr) {
  if (at == nullptr) at = page + 64;
  int32_t bag = ZAI_NO_BAG;
  int32_t cc = -1;
  int32_t rc = -1;
  zaiVXCreateBag(ZAI_OPT_NONE, &bag, &cc, &rc);
  zaiVXAddInteger(bag, 1, 5, &cc, &rc);
  if (cc != ZAI_CC_OK) return kSetupFailed;
  if (change(page, c) != 0) return kSetupFailed;
  zaiVXInquireInteger(bag, 1, 0, reinterpret_cast<int32_t*>(at), &cc, &rc);
  if (cc != ZAI_CC_FAILED || rc != ZAI_RC_ITEM_VALUE) return kOutputAccepted;
  zaiVXAddString(bag, 2001, 16, at, &cc, &rc);
  if (c == Change::kReadOnly) {
    if (cc != ZAI_CC_OK) return kReadableInputRefused;
  } else if (cc != ZAI_CC_FAILED || rc != ZAI_RC_BUFFER_ADDRESS) {
    return kInputAccepted;
  }
  zaiVXDeleteBag(&bag, &cc, &rc);
  return kAsExpected;
}

__attribute__((noinline)) int onTheStack(Change c) {
  alignas(4096) volatile char area[3 * 4096];
  area[0] = 1;
  return tryCalls(middlePage(const_cast<char*>(area), sizeof area), c);
}

int runCase(const ReprotectCase& t) {
  switch (t.where) {
    case Where::kBrkHeap: {
      // Below the C library's threshold for mapping blocks of their own: from the brk heap
      // (under the sanitizers, from their own allocator, which the kernel then answers for).
      auto* block = static_cast<char*>(std::malloc(64 * 1024));
      if (block == nullptr) return kSetupFailed;
      return tryCalls(middlePage(block, 64 * 1024), t.change);
    }
    case Where::kProgramData:
      return tryCalls(middlePage(programData, sizeof programData), t.change);
    case Where::kStack:
      return onTheStack(t.change);
    case Where::kOtherThreadsBlock: {
      // Above the small blocks: from the C heap, in the arena of the thread that asked.
      void* block = nullptr;
      std::thread([&block] { xcsGetMemFn(0, 1, 2, 4 * kPage, 0, &block); }).join();
      if (block == nullptr) return kSetupFailed;
      auto* at = static_cast<char*>(block);
      if (xcsCheckPointer(at, 4 * kPage, kXcsCheckReadWrite) != 0) return kSetupFailed;
      auto* page = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(at) & ~(kPage - 1));
      return tryCalls(page, t.change, at);
    }
  }
  return kSetupFailed;
}

class ReprotectTest : public ::testing::TestWithParam<ReprotectCase> {};

TEST_P(ReprotectTest, RefusedWithTheCallsReasonInAChild) {
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    alarm(20);
    _exit(runCase(GetParam()));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended with signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), kAsExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ReprotectTest,
    ::testing::Values(ReprotectCase{"BrkHeapReadOnly", Where::kBrkHeap, Change::kReadOnly},
                      ReprotectCase{"BrkHeapUnmapped", Where::kBrkHeap, Change::kUnmapped},
                      ReprotectCase{"BrkHeapNoAccess", Where::kBrkHeap, Change::kNoAccess},
                      ReprotectCase{"DataReadOnly", Where::kProgramData, Change::kReadOnly},
                      ReprotectCase{"DataNoAccess", Where::kProgramData, Change::kNoAccess},
                      ReprotectCase{"StackReadOnly", Where::kStack, Change::kReadOnly},
                      ReprotectCase{"StackNoAccess", Where::kStack, Change::kNoAccess},
                      ReprotectCase{"DataUnmapped", Where::kProgramData, Change::kUnmapped},
                      ReprotectCase{"OtherThreadsBlockReadOnly", Where::kOtherThreadsBlock,
                                    Change::kReadOnly},
                      ReprotectCase{"OtherThreadsBlockNoAccess", Where::kOtherThreadsBlock,
                                    Change::kNoAccess},
                      ReprotectCase{"OtherThreadsBlockUnmapped", Where::kOtherThreadsBlock,
                                    Change::kUnmapped}),
    [](const auto& info) { return std::string(info.param.name); });

size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  size_t resident = 0;
  statm >> pages >> resident;
  return resident * kPage;
}

// The checks of an in-place trim of an untouched 1 GiB field read the mappings instead of
// bringing the field in; the trim itself writes only its last byte.
TEST(LargeFieldTest, InPlaceTrimOfAnUntouchedGiBCommitsAlmostNothing) {
  constexpr size_t kBytes = size_t{1} << 30;
  void* area = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(area, MAP_FAILED);
  auto* field = static_cast<char*>(area);
  size_t before = residentBytes();
  Codes c;
  zaiVXTrim(static_cast<int32_t>(kBytes - 1), field, field, &c.cc, &c.rc);
  size_t after = residentBytes();
  EXPECT_EQ(c, kOk);
  EXPECT_LT(after - std::min(before, after), size_t{64} << 20);
  munmap(area, kBytes);
}

}  // namespace
}  // namespace zai::test
