// Cost of the pointer check for the kinds of memory callers pass, against one plain system call;
// and of getting and freeing a small block.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "platform/xcs/xcs_test.h"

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

// A block of the memory services made on one thread and checked whole on another.
void checkServicesBlockFromAnotherThread(benchmark::State& state, size_t size) {
  void* block = nullptr;
  std::thread([&] { xcsGetMemFn(0, 1, 2, size, 0, &block); }).join();
  std::thread([&] { checkLoop(state, block, size, kXcsCheckReadWrite); }).join();
  xcsFreeMemFn(0, 1, 0, block);
}

// A bag record's size, as the library checks its records on every exported call.
void BM_ServicesBlockFromAnotherThread(benchmark::State& state) {
  checkServicesBlockFromAnotherThread(state, 56);
}
BENCHMARK(BM_ServicesBlockFromAnotherThread);

// A message buffer's size, above the small blocks, as the messaging layer checks the buffers of a
// command server's workers.
void BM_ServicesLargeBlockFromAnotherThread(benchmark::State& state) {
  checkServicesBlockFromAnotherThread(state, 4096);
}
BENCHMARK(BM_ServicesLargeBlockFromAnotherThread);

// For comparison: malloc on a thread other than the main one serves from an arena of its own
// mapping, which only the kernel knows.
void BM_MallocBlockFromAnotherThread(benchmark::State& state) {
  void* block = nullptr;
  std::thread([&block] { block = std::calloc(1, 56); }).join();
  std::thread([&] { checkLoop(state, block, 56, kXcsCheckReadWrite); }).join();
  std::free(block);
}
BENCHMARK(BM_MallocBlockFromAnotherThread);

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

// Getting and freeing a bag record's size, against malloc and free; also on several threads at
// once, each with its own cache of blocks.
void getFreeLoop(benchmark::State& state, size_t size) {
  for (auto _ : state) {
    void* block = nullptr;
    xcsGetMemFn(0, 1, 2, size, 0, &block);
    benchmark::DoNotOptimize(block);
    xcsFreeMemFn(0, 1, 0, block);
  }
}

void BM_GetFreeMem56(benchmark::State& state) { getFreeLoop(state, 56); }
BENCHMARK(BM_GetFreeMem56)->Threads(1)->Threads(4);

// A block above the small blocks, from the C heap, with its record for the pointer check.
void BM_GetFreeMem4096(benchmark::State& state) { getFreeLoop(state, 4096); }
BENCHMARK(BM_GetFreeMem4096)->Threads(1)->Threads(4);

void BM_MallocFree56(benchmark::State& state) {
  for (auto _ : state) {
    void* block = std::malloc(56);
    benchmark::DoNotOptimize(block);
    std::free(block);
  }
}
BENCHMARK(BM_MallocFree56)->Threads(1)->Threads(4);

// The fault hook that the library's hot paths call, with nothing armed.
void BM_FaultDueUnarmed(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(xcsHeapFaultDue());
}
BENCHMARK(BM_FaultDueUnarmed);

}  // namespace

BENCHMARK_MAIN();
