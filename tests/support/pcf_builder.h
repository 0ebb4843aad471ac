// Builds PCF messages byte by byte for the tests of the reader: a header, then structures appended
// in order, groups opened and closed around their contents. Parameter counts are kept as the
// structures are added, and the start of every structure is remembered, so that any field can be
// overwritten afterwards to damage the message.
#ifndef ZAI_TESTS_SUPPORT_PCF_BUILDER_H
#define ZAI_TESTS_SUPPORT_PCF_BUILDER_H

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
  static constexpr size_t kVersionField = 8;
  static constexpr size_t kCountField = 32;
  static constexpr size_t kTypeField = 0;
  static constexpr size_t kLengthField = 4;
  static constexpr size_t kSelectorField = 8;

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
  void set32(size_t offset, int32_t v) { std::memcpy(bytes_.data() + offset, &v, 4); }
  int32_t get32(size_t offset) const {
    int32_t v = 0;
    std::memcpy(&v, bytes_.data() + offset, 4);
    return v;
  }
  // Sets a field of the i-th structure.
  void setField(size_t i, size_t field, int32_t v) { set32(start(i) + field, v); }
  void resize(size_t n) { bytes_.resize(n); }

  const std::vector<unsigned char>& bytes() const { return bytes_; }
  const unsigned char* data() const { return bytes_.data(); }
  int32_t size() const { return static_cast<int32_t>(bytes_.size()); }

  static size_t up4(size_t n) { return static_cast<size_t>(zai::up4(static_cast<int64_t>(n))); }

 private:
  void put(int32_t v) {
    unsigned char b[4];
    std::memcpy(b, &v, 4);
    bytes_.insert(bytes_.end(), b, b + 4);
  }
  void put64(int64_t v) {
    unsigned char b[8];
    std::memcpy(b, &v, 8);
    bytes_.insert(bytes_.end(), b, b + 8);
  }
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

}  // namespace zai::test

#endif  // ZAI_TESTS_SUPPORT_PCF_BUILDER_H
