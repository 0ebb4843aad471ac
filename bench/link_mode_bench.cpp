// One exported inquire, in a program linked with libzai alone (link_alone_bench) and in one that
// also links the common services ahead of the C library (link_services_bench). Both keep the
// pointer checks off the kernel; the two should be within a small margin of each other. The
// output parameters live in the program's data, a page of the stack and a heap block, each of
// which the check knows without a system call.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "zai.h"

namespace {

int32_t dataValue;

struct Bag {
  int32_t handle = ZAI_NO_BAG;
  Bag() {
    int32_t cc, rc;
    zaiVXCreateBag(ZAI_OPT_NONE, &handle, &cc, &rc);
    zaiVXAddInteger(handle, 7, 42, &cc, &rc);
  }
  ~Bag() {
    int32_t cc, rc;
    zaiVXDeleteBag(&handle, &cc, &rc);
  }
};

void inquire(benchmark::State& state, int32_t* value) {
  Bag bag;
  int32_t cc = 0;
  int32_t rc = 0;
  for (auto _ : state) {
    zaiVXInquireInteger(bag.handle, 7, 0, value, &cc, &rc);
    benchmark::DoNotOptimize(*value);
  }
  if (cc != ZAI_CC_OK) state.SkipWithError("the inquire failed");
}

void BM_InquireIntoData(benchmark::State& state) { inquire(state, &dataValue); }
BENCHMARK(BM_InquireIntoData);

void BM_InquireIntoStack(benchmark::State& state) {
  int32_t value = 0;
  inquire(state, &value);
}
BENCHMARK(BM_InquireIntoStack);

void BM_InquireIntoHeap(benchmark::State& state) {
  auto* value = static_cast<int32_t*>(std::malloc(sizeof(int32_t)));
  inquire(state, value);
  std::free(value);
}
BENCHMARK(BM_InquireIntoHeap);

}  // namespace

BENCHMARK_MAIN();
