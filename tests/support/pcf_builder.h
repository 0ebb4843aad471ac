// Builds PCF messages byte by byte for tests: the messages the writer's tests expect, the
// messages the reader's tests read, round trips and fuzz seeds. A header, then structures
// appended in order, groups opened and closed around their contents; pad bytes and short
// string-list elements are filled with zero bytes. Structure lengths are written out here, not
// taken from the writer. Parameter counts are kept as the structures are added, and the start of
// every structure is remembered, so that any field can be overwritten afterwards to damage the
// message.
#ifndef ZAI_TESTS_SUPPORT_PCF_BUILDER_H
#define ZAI_TESTS_SUPPORT_PCF_BUILDER_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "pcf/format.h"

namespace zai::test {

struct PcfHeader {
  int32_t type = 8;
  int32_t version = 3;
  int32_t command = 0;
  int32_t msgSeqNumber = 1;
  int32_t control = 1;
  int32_t compCode = 0;
  int32_t reason = 0;
};

class PcfBuilder {
 public:
  // Field offsets inside the header and inside every parameter structure.
  static constexpr size_t kVersionField = PcfHeaderLayout::kVersion;
  static constexpr size_t kCountField = PcfHeaderLayout::kParameterCount;
  static constexpr size_t kTypeField = PcfCommonLayout::kType;
  static constexpr size_t kLengthField = PcfCommonLayout::kLength;
  static constexpr size_t kSelectorField = PcfCommonLayout::kSelector;

  explicit PcfBuilder(const PcfHeader& h = {}) {
    for (int32_t v : {h.type, kPcfHeaderLength, h.version, h.command, h.msgSeqNumber, h.control,
                      h.compCode, h.reason, 0}) {
      put(v);
    }
    open_.push_back(kCountField);
  }

  PcfBuilder& integer(int32_t selector, int32_t value) {
    begin(PCF_INTEGER, 16, selector);
    put(value);
    return *this;
  }
  PcfBuilder& string(int32_t selector, int32_t ccsid, std::string_view s) {
    begin(PCF_STRING, 20 + up4(s.size()), selector);
    put(ccsid);
    put(static_cast<int32_t>(s.size()));
    return bytesPadded(s);
  }
  PcfBuilder& integerList(int32_t selector, const std::vector<int32_t>& values) {
    begin(PCF_INTEGER_LIST, 16 + 4 * values.size(), selector);
    put(static_cast<int32_t>(values.size()));
    for (int32_t v : values) put(v);
    return *this;
  }
  // Every element is written as exactly m bytes (cut, or followed by zero bytes).
  PcfBuilder& stringList(int32_t selector, int32_t ccsid, size_t m,
                         const std::vector<std::string>& elements) {
    begin(PCF_STRING_LIST, up4(24 + elements.size() * m), selector);
    put(ccsid);
    put(static_cast<int32_t>(elements.size()));
    put(static_cast<int32_t>(m));
    std::string data;
    for (const std::string& e : elements) {
      std::string cell = e.substr(0, m);
      cell.resize(m, '\0');
      data += cell;
    }
    return bytesPadded(data);
  }
  // The element length is the longest element's, as the writer chooses it.
  PcfBuilder& stringList(int32_t selector, int32_t ccsid, const std::vector<std::string>& elements) {
    size_t m = 0;
    for (const std::string& e : elements) m = std::max(m, e.size());
    return stringList(selector, ccsid, m, elements);
  }
  PcfBuilder& byteString(int32_t selector, std::string_view b) {
    begin(PCF_BYTE_STRING, 16 + up4(b.size()), selector);
    put(static_cast<int32_t>(b.size()));
    return bytesPadded(b);
  }
  PcfBuilder& integerFilter(int32_t selector, int32_t op, int32_t value) {
    begin(PCF_INTEGER_FILTER, 20, selector);
    put(op);
    put(value);
    return *this;
  }
  PcfBuilder& stringFilter(int32_t selector, int32_t op, int32_t ccsid, std::string_view s) {
    begin(PCF_STRING_FILTER, 24 + up4(s.size()), selector);
    put(op);
    put(ccsid);
    put(static_cast<int32_t>(s.size()));
    return bytesPadded(s);
  }
  PcfBuilder& byteStringFilter(int32_t selector, int32_t op, std::string_view b) {
    begin(PCF_BYTE_STRING_FILTER, 20 + up4(b.size()), selector);
    put(op);
    put(static_cast<int32_t>(b.size()));
    return bytesPadded(b);
  }
  PcfBuilder& integer64(int32_t selector, int64_t value) {
    begin(PCF_INTEGER64, 24, selector);
    put(0);
    put64(value);
    return *this;
  }
  PcfBuilder& integer64List(int32_t selector, const std::vector<int64_t>& values) {
    begin(PCF_INTEGER64_LIST, 16 + 8 * values.size(), selector);
    put(static_cast<int32_t>(values.size()));
    for (int64_t v : values) put64(v);
    return *this;
  }
  // Opens a group: the structures added until endGroup() are its parameters.
  PcfBuilder& beginGroup(int32_t selector) {
    begin(PCF_GROUP, 16, selector);
    put(0);
    open_.push_back(bytes_.size() - 4);
    return *this;
  }
  PcfBuilder& endGroup() {
    open_.pop_back();
    return *this;
  }
  // Any bytes, counted as one parameter of the innermost open level.
  PcfBuilder& raw(std::string_view b) {
    starts_.push_back(bytes_.size());
    countOne();
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  // Bytes that are no parameter (after the last one).
  PcfBuilder& trailing(std::string_view b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }

  // The start of the i-th structure added (groups included, in the order added).
  size_t start(size_t i) const { return starts_.at(i); }
  size_t structures() const { return starts_.size(); }
  void set32(size_t offset, int32_t v) { store32(bytes_.data() + offset, v); }
  int32_t get32(size_t offset) const { return load32(bytes_.data() + offset); }
  // Sets a field of the i-th structure.
  void setField(size_t i, size_t field, int32_t v) { set32(start(i) + field, v); }
  // Cuts the message to its first n bytes (all of it when n is larger).
  void truncate(size_t n) {
    bytes_.erase(bytes_.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes_.size())),
                 bytes_.end());
  }

