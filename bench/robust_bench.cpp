// Costs at scale and under threads:
//  - removing 20,000 occurrences of one selector (item index -2 of a delete, and of a set) that
//    stand before 20,000 other items, against the plain shifting of 48-byte slots that the
//    removal must do anyway;
//  - deleting the first item of a bag of 1,000,000 items of one selector;
//  - a create and delete with 1,000 and with 100,000 other bags alive;
//  - lookups of handles past the inline slots from 1 and from 8 threads, each on a bag of its own
//    (and of handles below them, which take no lock, for how far the machine scales at all);
//  - a check of an untouched 1 GiB range, with the resident size it adds.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/xcs/xcs.h"
#include "zai.h"

namespace {

constexpr int32_t kOccurrences = 20000;
constexpr int32_t kSelector = 7;

int32_t newBag() {
  int32_t bag = ZAI_NO_BAG, cc, rc;
  zaiVXCreateBag(ZAI_OPT_NONE, &bag, &cc, &rc);
  return bag;
}

void deleteBag(int32_t bag) {
  int32_t cc, rc;
  zaiVXDeleteBag(&bag, &cc, &rc);
}

// 20,000 occurrences of one selector, then 20,000 other items under many selectors, as a real
// bag would have them.
int32_t occurrencesThenOthers() {
  int32_t bag = newBag(), cc, rc;
  for (int32_t i = 0; i < kOccurrences; i++) zaiVXAddInteger(bag, kSelector, i, &cc, &rc);
  for (int32_t i = 0; i < kOccurrences; i++) zaiVXAddInteger(bag, 8 + i % 1990, i, &cc, &rc);
  return bag;
}

// Item index -2 of a delete, or of a set (which removes them all and adds one).
void removeAll(benchmark::State& state, bool set) {
  for (auto _ : state) {
    state.PauseTiming();
    int32_t bag = occurrencesThenOthers(), cc, rc;
    state.ResumeTiming();
    if (set) {
      zaiVXSetInteger(bag, kSelector, ZAI_INDEX_ALL, 1, &cc, &rc);
    } else {
      zaiVXDeleteItem(bag, kSelector, ZAI_INDEX_ALL, &cc, &rc);
    }
    state.PauseTiming();
    if (rc != 0) state.SkipWithError("the removal failed");
    deleteBag(bag);
    state.ResumeTiming();
  }
}

void BM_RemoveAllOccurrences(benchmark::State& state) { removeAll(state, false); }
BENCHMARK(BM_RemoveAllOccurrences)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_SetAllOccurrences(benchmark::State& state) { removeAll(state, true); }
BENCHMARK(BM_SetAllOccurrences)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same removals as a vector of 48-byte slots alone: each moves every slot behind it.
struct Slot {
  unsigned char bytes[48];
};
void BM_PlainShiftingOf48ByteSlots(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Slot> slots(9 + 2 * kOccurrences);
    for (size_t i = 0; i < slots.size(); i++) std::memset(&slots[i], static_cast<int>(i), 48);
    state.ResumeTiming();
    for (int32_t i = 0; i < kOccurrences; i++) {
      std::memmove(&slots[9], &slots[10], (slots.size() - 10) * sizeof(Slot));
      slots.pop_back();
    }
    benchmark::DoNotOptimize(slots.data());
  }
}
BENCHMARK(BM_PlainShiftingOf48ByteSlots)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeleteFirstOfMillion(benchmark::State& state) {
  int32_t bag = newBag(), cc, rc;
  for (int32_t i = 0; i < 1000000; i++) zaiVXAddInteger(bag, kSelector, i, &cc, &rc);
  for (auto _ : state) {
    zaiVXDeleteItem(bag, kSelector, 0, &cc, &rc);
    state.PauseTiming();
    zaiVXAddInteger(bag, kSelector, 0, &cc, &rc);
    state.ResumeTiming();
  }
  deleteBag(bag);
}
BENCHMARK(BM_DeleteFirstOfMillion)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_CreateDeleteWithLiveBags(benchmark::State& state) {
  std::vector<int32_t> live;
  for (int64_t i = 0; i < state.range(0); i++) live.push_back(newBag());
  for (auto _ : state) {
    int32_t bag = newBag();
    deleteBag(bag);
  }
  for (int32_t bag : live) deleteBag(bag);
}
BENCHMARK(BM_CreateDeleteWithLiveBags)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Each thread looks up a bag of its own. With high handles, 600 bags are made first, so that
// every thread's bag has a handle past 512; with low ones the lookups take no lock, which shows
// how far the machine lets eight threads scale at all.
std::vector<int32_t> gFiller;
std::vector<int32_t> gOwn(8, ZAI_NO_BAG);

void lookups(benchmark::State& state, bool high) {
  if (state.thread_index() == 0) {
    for (int i = 0; high && i < 600; i++) gFiller.push_back(newBag());
    for (int32_t& bag : gOwn) bag = newBag();
  }
  int32_t bag = 0, count = 0, cc, rc;
  for (auto _ : state) {
    if (bag == 0) bag = gOwn[static_cast<size_t>(state.thread_index())];
    zaiVXCountItems(bag, ZAI_SEL_ALL_USER, &count, &cc, &rc);
    benchmark::DoNotOptimize(count);
  }
  if (rc != 0 || (bag >= 512) != high) state.SkipWithError("the lookup failed or the handle");
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    for (int32_t b : gFiller) deleteBag(b);
    for (int32_t& b : gOwn) deleteBag(b);
    gFiller.clear();
  }
}

void BM_HighHandleLookups(benchmark::State& state) { lookups(state, true); }
BENCHMARK(BM_HighHandleLookups)->Threads(1)->Threads(8)->UseRealTime();
void BM_LowHandleLookups(benchmark::State& state) { lookups(state, false); }
BENCHMARK(BM_LowHandleLookups)->Threads(1)->Threads(8)->UseRealTime();

size_t residentBytes() {
  unsigned long size = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%lu %lu", &size, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

void BM_CheckUntouchedGiB(benchmark::State& state) {
  constexpr size_t kBytes = size_t{1} << 30;
  double added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    void* area = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    size_t before = residentBytes();
    state.ResumeTiming();
    benchmark::DoNotOptimize(xcsCheckPointer(area, kBytes, kXcsCheckReadWrite));
    state.PauseTiming();
    added = static_cast<double>(residentBytes() - before);
    munmap(area, kBytes);
    state.ResumeTiming();
  }
  state.counters["resident_added_MiB"] = added / (1 << 20);
}
BENCHMARK(BM_CheckUntouchedGiB)->Unit(benchmark::kMicrosecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
