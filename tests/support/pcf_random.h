// Seeded random PCF messages whose reading and writing back are determinate: read into a bag
// with list form and without reordering (ZAI_OPT_LIST_FORM), and written out by the library's
// writer, such a message gives back the same bytes. The rules that make it so:
//   - at each level (the message, each group) every structure has a selector of its own, from
//     0 to 999 (no selector of the writer's always-list table, not the inquiry selector);
//   - lists hold two elements or more (one element is written as a single structure);
//   - the elements of a string list are exactly its element length long;
//   - a header version of 1 only where the top level needs no higher one (the writer raises 1);
//   - pad bytes and the reserved field of the 64-bit integer are zero.
#ifndef ZAI_TESTS_SUPPORT_PCF_RANDOM_H
#define ZAI_TESTS_SUPPORT_PCF_RANDOM_H

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "pcf_builder.h"

namespace zai::test {

class PcfRandom {
 public:
  explicit PcfRandom(uint32_t seed) : rng_(seed) {}

  // A message of up to maxParms structures per level and groups up to maxDepth deep.
  PcfBuilder message(int maxParms = 10, int maxDepth = 3) {
    int count = pick(0, maxParms);
    std::vector<int32_t> selectors = distinctSelectors(count);
    // The top level's needs decide the versions the writer keeps.
    std::vector<int> kinds(static_cast<size_t>(count));
    int need = 1;
    for (int& k : kinds) {
      k = pick(0, maxDepth > 0 ? 10 : 9);
      if (k == kByteString) need = std::max(need, 2);
      if (k >= kIntegerFilter) need = 3;
    }
    PcfHeader h;
    h.type = pickOf({1, 2, 7, 8, 10, 12, pick(-5, 100)});
    h.version = need == 1 ? pick(1, 3) : pick(2, 3);
    h.command = pick(0, 300);
    h.msgSeqNumber = pick(0, 5);
    h.control = pick(0, 1);
    h.compCode = pick(0, 2);
    h.reason = pickOf({0, 2303, 3008});
    PcfBuilder m(h);
    for (int i = 0; i < count; i++)
      structure(m, kinds[static_cast<size_t>(i)], selectors[static_cast<size_t>(i)], maxParms,
                maxDepth);
    return m;
  }

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

 private:
  enum Kind {
    kInteger,
    kString,
    kIntegerList,
    kStringList,
    kByteString,
    kIntegerFilter,
    kStringFilter,
    kByteStringFilter,
    kInteger64,
    kInteger64List,
    kGroup
  };

  int32_t pickOf(std::initializer_list<int32_t> values) {
    return *(values.begin() + pick(0, static_cast<int>(values.size()) - 1));
  }
  int32_t value() { return pickOf({0, 1, -1, INT32_MAX, INT32_MIN, pick(-1000, 1000)}); }
  int64_t value64() {
    // Formed unsigned: a shifted negative value or its sum may not fit the signed type.
    const auto high = static_cast<uint64_t>(static_cast<int64_t>(value())) << pick(0, 32);
    return static_cast<int64_t>(high + static_cast<uint64_t>(int64_t{pickOf({0, 1, -1})}));
  }
  int32_t ccsid() { return pickOf({0, 37, 437, 850, 1208}); }
  int32_t op() { return pickOf({1, 2, 3, 4, 5, 6, 10, 13, 18, 21, 26, 29}); }
  std::string bytes(int maxLength) {
    std::string s(static_cast<size_t>(pick(0, maxLength)), '\0');
    for (char& c : s) c = static_cast<char>(pick(0, 3) == 0 ? 0 : pick(1, 255));
    return s;
  }
  std::vector<int32_t> distinctSelectors(int count) {
    std::vector<int32_t> all(1000);
    std::iota(all.begin(), all.end(), 0);
    std::shuffle(all.begin(), all.end(), rng_);
    all.resize(static_cast<size_t>(count));
    return all;
  }

  void structure(PcfBuilder& m, int kind, int32_t selector, int maxParms, int depth) {
    switch (kind) {
      case kInteger:
        m.integer(selector, value());
        break;
      case kString:
        m.string(selector, ccsid(), bytes(40));
        break;
      case kIntegerList: {
        std::vector<int32_t> v(static_cast<size_t>(pick(2, 12)));
        for (int32_t& x : v) x = value();
        m.integerList(selector, v);
        break;
      }
      case kStringList: {
        size_t length = static_cast<size_t>(pick(0, 12));
        std::vector<std::string> v(static_cast<size_t>(pick(2, 6)));
        for (std::string& e : v) {
          e = bytes(static_cast<int>(length));
          e.resize(length, ' ');
        }
        m.stringList(selector, ccsid(), length, v);
        break;
      }
      case kByteString:
        m.byteString(selector, bytes(40));
        break;
      case kIntegerFilter:
        m.integerFilter(selector, op(), value());
        break;
      case kStringFilter:
        m.stringFilter(selector, op(), ccsid(), bytes(30));
        break;
      case kByteStringFilter:
        m.byteStringFilter(selector, op(), bytes(30));
        break;
      case kInteger64:
        m.integer64(selector, value64());
        break;
      case kInteger64List: {
        std::vector<int64_t> v(static_cast<size_t>(pick(2, 8)));
        for (int64_t& x : v) x = value64();
        m.integer64List(selector, v);
        break;
      }
      default: {
        m.beginGroup(selector);
        int count = pick(0, std::max(1, maxParms / 2));
        std::vector<int32_t> inner = distinctSelectors(count);
        for (int32_t s : inner) structure(m, pick(0, depth > 1 ? 10 : 9), s, maxParms, depth - 1);
        m.endGroup();
      }
    }
  }

  std::mt19937 rng_;
};

}  // namespace zai::test

#endif  // ZAI_TESTS_SUPPORT_PCF_RANDOM_H
