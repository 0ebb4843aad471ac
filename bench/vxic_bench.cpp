// Raw messaging: VXPUT and VXGET of a 1 KiB message on one queue of the embedded queue manager,
// from one thread (put then get), and with a put thread and a get thread at once (the getter
// waits). Messages per second are the items per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "vxic.h"

namespace {

constexpr int32_t kLength = 1024;

struct Queue {
  int32_t hconn = VX_HCONN_UNUSABLE;
  int32_t out = VX_HO_UNUSABLE;
  int32_t in = VX_HO_UNUSABLE;
};

// One connection and one queue per benchmark, made once and kept for the process.
Queue& queueNamed(const char* name) {
  static std::vector<std::pair<std::string, Queue*>> made;
  for (auto& [n, q] : made)
    if (n == name) return *q;
  auto* q = new Queue;
  int32_t cc, rc;
  VXCONN("BENCH.QM", &q->hconn, &cc, &rc);
  VXQA qa = VXQA_DEFAULT;
  memcpy(qa.QueueName, name, strlen(name));
  qa.MaxDepth = VX_MAX_DEPTH_LIMIT;
  vxicDefineQueue(q->hconn, &qa, VX_QA_MAX_DEPTH, &cc, &rc);
  VXOD od = VXOD_DEFAULT;
  memcpy(od.ObjectName, name, strlen(name));
  VXOPEN(q->hconn, &od, VX_OO_OUTPUT, &q->out, &cc, &rc);
  VXOPEN(q->hconn, &od, VX_OO_INPUT_SHARED, &q->in, &cc, &rc);
  made.emplace_back(name, q);
  return *q;
}

bool put(const Queue& q, char* data) {
  VXMD md = VXMD_DEFAULT;
  VXPMO pmo = VXPMO_DEFAULT;
  int32_t cc, rc;
  VXPUT(q.hconn, q.out, &md, &pmo, kLength, data, &cc, &rc);
  return cc == VX_CC_OK;
}

bool get(const Queue& q, char* buffer, int32_t options) {
  VXMD md = VXMD_DEFAULT;
  VXGMO gmo = VXGMO_DEFAULT;
  gmo.Options |= options;
  int32_t length, cc, rc;
  VXGET(q.hconn, q.in, &md, &gmo, kLength, buffer, &length, &cc, &rc);
  return cc == VX_CC_OK && length == kLength;
}

void BM_PutGet1KiB_OneThread(benchmark::State& state) {
  Queue& q = queueNamed("BENCH.ONE");
  char data[kLength], buffer[kLength];
  memset(data, 'm', sizeof data);
  for (auto _ : state) {
    if (!put(q, data) || !get(q, buffer, 0)) {
      state.SkipWithError("put or get failed");
      break;
    }
    benchmark::DoNotOptimize(buffer);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PutGet1KiB_OneThread);

// Thread 0 puts, thread 1 gets with an unlimited wait; both run the same number of iterations.
void BM_PutGet1KiB_PutThreadAndGetThread(benchmark::State& state) {
  Queue& q = queueNamed("BENCH.TWO");
  char data[kLength], buffer[kLength];
  memset(data, 'm', sizeof data);
  const bool putter = state.thread_index() == 0;
  for (auto _ : state) {
    bool ok = putter ? put(q, data) : get(q, buffer, VX_GMO_WAIT);
    if (!ok) {
      state.SkipWithError("put or get failed");
      break;
    }
    benchmark::DoNotOptimize(buffer);
  }
  if (!putter) state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PutGet1KiB_PutThreadAndGetThread)->Threads(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
