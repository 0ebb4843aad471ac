// Writing a bag as a PCF message beside the same content serialised by protobuf and packed by
// msgpack, and a plain copy of as many bytes as the message has: bags of 30 and of 10,000 items
// (20 integers, 8 strings of 48 bytes and an integer list of 2 in every 30). Trace is off.
#define MSGPACK_NO_BOOST
#include <benchmark/benchmark.h>
#include <msgpack.hpp>

#include <cstring>
#include <vector>

#include "pcf_bench_content.h"
#include "platform/xcs/xcs_test.h"

namespace zaibench {
namespace {

// The message length of the content as the writer produces it.
int32_t messageLength(int32_t bag) {
  int32_t length = 0, cc, rc;
  // With no room and a null buffer the call serves only to learn the length, which is used
  // whatever cc says, so the length can be had before any buffer exists.
  zaiVXBagToBuffer(ZAI_NO_BAG, bag, 0, nullptr, &length, &cc, &rc);
  return length;
}

void report(benchmark::State& state, size_t bytes) {
  // The byte rate is the size of one round times the rounds run, so each case must pass what a
  // single round writes, not a running total.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_WriteBagToBuffer(benchmark::State& state) {
  xcsTestTraceOff();
  const int32_t bag = makeBag(makeContent(static_cast<int32_t>(state.range(0))));
  const int32_t length = messageLength(bag);
  // Twice the measured length leaves the writer spare room; the call gets the full capacity, while
  // the rate is later reported from the message length alone.
  std::vector<unsigned char> buffer(static_cast<size_t>(length) * 2);
  const auto room = static_cast<int32_t>(buffer.size());
  for (auto _ : state) {
    int32_t dataLength = 0, cc, rc;
    zaiVXBagToBuffer(ZAI_NO_BAG, bag, room, buffer.data(), &dataLength, &cc, &rc);
    if (cc != ZAI_CC_OK) state.SkipWithError("writing failed");
    // Nothing reads the buffer, so these two calls make the compiler treat the bytes as used;
    // without them it could drop or merge the writes.
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  report(state, static_cast<size_t>(length));
  // The delete takes the handle by address and bag is const, hence the copy.
  int32_t handle = bag, cc, rc;
  zaiVXDeleteBag(&handle, &cc, &rc);
}

void BM_WriteProtobuf(benchmark::State& state) {
  const Bag message = makeProto(makeContent(static_cast<int32_t>(state.range(0))));
  const size_t size = message.ByteSizeLong();
  std::vector<unsigned char> buffer(size * 2);
  for (auto _ : state) {
    if (!message.SerializeToArray(buffer.data(), static_cast<int>(buffer.size()))) {
      state.SkipWithError("serialising failed");
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  report(state, size);
}

void BM_WriteMsgpack(benchmark::State& state) {
  const std::vector<Entry> content = makeContent(static_cast<int32_t>(state.range(0)));
  std::vector<char> memory(packedRoom(content));
  size_t size = 0;
  for (auto _ : state) {
    FixedBuffer out{memory.data()};
    msgpack::packer<FixedBuffer> pk(out);
    pack(pk, content);
    size = out.size;
    benchmark::DoNotOptimize(memory.data());
    benchmark::ClobberMemory();
  }
  report(state, size);
}

void BM_WriteMemcpy(benchmark::State& state) {
  const int32_t bag = makeBag(makeContent(static_cast<int32_t>(state.range(0))));
  // The bag is needed only for its message length, so it is deleted before the copying starts.
  const auto length = static_cast<size_t>(messageLength(bag));
  int32_t handle = bag, cc, rc;
  zaiVXDeleteBag(&handle, &cc, &rc);
  std::vector<unsigned char> from(length, 1);
  std::vector<unsigned char> to(length);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), length);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  report(state, length);
}

// 30 items are one whole block; 10,000 are 333 blocks (9,990 items) and the first 10 integers of
// another.
BENCHMARK(BM_WriteBagToBuffer)->ArgName("items")->Arg(30)->Arg(10000);
BENCHMARK(BM_WriteProtobuf)->ArgName("items")->Arg(30)->Arg(10000);
BENCHMARK(BM_WriteMsgpack)->ArgName("items")->Arg(30)->Arg(10000);
BENCHMARK(BM_WriteMemcpy)->ArgName("items")->Arg(30)->Arg(10000);

}  // namespace
}  // namespace zaibench