  const std::vector<unsigned char>& bytes() const { return bytes_; }
  const unsigned char* data() const { return bytes_.data(); }
  int32_t size() const { return static_cast<int32_t>(bytes_.size()); }

  static size_t up4(size_t n) { return static_cast<size_t>(zai::up4(static_cast<int64_t>(n))); }

 private:
  // Grows the message by n bytes and returns where they start.
  unsigned char* grow(size_t n) {
    bytes_.resize(bytes_.size() + n);
    return bytes_.data() + bytes_.size() - n;
  }
  void put(int32_t v) { store32(grow(4), v); }
  void put64(int64_t v) { store64(grow(8), v); }
  void countOne() { set32(open_.back(), get32(open_.back()) + 1); }
  void begin(int32_t type, size_t length, int32_t selector) {
    starts_.push_back(bytes_.size());
    countOne();
    put(type);
    put(static_cast<int32_t>(length));
    put(selector);
  }
  PcfBuilder& bytesPadded(std::string_view s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    bytes_.resize(up4(bytes_.size()), 0);
    return *this;
  }

  std::vector<unsigned char> bytes_;
  std::vector<size_t> open_;  // offsets of the parameter counts of the open levels
  std::vector<size_t> starts_;
};

// A message of every structure type, lists, and groups three deep with items beside each level.
inline PcfBuilder everyStructure() {
  PcfBuilder m;
  m.integer(1, 1).string(2, 850, "two").integerList(3, {1, 2, 3});
  m.stringList(4, 37, 4, {"four", "4"}).byteString(5, "five");
  m.beginGroup(6).integer(1, 61).string(2, 1208, "six-two");
  m.beginGroup(3).byteStringFilter(1, 5, "inner").integer64List(2, {1, 2});
  m.beginGroup(4).stringFilter(1, 2, 850, "deepest").integerFilter(2, 4, 9).endGroup();
  m.string(5, 850, "after the deepest").endGroup();
  m.integer64(7, 1LL << 33).endGroup();
  m.integerFilter(8, 1, 8).stringFilter(9, 3, 500, "nine").byteStringFilter(10, 6, "ten");
  m.integer64(11, -11).integer64List(12, {12, -12});
  return m;
}

}  // namespace zai::test

#endif  // ZAI_TESTS_SUPPORT_PCF_BUILDER_H
