// Tests of fault injection through the services it reaches: the n-th call fails once, sticky
// faults fail from the n-th call on, results default per service or are the test's own, and a
// fault touches only its own service.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/xcs/xcs_test.h"

namespace {

// Mutexes live as long as the process: the services have no call to destroy one.
std::vector<xcsHMTX>& keptMutexes() {
  static auto& kept = *new std::vector<xcsHMTX>;
  return kept;
}

xcsHMTX sharedMutex() {
  static xcsHMTX handle = [] {
    xcsHMTX h = nullptr;
    EXPECT_EQ(xcsCreateThreadMutexSemX(&h, 0, 0), 0);
    return h;
  }();
  return handle;
}

// The block the realloc service works on, made before any fault is set and kept to the end.
void*& reallocBlock() {
  static void* block = [] {
    void* made = nullptr;
    EXPECT_EQ(xcsGetMemFn(0, 1, 2, 8, 0, &made), 0);
    return made;
  }();
  return block;
}

struct Service {
  const char* name;
  XcsFault fault;
  int32_t defaultFailure;
  std::function<int32_t()> call;  // one call of the service, cleaning up what it made
};

void PrintTo(const Service& s, std::ostream* out) { *out << s.name; }

const Service kServices[] = {
    {"GetMem", XcsFault::kMemory, kXcsNoMemory,
     [] {
       void* block = nullptr;
       int32_t rc = xcsGetMemFn(0, 1, 2, 16, 0, &block);
       EXPECT_EQ(rc == 0, block != nullptr);
       xcsFreeMemFn(0, 1, 0, block);
       return rc;
     }},
    {"ReallocMem", XcsFault::kMemory, kXcsNoMemory,
     [] {
       // Each call moves the block across the small blocks' bound, one way or the other.
       static bool large = false;
       void*& block = reallocBlock();
       void* before = block;
       int32_t rc = xcsReallocMemFn(0, 1, 2, large ? 8 : 4096, 0, &block);
       if (rc == 0) {
         large = !large;
       } else {
         EXPECT_EQ(block, before);
       }
       return rc;
     }},
    {"Heap", XcsFault::kHeap, kXcsNoMemory,
     [] {
       int32_t rc = 0;
       return xcsFaultDue(XcsFault::kHeap, &rc) ? rc : 0;
     }},
    {"LockCreate", XcsFault::kLockCreate, kXcsLockFailed,
     [] {
       xcsHMTX handle = nullptr;
       int32_t rc = xcsCreateThreadMutexSemX(&handle, 0, 0);
       EXPECT_EQ(rc == 0, handle != nullptr);
       if (handle != nullptr) keptMutexes().push_back(handle);
       return rc;
     }},
    {"LockRequest", XcsFault::kLockRequest, kXcsLockFailed,
     [] {
       int32_t rc = xcsRequestThreadMutexSem(sharedMutex(), -1);
       if (rc == 0) {
         EXPECT_EQ(xcsReleaseThreadMutexSem(sharedMutex()), 0);
       }
       return rc;
     }},
};

class FaultTest : public testing::TestWithParam<Service> {
 protected:
  void SetUp() override {
    sharedMutex();
    reallocBlock();
  }
  void TearDown() override { xcsTestClearFaults(); }

  std::vector<int32_t> calls(int count) {
    std::vector<int32_t> results;
    for (int i = 0; i < count; ++i) results.push_back(GetParam().call());
    return results;
  }
};

TEST_P(FaultTest, NthCallFailsOnceWithTheDefaultResult) {
  const Service& s = GetParam();
  xcsTestFailAfter(s.fault, 3);
  EXPECT_EQ(calls(5), (std::vector<int32_t>{0, 0, s.defaultFailure, 0, 0}));
}

TEST_P(FaultTest, StickyFaultFailsFromTheNthCallOnUntilCleared) {
  const Service& s = GetParam();
  xcsTestFailAfter(s.fault, 2, true, 0x1234);
  EXPECT_EQ(calls(4), (std::vector<int32_t>{0, 0x1234, 0x1234, 0x1234}));
  xcsTestClearFaults();
  EXPECT_EQ(calls(2), (std::vector<int32_t>{0, 0}));
}

TEST_P(FaultTest, NewSettingReplacesTheOldAndCountsAfresh) {
  const Service& s = GetParam();
  xcsTestFailAfter(s.fault, 1, true);
  xcsTestFailAfter(s.fault, 2, false, 77);
  EXPECT_EQ(calls(3), (std::vector<int32_t>{0, 77, 0}));
}

TEST_P(FaultTest, OtherServicesFaultsLeaveThisOneAlone) {
  const Service& s = GetParam();
  for (const Service& other : kServices) {
    if (other.fault != s.fault) xcsTestFailAfter(other.fault, 1, true);
  }
  xcsTestFailAfter(XcsFault::kThrow, 1, true);
  EXPECT_EQ(calls(3), (std::vector<int32_t>{0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Services, FaultTest, testing::ValuesIn(kServices),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ThrowFaultTest, PointerCheckThrowsOnTheNthCall) {
  int local = 0;
  xcsTestFailAfter(XcsFault::kThrow, 2);
  EXPECT_EQ(xcsCheckPointer(&local, sizeof local, kXcsCheckRead), 0);
  try {
    xcsCheckPointer(&local, sizeof local, kXcsCheckRead);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "injected");
  }
  EXPECT_EQ(xcsCheckPointer(&local, sizeof local, kXcsCheckRead), 0);
  xcsTestClearFaults();
}

}  // namespace
