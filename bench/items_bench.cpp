// Adding and reading n items: n distinct selectors read back by item index 0, and n occurrences
// of one selector read back by item index 0 to n - 1. The cost per item should not depend on n.
#include <benchmark/benchmark.h>

#include "zai.h"

namespace {

constexpr int32_t kOneSelector = 5;

int32_t selectorFor(bool distinct, int32_t i) { return distinct ? i + 1 : kOneSelector; }

int32_t makeBag(bool distinct, int32_t n) {
  int32_t bag = ZAI_NO_BAG, cc, rc;
  zaiVXCreateBag(ZAI_OPT_NONE, &bag, &cc, &rc);
  for (int32_t i = 0; i < n; i++) zaiVXAddInteger(bag, selectorFor(distinct, i), i, &cc, &rc);
  return bag;
}

void perItem(benchmark::State& state, int32_t n) {
  state.counters["per_item"] = benchmark::Counter(
      n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Add(benchmark::State& state) {
  bool distinct = state.range(0) != 0;
  auto n = static_cast<int32_t>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    int32_t bag = ZAI_NO_BAG, cc, rc;
    zaiVXCreateBag(ZAI_OPT_NONE, &bag, &cc, &rc);
    state.ResumeTiming();
    for (int32_t i = 0; i < n; i++) zaiVXAddInteger(bag, selectorFor(distinct, i), i, &cc, &rc);
    state.PauseTiming();
    zaiVXDeleteBag(&bag, &cc, &rc);
    state.ResumeTiming();
  }
  perItem(state, n);
}

void BM_Inquire(benchmark::State& state) {
  bool distinct = state.range(0) != 0;
  auto n = static_cast<int32_t>(state.range(1));
  int32_t bag = makeBag(distinct, n);
  for (auto _ : state) {
    for (int32_t i = 0; i < n; i++) {
      int32_t value = 0, cc, rc;
      zaiVXInquireInteger(bag, selectorFor(distinct, i), distinct ? 0 : i, &value, &cc, &rc);
      benchmark::DoNotOptimize(value);
    }
  }
  perItem(state, n);
  int32_t cc, rc;
  zaiVXDeleteBag(&bag, &cc, &rc);
}

void sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"distinct", "n"});
  for (int64_t distinct : {1, 0}) {
    for (int64_t n : {100, 10000, 100000}) b->Args({distinct, n});
  }
}

BENCHMARK(BM_Add)->Apply(sizes);
BENCHMARK(BM_Inquire)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
