// Cost of the pointer check for the kinds of memory callers pass, against one plain system call.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "platform/xcs/xcs.h"

namespace {

void checkLoop(benchmark::State& state, const void* addr, size_t length, int32_t mode) {
  for (auto _ : state) {
    int32_t rc = xcsCheckPointer(addr, length, mode);
    benchmark::DoNotOptimize(rc);
    if (rc != 0) {
      state.SkipWithError("check refused");
      break;
    }
  }
}

void BM_StackVariable(benchmark::State& state) {
  xcsInitialize(0, 0, 0, 0, 0);
  int local = 0;
  benchmark::DoNotOptimize(&local);
  checkLoop(state, &local, sizeof local, kXcsCheckWrite);
}
BENCHMARK(BM_StackVariable);

// A thread without a block: the stack bounds come from the thread's own cache.
void BM_StackVariableNoThreadBlock(benchmark::State& state) {
  std::thread([&state] {
    int local = 0;
    benchmark::DoNotOptimize(&local);
    checkLoop(state, &local, sizeof local, kXcsCheckWrite);
  }).join();
}
BENCHMARK(BM_StackVariableNoThreadBlock);

void BM_HeapBlock64(benchmark::State& state) {
  void* block = std::calloc(1, 64);
  checkLoop(state, block, 64, kXcsCheckWrite);
  std::free(block);
}
BENCHMARK(BM_HeapBlock64);

void BM_StringLiteral(benchmark::State& state) {
  checkLoop(state, "a literal in the program", 24, kXcsCheckRead);
}
BENCHMARK(BM_StringLiteral);

// No fast path knows a block of its own mapping: the kernel is asked.
void BM_MappedBlock(benchmark::State& state) {
  const size_t size = 64 * 1024;
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  checkLoop(state, static_cast<char*>(block) + 128, 256, kXcsCheckWrite);
  munmap(block, size);
}
BENCHMARK(BM_MappedBlock);

void BM_RawSystemCall(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(syscall(SYS_getppid));
}
BENCHMARK(BM_RawSystemCall);

// The fault hook that the library's hot paths call, with nothing armed.
void BM_FaultDueUnarmed(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(xcsFaultDue(XcsFault::kMemory));
}
BENCHMARK(BM_FaultDueUnarmed);

}  // namespace

BENCHMARK_MAIN();
