// Adding and reading n items: n distinct selectors read back by item index 0, and n occurrences
// of one selector read back by item index 0 to n - 1; n byte strings of 16 bytes added and read
// back; n group bags nested into one bag and read back. The cost per item should not depend
// on n. BM_Memory gives the resident memory per item of a bag of a million items.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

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

// Adds n 16-byte byte strings under distinct selectors and reads each back.
void BM_ByteStrings(benchmark::State& state) {
  auto n = static_cast<int32_t>(state.range(0));
  const unsigned char value[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (auto _ : state) {
    state.PauseTiming();
    int32_t bag = ZAI_NO_BAG, cc, rc;
    zaiVXCreateBag(ZAI_OPT_NONE, &bag, &cc, &rc);
    state.ResumeTiming();
    for (int32_t i = 0; i < n; i++) zaiVXAddByteString(bag, i + 1, 16, value, &cc, &rc);
    for (int32_t i = 0; i < n; i++) {
      unsigned char out[16];
      int32_t length = 0;
      zaiVXInquireByteString(bag, i + 1, 0, 16, out, &length, &cc, &rc);
      benchmark::DoNotOptimize(out);
    }
    state.PauseTiming();
    zaiVXDeleteBag(&bag, &cc, &rc);
    state.ResumeTiming();
  }
  perItem(state, n);
}

// Nests n group bags (made beforehand) under one selector of one bag and reads each handle back
// by item index.
void BM_Nesting(benchmark::State& state) {
  auto n = static_cast<int32_t>(state.range(0));
  std::vector<int32_t> groups(static_cast<size_t>(n));
  for (auto _ : state) {
    state.PauseTiming();
    int32_t bag = ZAI_NO_BAG, cc, rc;
    zaiVXCreateBag(ZAI_OPT_NONE, &bag, &cc, &rc);
    for (int32_t& g : groups) zaiVXCreateBag(ZAI_OPT_GROUP_BAG, &g, &cc, &rc);
    state.ResumeTiming();
    for (int32_t g : groups) zaiVXAddBag(bag, 8001, g, &cc, &rc);
    for (int32_t i = 0; i < n; i++) {
      int32_t nested = 0;
      zaiVXInquireBag(bag, 8001, i, &nested, &cc, &rc);
      benchmark::DoNotOptimize(nested);
    }
    state.PauseTiming();
    zaiVXDeleteBag(&bag, &cc, &rc);
    state.ResumeTiming();
  }
  perItem(state, n);
}

// The process's resident bytes, from /proc/self/statm.
double residentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Integers under distinct selectors (kind 0) or one selector (1), or 16-byte strings under distinct
// selectors (2): the growth of the resident memory over the adds, per item.
void BM_Memory(benchmark::State& state) {
  auto kind = state.range(0);
  auto n = static_cast<int32_t>(state.range(1));
  char text[] = "0123456789abcdef";
  double perItem = 0;
  for (auto _ : state) {
    int32_t bag = ZAI_NO_BAG, cc, rc;
    zaiVXCreateBag(ZAI_OPT_NONE, &bag, &cc, &rc);
    double before = residentBytes();
    for (int32_t i = 0; i < n; i++) {
      if (kind == 2) {
        zaiVXAddString(bag, i + 1, 16, text, &cc, &rc);
      } else {
        zaiVXAddInteger(bag, selectorFor(kind == 0, i), i, &cc, &rc);
      }
    }
    perItem = (residentBytes() - before) / n;
    zaiVXDeleteBag(&bag, &cc, &rc);
  }
  state.counters["bytes_per_item"] = perItem;
}

void sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"distinct", "n"});
  for (int64_t distinct : {1, 0}) {
    for (int64_t n : {100, 10000, 100000}) b->Args({distinct, n});
  }
}

BENCHMARK(BM_Add)->Apply(sizes);
BENCHMARK(BM_Inquire)->Apply(sizes);
BENCHMARK(BM_ByteStrings)->ArgName("n")->Arg(100)->Arg(100000);
BENCHMARK(BM_Nesting)->ArgName("n")->Arg(100)->Arg(100000);
BENCHMARK(BM_Memory)
    ->ArgNames({"kind", "n"})
    ->Args({0, 1000000})
    ->Args({1, 1000000})
    ->Args({2, 1000000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
