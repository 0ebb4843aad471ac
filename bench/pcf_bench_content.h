// The content of the PCF benchmarks, shared by their cases: blocks of 30 items (20 integers,
// 8 strings of 48 bytes, and an integer list of 2, that is two integers of one selector), and
// that content as a bag, a protobuf message and a msgpack packing.
#ifndef ZAI_BENCH_PCF_BENCH_CONTENT_H
#define ZAI_BENCH_PCF_BENCH_CONTENT_H

#ifndef MSGPACK_NO_BOOST
#define MSGPACK_NO_BOOST
#endif
#include <msgpack.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pcf_bench.pb.h"
#include "zai.h"

namespace zaibench {

struct Entry {
  int32_t selector;
  enum Kind { kInteger, kString, kList } kind;
  int32_t value;           // kInteger
  std::string text;        // kString
  int32_t list[2] = {0, 0};  // kList
};

// n items of the mix, with distinct selectors (but for each list's two items).
inline std::vector<Entry> makeContent(int32_t n) {
  std::vector<Entry> content;
  int32_t items = 0;
  for (int32_t block = 0; items < n; block++) {
    const int32_t base = 10000 + block * 40;
    for (int32_t i = 0; i < 20 && items < n; i++, items++) {
      content.push_back({base + i, Entry::kInteger, block * 100 + i, {}});
    }
    for (int32_t i = 0; i < 8 && items < n; i++, items++) {
      std::string text(48, static_cast<char>('a' + (block + i) % 26));
      content.push_back({base + 20 + i, Entry::kString, 0, text});
    }
    if (items + 2 <= n) {
      Entry list{base + 30, Entry::kList, 0, {}};
      list.list[0] = block;
      list.list[1] = -block;
      content.push_back(list);
      items += 2;
    }
  }
  return content;
}

// A list-form bag holding the content; the caller deletes it.
inline int32_t makeBag(const std::vector<Entry>& content) {
  int32_t bag = ZAI_NO_BAG, cc, rc;
  zaiVXCreateBag(ZAI_OPT_LIST_FORM, &bag, &cc, &rc);
  for (const Entry& e : content) {
    switch (e.kind) {
      case Entry::kInteger:
        zaiVXAddInteger(bag, e.selector, e.value, &cc, &rc);
        break;
      case Entry::kString:
        zaiVXAddString(bag, e.selector, static_cast<int32_t>(e.text.size()), e.text.data(), &cc,
                       &rc);
        break;
      case Entry::kList:
        zaiVXAddInteger(bag, e.selector, e.list[0], &cc, &rc);
        zaiVXAddInteger(bag, e.selector, e.list[1], &cc, &rc);
        break;
    }
  }
  return bag;
}

inline Bag makeProto(const std::vector<Entry>& content) {
  Bag bag;
  for (const Entry& e : content) {
    Item* item = bag.add_items();
    item->set_selector(e.selector);
    switch (e.kind) {
      case Entry::kInteger:
        item->set_integer(e.value);
        break;
      case Entry::kString:
        item->set_text(e.text);
        break;
      case Entry::kList:
        item->mutable_integers()->add_values(e.list[0]);
        item->mutable_integers()->add_values(e.list[1]);
        break;
    }
  }
  return bag;
}

// A msgpack output that appends to memory obtained once, of packedRoom() bytes.
struct FixedBuffer {
  char* data;
  size_t size = 0;
  void write(const char* bytes, size_t n) {
    std::memcpy(data + size, bytes, n);
    size += n;
  }
};

inline size_t packedRoom(const std::vector<Entry>& content) { return 64 + content.size() * 128; }

// The content packed as an array of [selector, value] pairs, a list's value an array of its two
// integers.
inline void pack(msgpack::packer<FixedBuffer>& pk, const std::vector<Entry>& content) {
  pk.pack_array(static_cast<uint32_t>(content.size()));
  for (const Entry& e : content) {
    pk.pack_array(2);
    pk.pack_int32(e.selector);
    switch (e.kind) {
      case Entry::kInteger:
        pk.pack_int32(e.value);
        break;
      case Entry::kString:
        pk.pack_str(static_cast<uint32_t>(e.text.size()));
        pk.pack_str_body(e.text.data(), static_cast<uint32_t>(e.text.size()));
        break;
      case Entry::kList:
        pk.pack_array(2);
        pk.pack_int32(e.list[0]);
        pk.pack_int32(e.list[1]);
        break;
    }
  }
}

// The packed bytes of the content.
inline std::vector<char> packed(const std::vector<Entry>& content) {
  std::vector<char> memory(packedRoom(content));
  FixedBuffer out{memory.data()};
  msgpack::packer<FixedBuffer> pk(out);
  pack(pk, content);
  memory.resize(out.size);
  return memory;
}

}  // namespace zaibench

#endif  // ZAI_BENCH_PCF_BENCH_CONTENT_H
