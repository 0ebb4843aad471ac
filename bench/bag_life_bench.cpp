// Creating and deleting a bag through the exported calls.
#include <benchmark/benchmark.h>

#include "zai.h"

namespace {

void BM_CreateDeleteBag(benchmark::State& state) {
  int32_t options = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    int32_t bag = ZAI_NO_BAG, cc, rc;
    zaiVXCreateBag(options, &bag, &cc, &rc);
    zaiVXDeleteBag(&bag, &cc, &rc);
    benchmark::DoNotOptimize(bag);
  }
}
BENCHMARK(BM_CreateDeleteBag)->Arg(ZAI_OPT_NONE)->Arg(ZAI_OPT_GROUP_BAG);

}  // namespace

BENCHMARK_MAIN();
