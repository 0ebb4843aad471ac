// The cost of the exported-call frame: one exported inquire against the internal function it
// calls, with trace off and with trace on. Trace on writes where the common services' settings
// say; run with ZAI_TRACE set to a file to measure trace to a file.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bag/bag_handles.h"
#include "bag/integers.h"
#include "platform/xcs/xcs_test.h"
#include "zai.h"

namespace {

struct Fixture {
  int32_t handle = ZAI_NO_BAG;
  zai::zaiBAG* bag = nullptr;
  Fixture() {
    int32_t cc, rc;
    zaiVXCreateBag(ZAI_OPT_NONE, &handle, &cc, &rc);
    zaiVXAddInteger(handle, 7, 42, &cc, &rc);
    bag = zai::resolveBag(handle);
  }
  ~Fixture() {
    int32_t cc, rc;
    zaiVXDeleteBag(&handle, &cc, &rc);
  }
};

// Switches trace on as the benchmark's argument asks; false when it cannot be measured.
bool startTrace(benchmark::State& state) {
  if (state.range(0) == 0) {
    xcsTestTraceOff();
    return true;
  }
  if (std::getenv("ZAI_TRACE") == nullptr) {
    state.SkipWithError("set ZAI_TRACE to a file to measure trace on");
    return false;
  }
  xcsTestSetTrace({true, 0xFFFFFFFFu, -2, false, true});
  return true;
}

void BM_ExportedInquire(benchmark::State& state) {
  Fixture f;
  if (!startTrace(state)) return;
  for (auto _ : state) {
    int32_t value = 0, cc, rc;
    zaiVXInquireInteger(f.handle, 7, 0, &value, &cc, &rc);
    benchmark::DoNotOptimize(value);
  }
  xcsTestTraceOff();
}
BENCHMARK(BM_ExportedInquire)->ArgName("trace")->Arg(0)->Arg(1);

void BM_InternalInquire(benchmark::State& state) {
  Fixture f;
  if (!startTrace(state)) return;
  for (auto _ : state) {
    int32_t value = 0;
    zai::Codes codes;
    zai::zaiInquireInteger(f.bag, 7, 0, &value, codes);
    benchmark::DoNotOptimize(value);
  }
  xcsTestTraceOff();
}
BENCHMARK(BM_InternalInquire)->ArgName("trace")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
