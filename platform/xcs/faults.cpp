// Fault injection for tests: the n-th call of a service from now fails, once or from then on.
// xcs::faultDue sits on hot paths, so while nothing is armed it is one relaxed load.
#include <atomic>

#include "platform/xcs/xcs_internal.h"

std::atomic<bool> xcs::faultsArmed{false};

namespace {

struct FaultState {
  std::atomic<bool> armed{false};
  std::atomic<bool> sticky{false};
  std::atomic<int64_t> due{0};    // the call number that fails first
  std::atomic<int64_t> calls{0};  // calls counted since the fault was set
  std::atomic<int32_t> result{0};
};

constexpr int kFaultCount = static_cast<int>(XcsFault::kThrow) + 1;

FaultState faults[kFaultCount];

int32_t defaultResult(XcsFault fault) {
  switch (fault) {
    case XcsFault::kMemory:
    case XcsFault::kHeap:
      return kXcsNoMemory;
    case XcsFault::kLockCreate:
    case XcsFault::kLockRequest:
      return kXcsLockFailed;
    case XcsFault::kThrow:
      break;
  }
  return kXcsBadPointer;
}

void updateAnyArmed() {
  bool any = false;
  for (const FaultState& f : faults) any = any || f.armed.load(std::memory_order_acquire);
  xcs::faultsArmed.store(any, std::memory_order_release);
}

}  // namespace

namespace xcs {

__attribute__((noinline)) bool armedFaultDue(XcsFault fault, int32_t* result) {
  int index = static_cast<int>(fault);
  if (index < 0 || index >= kFaultCount) return false;
  FaultState& f = faults[index];
  if (!f.armed.load(std::memory_order_acquire)) return false;
  int64_t call = f.calls.fetch_add(1, std::memory_order_acq_rel) + 1;
  int64_t due = f.due.load(std::memory_order_relaxed);
  bool sticky = f.sticky.load(std::memory_order_relaxed);
  if (call < due || (call > due && !sticky)) return false;
  if (result != nullptr) {
    int32_t r = f.result.load(std::memory_order_relaxed);
    *result = r != 0 ? r : defaultResult(fault);
  }
  if (!sticky) {
    // A one-shot fault is spent: let the hot path go back to a single load.
    f.armed.store(false, std::memory_order_release);
    updateAnyArmed();
  }
  return true;
}

// n below 1 counts as 1, the very next call.
void failAfter(XcsFault fault, int64_t n, bool sticky, int32_t result) {
  int index = static_cast<int>(fault);
  if (index < 0 || index >= kFaultCount) return;
  FaultState& f = faults[index];
  f.armed.store(false, std::memory_order_release);
  f.due.store(n < 1 ? 1 : n, std::memory_order_relaxed);
  f.sticky.store(sticky, std::memory_order_relaxed);
  f.result.store(result, std::memory_order_relaxed);
  f.calls.store(0, std::memory_order_relaxed);
  f.armed.store(true, std::memory_order_release);
  faultsArmed.store(true, std::memory_order_release);
}

void clearFaults() {
  for (FaultState& f : faults) f.armed.store(false, std::memory_order_release);
  faultsArmed.store(false, std::memory_order_release);
}

}  // namespace xcs

bool xcsHeapFaultDue() { return xcs::faultDue(XcsFault::kHeap); }
