// Reading a PCF message into a bag beside the same content parsed by protobuf and unpacked by
// msgpack, and a plain copy of the message's bytes: the writer's messages of 30 and of 10,000
// items (pcf_bench_content.h). The bag and the protobuf message are made once and filled again
// on every round, as a caller reading messages one after another does. Trace is off.
#define MSGPACK_NO_BOOST
#include <benchmark/benchmark.h>

#include <cstring>
#include <msgpack.hpp>
#include <string>
#include <vector>

#include "pcf_bench_content.h"
#include "platform/xcs/xcs_test.h"

namespace zaibench {
namespace {

// The content as the library's writer puts it into a message.
std::vector<unsigned char> message(int32_t items) {
  int32_t bag = makeBag(makeContent(items));
  int32_t length = 0, cc, rc;
  zaiVXBagToBuffer(ZAI_NO_BAG, bag, 0, nullptr, &length, &cc, &rc);
  std::vector<unsigned char> bytes(static_cast<size_t>(length));
  zaiVXBagToBuffer(ZAI_NO_BAG, bag, length, bytes.data(), &length, &cc, &rc);
  zaiVXDeleteBag(&bag, &cc, &rc);
  return bytes;
}

void report(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
  state.counters["bytes"] = static_cast<double>(bytes);
}

// Reads the content's message into one bag again and again; before() runs ahead of each read.
template <typename Before>
void readRounds(benchmark::State& state, Before before) {
  xcsTestTraceOff();
  const std::vector<unsigned char> bytes = message(static_cast<int32_t>(state.range(0)));
  const auto length = static_cast<int32_t>(bytes.size());
  int32_t bag = ZAI_NO_BAG, cc, rc;
  zaiVXCreateBag(ZAI_OPT_LIST_FORM, &bag, &cc, &rc);
  for (auto _ : state) {
    before(bag);
    zaiVXBufferToBag(ZAI_NO_BAG, length, bytes.data(), bag, &cc, &rc);
    if (cc != ZAI_CC_OK) state.SkipWithError("reading failed");
    benchmark::ClobberMemory();
  }
  int32_t count = 0;
  zaiVXCountItems(bag, ZAI_SEL_ALL_USER, &count, &cc, &rc);
  if (count != state.range(0)) state.SkipWithError("the bag does not hold the content");
  report(state, bytes.size());
  zaiVXDeleteBag(&bag, &cc, &rc);
}

// Each read first clears the items of the one before, as a caller reading messages one after
// another into the same bag has it.
void BM_ReadBufferToBag(benchmark::State& state) {
  readRounds(state, [](int32_t) {});
}

// The same read into a bag emptied outside the timing: what the read costs without the clear of
// the previous message's items.
void BM_ReadBufferToEmptiedBag(benchmark::State& state) {
  readRounds(state, [&](int32_t bag) {
    state.PauseTiming();
    int32_t cc, rc;
    zaiVXClearBag(bag, &cc, &rc);
    state.ResumeTiming();
  });
}

void BM_ReadProtobuf(benchmark::State& state) {
  std::string bytes;
  makeProto(makeContent(static_cast<int32_t>(state.range(0)))).SerializeToString(&bytes);
  Bag parsed;
  for (auto _ : state) {
    if (!parsed.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
      state.SkipWithError("parsing failed");
    }
    benchmark::ClobberMemory();
  }
  report(state, bytes.size());
}

void BM_ReadMsgpack(benchmark::State& state) {
  // The same wire form as the writing case.
  const std::vector<char> bytes = packed(makeContent(static_cast<int32_t>(state.range(0))));
  for (auto _ : state) {
    msgpack::object_handle unpacked = msgpack::unpack(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(unpacked.get().via.array.ptr);
    benchmark::ClobberMemory();
  }
  report(state, bytes.size());
}

void BM_ReadMemcpy(benchmark::State& state) {
  const std::vector<unsigned char> from = message(static_cast<int32_t>(state.range(0)));
  std::vector<unsigned char> to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  report(state, from.size());
}

BENCHMARK(BM_ReadBufferToBag)->ArgName("items")->Arg(30)->Arg(10000);
BENCHMARK(BM_ReadBufferToEmptiedBag)->ArgName("items")->Arg(30)->Arg(10000);
BENCHMARK(BM_ReadProtobuf)->ArgName("items")->Arg(30)->Arg(10000);
BENCHMARK(BM_ReadMsgpack)->ArgName("items")->Arg(30)->Arg(10000);
BENCHMARK(BM_ReadMemcpy)->ArgName("items")->Arg(30)->Arg(10000);

}  // namespace
}  // namespace zaibench
