// The baselines of the PCF works that count_instructions.sh counts: the content of the PCF
// benchmarks (pcf_bench_content.h), 30 items or 10,000, parsed and serialised by protobuf and
// unpacked and packed by msgpack-c++. As in pcf_bench, a parse fills a message that holds the
// previous parse, and a pack writes to memory obtained once.
#include <cstring>
#include <string>
#include <vector>

#include "pcf_bench_content.h"
#include "works.h"

namespace {

using namespace works;
using zaibench::Entry;

// Keeps the compiler from dropping work whose result only memory holds.
inline void keep(const void* p) { asm volatile("" : : "r"(p) : "memory"); }

__attribute__((noinline)) bool work_parse(const std::string& bytes, zaibench::Bag& parsed,
                                          int32_t n) {
  bool ok = true;
  for (int32_t i = 0; i < n; i++) {
    ok &= parsed.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
  }
  return ok;
}

__attribute__((noinline)) bool work_serialize(const zaibench::Bag& message,
                                              std::vector<unsigned char>& buffer, int32_t n) {
  bool ok = true;
  for (int32_t i = 0; i < n; i++) {
    ok &= message.SerializeToArray(buffer.data(), static_cast<int>(buffer.size()));
    keep(buffer.data());
  }
  return ok;
}

__attribute__((noinline)) void work_unpack(const std::vector<char>& bytes, int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    msgpack::object_handle unpacked = msgpack::unpack(bytes.data(), bytes.size());
    keep(unpacked.get().via.array.ptr);
  }
}

__attribute__((noinline)) void work_pack(const std::vector<Entry>& content,
                                         std::vector<char>& memory, int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    zaibench::FixedBuffer out{memory.data()};
    msgpack::packer<zaibench::FixedBuffer> pk(out);
    zaibench::pack(pk, content);
    keep(memory.data());
  }
}

int protobufWork(bool parse, const std::vector<Entry>& content, int32_t n) {
  const zaibench::Bag message = zaibench::makeProto(content);
  std::string bytes;
  bool ok = message.SerializeToString(&bytes);
  if (ok && parse) {
    zaibench::Bag parsed;
    ok = parsed.ParseFromString(bytes) && work_parse(bytes, parsed, n);
  } else if (ok) {
    std::vector<unsigned char> buffer(bytes.size() * 2);
    ok = work_serialize(message, buffer, n);
  }
  if (!ok) std::fprintf(stderr, "protobuf failed\n");
  return ok ? 0 : 1;
}

int msgpackWork(bool unpack, const std::vector<Entry>& content, int32_t n) {
  if (unpack) {
    work_unpack(zaibench::packed(content), n);
  } else {
    std::vector<char> memory(zaibench::packedRoom(content));
    work_pack(content, memory, n);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return unknownWork("(none)");
  const std::string work = argv[1];
  const int32_t n = timesFrom(argc, argv);
  const bool tenThousand = work.ends_with("_10k");
  const std::string kind = tenThousand ? work.substr(0, work.size() - 4) : work;
  const std::vector<Entry> content = zaibench::makeContent(tenThousand ? 10000 : 30);
  if (kind == "parse" || kind == "serialize") return protobufWork(kind == "parse", content, n);
  if (kind == "unpack" || kind == "pack") return msgpackWork(kind == "unpack", content, n);
  return unknownWork(work.c_str());
}
