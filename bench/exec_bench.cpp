// Messages per second on one queue, one thread: a bag of 30 items put with zaiVXPutBag and got
// back with zaiVXGetBag, against raw VXPUT and VXGET of a 1 KiB message and of a message of the
// bag's own length.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "vxic.h"
#include "zai.h"

namespace {

// Each benchmark puts one message and gets it back on the same thread before the next put, so the
// get follows a put of its own round and the queue does not grow over a run. A Queue connects to
// QM.BENCH, defines its queue and opens it for output and input before the timed loop starts. The
// message length of the 30-item bag, found once outside the loop, sizes one of the raw runs, so
// that run and the bag run move equally long messages.
constexpr int32_t kItems = 30;

struct Queue {
  int32_t hconn = 0;
  int32_t output = 0;
  int32_t input = 0;

  explicit Queue(const char* name) {
    int32_t cc = 0, rc = 0;
    VXCONN("QM.BENCH", &hconn, &cc, &rc);
    VXQA qa = VXQA_DEFAULT;
    std::memcpy(qa.QueueName, name, std::strlen(name));
    vxicDefineQueue(hconn, &qa, 0, &cc, &rc);
    output = open(name, VX_OO_OUTPUT);
    input = open(name, VX_OO_INPUT_SHARED);
  }
  ~Queue() {
    int32_t cc = 0, rc = 0;
    VXDISC(&hconn, &cc, &rc);
  }
  // Clears the whole name field before the copy, so the bytes after the name are zero. The copy
  // has no bound of its own: the name must fit in ObjectName.
  int32_t open(const char* name, int32_t options) const {
    VXOD od = VXOD_DEFAULT;
    std::memset(od.ObjectName, 0, sizeof od.ObjectName);
    std::memcpy(od.ObjectName, name, std::strlen(name));
    int32_t h = 0, cc = 0, rc = 0;
    VXOPEN(hconn, &od, options, &h, &cc, &rc);
    return h;
  }
};

// A user bag of 30 items, half integers and half short strings.
int32_t makeBag() {
  int32_t bag = ZAI_NO_BAG, cc, rc;
  zaiVXCreateBag(ZAI_OPT_NONE, &bag, &cc, &rc);
  // Even i adds an integer and odd i a string, so no selector repeats: i = 4 adds the value 4
  // under 104, i = 5 adds the 12 bytes of QUEUE.NAME.5 under 3005.
  for (int32_t i = 0; i < kItems; i++) {
    if (i % 2 == 0) {
      zaiVXAddInteger(bag, 100 + i, i, &cc, &rc);
    } else {
      std::string s = "QUEUE.NAME." + std::to_string(i);
      zaiVXAddString(bag, 3000 + i, static_cast<int32_t>(s.size()), s.data(), &cc, &rc);
    }
  }
  return bag;
}

int32_t bagMessageLength(int32_t bag) {
  int32_t length = 0, cc, rc;
  std::vector<char> buffer(65536);
  zaiVXBagToBuffer(ZAI_NO_BAG, bag, static_cast<int32_t>(buffer.size()), buffer.data(), &length,
                   &cc, &rc);
  return length;
}

void rawPutGet(benchmark::State& state, const char* queueName, int32_t length) {
  Queue q(queueName);
  std::vector<char> message(static_cast<size_t>(length), 'm');
  std::vector<char> buffer(static_cast<size_t>(length));
  for (auto _ : state) {
    // Descriptors and options start from their defaults in every round, so nothing a call wrote
    // into them carries over to the next.
    VXMD md = VXMD_DEFAULT;
    VXPMO pmo = VXPMO_DEFAULT;
    int32_t cc = 0, rc = 0, got = 0;
    VXPUT(q.hconn, q.output, &md, &pmo, length, message.data(), &cc, &rc);
    VXMD gmd = VXMD_DEFAULT;
    VXGMO gmo = VXGMO_DEFAULT;
    VXGET(q.hconn, q.input, &gmd, &gmo, length, buffer.data(), &got, &cc, &rc);
    if (cc != 0) state.SkipWithError("raw get failed");
  }
  // The benchmark library multiplies this 1 by the iterations and divides by the time: 1,000
  // rounds in 0.01 s show as 100,000 per second.
  state.counters["msgs_per_s"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes"] = length;
}

void BM_RawPutGet1KiB(benchmark::State& state) { rawPutGet(state, "BENCH.RAW.1K", 1024); }

void BM_RawPutGetBagLength(benchmark::State& state) {
  int32_t bag = makeBag();
  int32_t length = bagMessageLength(bag);
  int32_t cc, rc;
  // Only the length is needed, so the bag is gone before the timed loop.
  zaiVXDeleteBag(&bag, &cc, &rc);
  rawPutGet(state, "BENCH.RAW.BAG", length);
}

void BM_PutGetBag30(benchmark::State& state) {
  Queue q("BENCH.BAG");
  int32_t out = makeBag();
  int32_t in = ZAI_NO_BAG, cc, rc;
  zaiVXCreateBag(ZAI_OPT_NONE, &in, &cc, &rc);
  for (auto _ : state) {
    VXMD md = VXMD_DEFAULT;
    std::memcpy(md.Format, "VXPCF   ", 8);
    VXPMO pmo = VXPMO_DEFAULT;
    zaiVXPutBag(q.hconn, q.output, &md, &pmo, out, &cc, &rc);
    VXMD gmd = VXMD_DEFAULT;
    VXGMO gmo = VXGMO_DEFAULT;
    zaiVXGetBag(q.hconn, q.input, &gmd, &gmo, in, &cc, &rc);
    if (cc != 0) state.SkipWithError("bag get failed");
  }
  state.counters["msgs_per_s"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes"] = bagMessageLength(out);
  zaiVXDeleteBag(&out, &cc, &rc);
  zaiVXDeleteBag(&in, &cc, &rc);
}

BENCHMARK(BM_RawPutGet1KiB);
BENCHMARK(BM_RawPutGetBagLength);
BENCHMARK(BM_PutGetBag30);

}  // namespace

BENCHMARK_MAIN();
