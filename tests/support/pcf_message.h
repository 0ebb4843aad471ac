// Builds PCF messages byte by byte for tests: the header and each parameter structure appended
// in order, pad bytes and short string-list elements filled with zero bytes. Lengths are those
// of the format (pcf/format.h); nothing here comes from the writer.
#ifndef ZAI_TESTS_SUPPORT_PCF_MESSAGE_H
#define ZAI_TESTS_SUPPORT_PCF_MESSAGE_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace zai::test {

// Accumulates one message in a growing byte vector; the structure methods return the builder, so a
// message is written as one chain of calls. Order is the caller's: header() goes first, and a
// group's contents follow its group() call. Parameter counts are written as given and not compared
// with what is appended, so a test can also state a wrong count. A structure method typically
// writes its first three fields through common(), then its own fields through put32(), put64() and
// data().
class PcfMessage {
 public:
  struct Header {
    int32_t type = 8;
    int32_t version = 1;
    int32_t command = 0;
    int32_t msgSeqNumber = 1;
    int32_t control = 1;
    int32_t compCode = 0;
    int32_t reason = 0;
    int32_t parameterCount = 0;
  };

  PcfMessage& header(const Header& h) {
    // The 36 is the header's own length: nine fields of 4 bytes.
    for (int32_t v : {h.type, 36, h.version, h.command, h.msgSeqNumber, h.control, h.compCode,
                      h.reason, h.parameterCount}) {
      put32(v);
    }
    return *this;
  }
  PcfMessage& integer(int32_t selector, int32_t value) {
    common(3, 16, selector);
    put32(value);
    return *this;
  }
  PcfMessage& string(int32_t selector, int32_t ccsid, const std::string& s) {
    // The structure length includes the padding, while the string length written below does not:
    // for "hello" they are 20 + 8 = 28 and 5, with three zero bytes at the end.
    common(4, 20 + up4(s.size()), selector);
    put32(ccsid);
    put32(static_cast<int32_t>(s.size()));
    data(s, up4(s.size()));
    return *this;
  }
  PcfMessage& integerList(int32_t selector, std::initializer_list<int32_t> values) {
    // The explicit vector selects the other overload; passing the list on as it is would call this
    // one again.
    return integerList(selector, std::vector<int32_t>(values));
  }
  PcfMessage& integerList(int32_t selector, const std::vector<int32_t>& values) {
    common(5, 16 + 4 * values.size(), selector);
    put32(static_cast<int32_t>(values.size()));
    for (int32_t v : values) put32(v);
    return *this;
  }
  // Element length m is the longest element's unless given.
  PcfMessage& stringList(int32_t selector, int32_t ccsid, const std::vector<std::string>& values,
                         int32_t m = -1) {
    // Only a negative m asks for the computed length; 0 is kept and writes elements of no bytes.
    if (m < 0) {
      m = 0;
      for (const std::string& v : values) m = std::max(m, static_cast<int32_t>(v.size()));
    }
    const size_t body = static_cast<size_t>(m) * values.size();
    common(6, up4(24 + body), selector);
    put32(ccsid);
    put32(static_cast<int32_t>(values.size()));
    put32(m);
    // Elements stand side by side, without padding of their own to a multiple of 4; one longer
    // than m is cut.
    for (const std::string& v : values) data(v, static_cast<size_t>(m));
    // Pads the list as a whole: "abc" and "de" with m = 3 give a body of 6, so 30 bytes are used
    // and 2 zero bytes bring the structure to 32.
    bytes_.resize(bytes_.size() + up4(24 + body) - (24 + body), 0);
    return *this;
  }
  PcfMessage& byteString(int32_t selector, const std::string& s) {
    common(9, 16 + up4(s.size()), selector);
    put32(static_cast<int32_t>(s.size()));
    data(s, up4(s.size()));
    return *this;
  }
  PcfMessage& integerFilter(int32_t selector, int32_t op, int32_t value) {
    common(13, 20, selector);
    put32(op);
    put32(value);
    return *this;
  }
  PcfMessage& stringFilter(int32_t selector, int32_t op, int32_t ccsid, const std::string& s) {
    common(14, 24 + up4(s.size()), selector);
    put32(op);
    put32(ccsid);
    put32(static_cast<int32_t>(s.size()));
    data(s, up4(s.size()));
    return *this;
  }
  PcfMessage& byteStringFilter(int32_t selector, int32_t op, const std::string& s) {
    common(15, 20 + up4(s.size()), selector);
    put32(op);
    put32(static_cast<int32_t>(s.size()));
    data(s, up4(s.size()));
    return *this;
  }
  PcfMessage& group(int32_t selector, int32_t parameterCount) {
    // The length covers the group structure alone, not the structures inside it.
    common(20, 16, selector);
    put32(parameterCount);
    return *this;
  }
  PcfMessage& integer64(int32_t selector, int64_t value) {
    common(23, 24, selector);
    // Fills offset 12, so that the value starts at offset 16 and the structure has 24 bytes.
    put32(0);
    put64(value);
    return *this;
  }
  PcfMessage& integer64List(int32_t selector, std::initializer_list<int64_t> values) {
    common(25, 16 + 8 * values.size(), selector);
    put32(static_cast<int32_t>(values.size()));
    for (int64_t v : values) put64(v);
    return *this;
  }
  // Appends another message's bytes (a built group content, say).
  PcfMessage& append(const PcfMessage& other) {
    // Copies everything, including a header if the other message has one, and leaves the counts
    // already written here unchanged.
    bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
    return *this;
  }

  const std::vector<unsigned char>& bytes() const { return bytes_; }
  int32_t size() const { return static_cast<int32_t>(bytes_.size()); }

 private:
  // Rounds up to a multiple of 4: 5 gives 8, while 0 and 8 stay.
  static size_t up4(size_t n) { return (n + 3) & ~size_t{3}; }
  void put32(int32_t v) {
    unsigned char b[4];
    // Copies the value as it lies in memory, so numbers are in the byte order of the machine
    // running the test.
    std::memcpy(b, &v, 4);
    bytes_.insert(bytes_.end(), b, b + 4);
  }
  void put64(int64_t v) {
    unsigned char b[8];
    std::memcpy(b, &v, 8);
    bytes_.insert(bytes_.end(), b, b + 8);
  }
  void common(int32_t type, size_t length, int32_t selector) {
    put32(type);
    put32(static_cast<int32_t>(length));
    put32(selector);
  }
  // s, then zero bytes up to width.
  void data(const std::string& s, size_t width) {
    const size_t n = std::min(s.size(), width);
    bytes_.insert(bytes_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    // The size already includes the n bytes just inserted, so the total growth is exactly width.
    bytes_.resize(bytes_.size() + width - n, 0);
  }

  std::vector<unsigned char> bytes_;
};

}  // namespace zai::test

#endif  // ZAI_TESTS_SUPPORT_PCF_MESSAGE_H
