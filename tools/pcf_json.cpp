// The layout is that of zai_pcf.h; fields are read in order through a bounded view.
#include "pcf_json.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "names.h"
#include "zai_pcf.h"

namespace zaitool {
namespace {

using nlohmann::json;

// A message's length is a 32-bit count: the encoder stops before it would grow past it.
constexpr size_t kMaxMessageLength = ZAI_PCF_MAX_MESSAGE_LENGTH;
// 2147483647 is 2^31 - 1, the largest value that a signed 32-bit length can hold.
constexpr const char* kTooLong = "makes the message longer than 2147483647 bytes";

// Ties a structure type code to its word in the JSON form.
struct TypeName {
  int32_t code;
  const char* name;
};
// Serves both directions: typeName for reading, Encoder::parameter for writing. A new type needs a
// row here and a case in both body functions. No row may have code 0, which the encoder uses for
// "not found".
constexpr TypeName kTypes[] = {
    {PCF_INTEGER, "integer"},
    {PCF_STRING, "string"},
    {PCF_INTEGER_LIST, "integer-list"},
    {PCF_STRING_LIST, "string-list"},
    {PCF_BYTE_STRING, "byte-string"},
    {PCF_INTEGER_FILTER, "integer-filter"},
    {PCF_STRING_FILTER, "string-filter"},
    {PCF_BYTE_STRING_FILTER, "byte-string-filter"},
    {PCF_GROUP, "group"},
    {PCF_INTEGER64, "integer64"},
    {PCF_INTEGER64_LIST, "integer64-list"},
};

// nullptr makes the decoder refuse the structure.
const char* typeName(int32_t code) {
  for (const TypeName& t : kTypes) {
    if (t.code == code) return t.name;
  }
  return nullptr;
}

// The header fields of the JSON form, with the values a message gets when the JSON leaves
// them out.
struct HeaderField {
  // Member name in the JSON "header" object.
  const char* key;
  // Byte offset of the field from the start of the message.
  int32_t offset;
  // Value written when the JSON has no such member.
  int32_t absent;
};
// The header's own length and the parameter count are not listed: the decoder checks them and the
// encoder works them out, so the JSON does not carry them.
constexpr HeaderField kHeaderFields[] = {
    {"type", ZAI_PCF_HEADER_TYPE, PCF_COMMAND},
    {"version", ZAI_PCF_HEADER_VERSION, ZAI_PCF_VERSION_1},
    {"command", ZAI_PCF_HEADER_COMMAND, 0},
    {"msgSeqNumber", ZAI_PCF_HEADER_MSG_SEQ_NUMBER, 1},
    {"control", ZAI_PCF_HEADER_CONTROL, 1},
    {"compCode", ZAI_PCF_HEADER_COMP_CODE, 0},
    {"reason", ZAI_PCF_HEADER_REASON, 0},
};

// Takes 64 bits so that a fixed part plus a 32-bit data length cannot overflow before rounding: 25
// becomes 28.
int32_t up4(int64_t n) { return static_cast<int32_t>(ZAI_PCF_UP4(n)); }

// Reads fields from a bounded view; every take checks that the bytes are there.
class Reader {
 public:
  // Holds a view and not a copy: the message must outlive the reader and whatever views it hands
  // out.
  Reader(std::string_view bytes) : bytes_(bytes) {}
  size_t offset() const { return offset_; }
  // Relies on offset_ not passing the end; otherwise the unsigned subtraction would wrap to a huge
  // number.
  size_t left() const { return bytes_.size() - offset_; }
  bool take32(int32_t* v) { return takeRaw(v, 4); }
  bool take64(int64_t* v) { return takeRaw(v, 8); }
  bool takeBytes(size_t n, std::string_view* out) {
    // Compared with what is left, not as offset_ + n, which could overflow for a large n.
    if (n > left()) return false;
    *out = bytes_.substr(offset_, n);
    offset_ += n;
    return true;
  }
  // Does not check its argument. The one caller passes the end of a structure whose length was
  // already found to fit the message.
  void seek(size_t offset) { offset_ = offset; }

 private:
  // memcpy copies the bytes in the machine's own order and works at an unaligned address. On
  // failure neither the value nor the offset changes.
  bool takeRaw(void* v, size_t n) {
    if (n > left()) return false;
    std::memcpy(v, bytes_.data() + offset_, n);
    offset_ += n;
    return true;
  }
  std::string_view bytes_;
  size_t offset_ = 0;
};

// Walks one message from front to back and builds the JSON form. The first failure unwinds through
// false returns, and the text stays in error_.
class Decoder {
 public:
  explicit Decoder(std::string_view bytes) : in_(bytes) {}

  // Checks the fixed header, copies its fields and then reads as many top-level parameters as it
  // counts.
  bool message(json* out) {
    std::string_view bytes;
    if (!in_.takeBytes(ZAI_PCF_HEADER_SIZE, &bytes)) {
      return fail("message shorter than its 36-byte header");
    }
    const auto* h = reinterpret_cast<const unsigned char*>(bytes.data());
    const int32_t length = zaiPcfLoad32(h + ZAI_PCF_HEADER_LENGTH);
    const int32_t count = zaiPcfLoad32(h + ZAI_PCF_HEADER_PARAMETER_COUNT);
    if (length != ZAI_PCF_HEADER_SIZE) {
      return fail("header length " + std::to_string(length) + ", not 36");
    }
    if (count < 0) return fail("negative parameter count");
    json header;
    for (const HeaderField& f : kHeaderFields) header[f.key] = zaiPcfLoad32(h + f.offset);
    addHeaderNames(&header);
    (*out)["header"] = std::move(header);
    // Made an array at once, so a message without parameters gives [] and not null.
    json parameters = json::array();
    if (!list(count, &parameters, 0)) return false;
    (*out)["parameters"] = std::move(parameters);
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  // Returns false so that a caller can write "return fail(...)". The offset is that of the
  // parameter being read, not of the exact byte; it is 0 for errors in the header.
  bool fail(const std::string& what) {
    error_ = "offset " + std::to_string(at_) + ": " + what;
    return false;
  }

  // Nothing is reserved from count: each parameter takes at least three 32-bit fields, so a count
  // far beyond the message ends with "parameter cut short" once the bytes run out. Top-level
  // parameters are depth 0.
  bool list(int32_t count, json* out, int depth) {
    if (depth > kMaxGroupDepth)
      return fail("groups nested more than " + std::to_string(kMaxGroupDepth) + " deep");
    for (int32_t i = 0; i < count; i++) {
      json p;
      if (!parameter(&p, depth)) return false;
      out->push_back(std::move(p));
    }
    return true;
  }

  // Reads the three fields common to the structures, checks the length, lets body read the rest
  // and then moves to the structure's end.
  bool parameter(json* p, int depth) {
    at_ = in_.offset();
    int32_t type = 0, length = 0, selector = 0;
    if (!in_.take32(&type) || !in_.take32(&length) || !in_.take32(&selector)) {
      return fail("parameter cut short");
    }
    const char* name = typeName(type);
    if (name == nullptr) return fail("unknown structure type " + std::to_string(type));
    // The lower bound comes first, so the subtraction cannot wrap. The common fields are already
    // taken: a length of 28 asks for 16 more bytes in the message.
    if (length < ZAI_PCF_COMMON_SIZE || length % 4 != 0 ||
        static_cast<size_t>(length) - ZAI_PCF_COMMON_SIZE > in_.left()) {
      return fail("structure length " + std::to_string(length) + " does not fit the message");
    }
    (*p)["type"] = name;
    (*p)["selector"] = selector;
    if (const char* known = selectorName(selector)) (*p)["name"] = known;
    size_t end = at_ + static_cast<size_t>(length);
    int64_t needed = 0;
    if (!body(type, length, p, &needed, depth)) return false;
    // A group's parameters lie behind it, outside its length, and body has read them by now; going
    // back to end would read them twice.
    if (type != PCF_GROUP) {
      // A length other than the natural one is kept so that encoding gives the same size again. A
      // 5-byte string needs 20 + 5 = 25 bytes, rounded to 28; if its structure says 32, the JSON
      // gets "length": 32.
      if (length != up4(needed)) (*p)["length"] = length;
      in_.seek(end);
    }
    return true;
  }

  // Names the field in the error, so that a message cut short tells what was missing.
  bool field(int32_t* v, const char* what) {
    if (in_.take32(v)) return true;
    return fail(std::string("no room for the ") + what);
  }

  // end is the structure's length, counted from at_, not an offset in the message. With a length
  // of 28 and 20 bytes used, n may be at most 8. The sum is done in 64 bits because n can be near
  // the 32-bit limit.
  bool data(int32_t n, int64_t end, std::string_view* out) {
    if (n < 0) return fail("negative length");
    if (static_cast<int64_t>(in_.offset() - at_) + n > end)
      return fail("data longer than its structure");
    return in_.takeBytes(static_cast<size_t>(n), out) || fail("data cut short");
  }

  // Reads the fields after the selector in message order; the || chains below depend on that
  // order. *needed becomes the size without padding, which parameter compares with the length. A
  // group leaves it alone.
  bool body(int32_t type, int32_t length, json* p, int64_t* needed, int depth) {
    int32_t a = 0, b = 0, c = 0;
    int64_t v64 = 0;
    std::string_view bytes;
    switch (type) {
      case PCF_INTEGER:
        if (!field(&a, "value")) return false;
        (*p)["value"] = a;
        *needed = ZAI_PCF_INTEGER_FIXED;
        return true;
      case PCF_INTEGER64:
        // The reserved field is read just to step over it; the encoder writes 0 there.
        if (!field(&a, "reserved field") || !in_.take64(&v64)) return fail("no room for the value");
        (*p)["value"] = v64;
        *needed = ZAI_PCF_INTEGER64_FIXED;
        return true;
      case PCF_INTEGER_FILTER:
        if (!field(&a, "operator") || !field(&b, "value")) return false;
        (*p)["operator"] = a;
        (*p)["value"] = b;
        *needed = ZAI_PCF_INTEGER_FILTER_FIXED;
        return true;
      case PCF_STRING:
        if (!field(&a, "ccsid") || !field(&b, "length") || !data(b, length, &bytes)) return false;
        (*p)["ccsid"] = a;
        (*p)["value"] = textToJson(bytes);
        *needed = ZAI_PCF_STRING_FIXED + static_cast<int64_t>(b);
        return true;
      case PCF_BYTE_STRING:
        if (!field(&b, "length") || !data(b, length, &bytes)) return false;
        (*p)["hex"] = toHex(bytes);
        *needed = ZAI_PCF_BYTE_STRING_FIXED + static_cast<int64_t>(b);
        return true;
      case PCF_STRING_FILTER:
        if (!field(&a, "operator") || !field(&c, "ccsid") || !field(&b, "length") ||
            !data(b, length, &bytes)) {
          return false;
        }
        (*p)["operator"] = a;
        (*p)["ccsid"] = c;
        (*p)["value"] = textToJson(bytes);
        *needed = ZAI_PCF_STRING_FILTER_FIXED + static_cast<int64_t>(b);
        return true;
      case PCF_BYTE_STRING_FILTER:
        if (!field(&a, "operator") || !field(&b, "length") || !data(b, length, &bytes))
          return false;
        (*p)["operator"] = a;
        (*p)["hex"] = toHex(bytes);
        *needed = ZAI_PCF_BYTE_STRING_FILTER_FIXED + static_cast<int64_t>(b);
        return true;
      case PCF_INTEGER_LIST:
      case PCF_INTEGER64_LIST: {
        if (!field(&a, "count")) return false;
        const bool narrow = type == PCF_INTEGER_LIST;
        const int64_t width =
            narrow ? ZAI_PCF_INTEGER_LIST_ELEMENT : ZAI_PCF_INTEGER64_LIST_ELEMENT;
        const int64_t fixed = narrow ? ZAI_PCF_INTEGER_LIST_FIXED : ZAI_PCF_INTEGER64_LIST_FIXED;
        // Done in 64 bits, since a count near the 32-bit limit times 8 would overflow 32. Three
        // 32-bit values need 12 bytes beyond the fixed part.
        if (a < 0 || fixed + width * a > length)
          return fail("list count does not fit its structure");
        json values = json::array();
        for (int32_t i = 0; i < a; i++) {
          if (type == PCF_INTEGER_LIST) {
            // The results of the takes are not tested because the check above has shown that the
            // elements lie within the structure, and the structure within the message.
            in_.take32(&b);
            values.push_back(b);
          } else {
            in_.take64(&v64);
            values.push_back(v64);
          }
        }
        (*p)["values"] = std::move(values);
        *needed = fixed + width * a;
        return true;
      }
      case PCF_STRING_LIST: {
        if (!field(&a, "ccsid") || !field(&b, "count") || !field(&c, "element length"))
          return false;
        // Both factors are known to be non-negative here, and the product of two 32-bit numbers
        // fits in 64 bits.
        if (b < 0 || c < 0 || ZAI_PCF_STRING_LIST_FIXED + static_cast<int64_t>(b) * c > length) {
          return fail("list elements do not fit their structure");
        }
        (*p)["ccsid"] = a;
        (*p)["elementLength"] = c;
        if (c == 0 && b > 0) {
          // Elements of no bytes take no room in the message: a count stands for them, so that
          // the JSON stays within a measure of the message.
          (*p)["count"] = b;
        } else {
          json values = json::array();
          for (int32_t i = 0; i < b; i++) {
            in_.takeBytes(static_cast<size_t>(c), &bytes);
            // Zero bytes at the end are padding: "ab" in an element of 4 bytes comes out as "ab",
            // and "elementLength": 4 lets the encoder pad it again. An element of zeros alone
            // finds npos and becomes an empty string.
            size_t used = bytes.find_last_not_of('\0');
            values.push_back(
                textToJson(bytes.substr(0, used == std::string_view::npos ? 0 : used + 1)));
          }
          (*p)["values"] = std::move(values);
        }
        *needed = ZAI_PCF_STRING_LIST_FIXED + static_cast<int64_t>(b) * c;
        return true;
      }
      case PCF_GROUP: {
        if (length != ZAI_PCF_GROUP_FIXED)
          return fail("group of length " + std::to_string(length) + ", not 16");
        if (!field(&a, "count")) return false;
        if (a < 0) return fail("negative group count");
        json parameters = json::array();
        // Reads on from behind the group, where its parameters start. This moves at_, so a later
        // error names the nested parameter.
        if (!list(a, &parameters, depth + 1)) return false;
        (*p)["parameters"] = std::move(parameters);
        return true;
      }
    }
    // The types of kTypes have a case each and parameter refuses others, so this answers a row
    // added to the table without a case.
    return fail("unknown structure type");
  }

  Reader in_;
  // Start of the current parameter: error texts give it, and data measures the used part of the
  // structure from it.
  size_t at_ = 0;
  std::string error_;
};

// Appends the message to out_ piece by piece and goes back to fill in lengths and counts once they
// are known. Use one encoder per message: version_ only grows and is not reset.
class Encoder {
 public:
  // Checks the header values first, leaves room for the header, appends the parameters and then
  // fills the header in, because the count and the lowest version are known only at that point.
  bool message(const json& in, std::string* out) {
    if (!in.is_object()) return fail("", "not an object");
    const json* header = member(in, "header", "");
    if (header == nullptr) return false;
    if (!header->is_object()) return fail("header", "not an object");
    // Runs parallel to kHeaderFields: values[i] belongs to row i.
    int32_t values[std::size(kHeaderFields)];
    for (size_t i = 0; i < std::size(kHeaderFields); i++) {
      const HeaderField& f = kHeaderFields[i];
      values[i] = f.absent;
      // Required exactly when present, so a missing member keeps the default: a header without
      // "control" gets 1. A member that is present but not an integer still fails.
      if (!int32At(*header, f.key, "header", &values[i], header->contains(f.key))) return false;
    }
    // Zeros hold the header's place, so that offsets in out_ are offsets in the message from the
    // start.
    out_.assign(ZAI_PCF_HEADER_SIZE, '\0');
    const json* parameters = member(in, "parameters", "");
    int32_t count = 0;
    if (parameters == nullptr) return false;
    if (!list(*parameters, "parameters", &count, 0)) return false;
    // Taken after the parameters are appended, since growing the string can move its storage.
    auto* h = reinterpret_cast<unsigned char*>(out_.data());
    for (size_t i = 0; i < std::size(kHeaderFields); i++) {
      zaiPcfStore32(h + kHeaderFields[i].offset, values[i]);
    }
    // Without a version of its own, the message gets the lowest that its parameters need.
    if (!header->contains("version")) zaiPcfStore32(h + ZAI_PCF_HEADER_VERSION, version_);
    zaiPcfStore32(h + ZAI_PCF_HEADER_LENGTH, ZAI_PCF_HEADER_SIZE);
    zaiPcfStore32(h + ZAI_PCF_HEADER_PARAMETER_COUNT, count);
    *out = std::move(out_);
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  // The path leads to the faulty member, as in "parameters[2].value: not an integer"; an empty
  // path stands for the whole document and adds no prefix.
  bool fail(const std::string& path, const std::string& what) {
    error_ = (path.empty() ? "" : path + ": ") + what;
    return false;
  }

  // The pointer refers into the caller's JSON. nullptr means that the error is already recorded,
  // so callers just return false.
  const json* member(const json& object, const char* key, const std::string& path) {
    auto it = object.find(key);
    if (it == object.end()) {
      fail(path.empty() ? key : path, std::string("no \"") + key + "\"");
      return nullptr;
    }
    return &*it;
  }

  // An optional or required 32-bit member; *value keeps its default when optional and absent.
  bool int32At(const json& object, const char* key, const std::string& path, int32_t* value,
               bool required = true) {
    // A member that is null counts as present and fails as "not an integer".
    auto it = object.find(key);
    if (it == object.end()) return !required || fail(path, std::string("no \"") + key + "\"");
    return int32Of(*it, path + "." + key, value);
  }

  bool int32Of(const json& v, const std::string& path, int32_t* value) {
    if (!v.is_number_integer()) return fail(path, "not an integer");
    int64_t n = v.get<int64_t>();
    // The unsigned test is needed as well: 18446744073709551615 turned into int64_t is -1 and
    // would pass the range check below.
    if (v.is_number_unsigned() && v.get<uint64_t>() > std::numeric_limits<int32_t>::max()) {
      return fail(path, "out of the 32-bit range");
    }
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) {
      return fail(path, "out of the 32-bit range");
    }
    *value = static_cast<int32_t>(n);
    return true;
  }

  // A JSON integer, or a decimal one in a string (for readers that hold numbers as doubles).
  bool int64Of(const json& v, const std::string& path, int64_t* value) {
    if (v.is_string()) {
      const std::string& text = v.get_ref<const std::string&>();
      const char* end = text.data() + text.size();
      // from_chars takes a leading '-' but no '+' and no blanks. It stops at the first character
      // that does not fit, so stop == end is what refuses "12x".
      auto [stop, ec] = std::from_chars(text.data(), end, *value, 10);
      if (ec == std::errc::result_out_of_range) return fail(path, "out of the 64-bit range");
      return (ec == std::errc() && stop == end && !text.empty()) ||
             fail(path, "not a decimal integer");
    }
    if (!v.is_number_integer()) return fail(path, "not an integer");
    // Above the signed maximum the conversion below would give a negative number.
    if (v.is_number_unsigned() && v.get<uint64_t>() > std::numeric_limits<int64_t>::max()) {
      return fail(path, "out of the 64-bit range");
    }
    *value = v.get<int64_t>();
    return true;
  }

  bool textAt(const json& object, const char* key, const std::string& path, std::string* bytes) {
    const json* v = member(object, key, path);
    if (v == nullptr) return false;
    return textFromJson(*v, bytes) || fail(path + "." + key, "not a string or {\"hex\": ...}");
  }

  bool hexAt(const json& object, const std::string& path, std::string* bytes) {
    const json* v = member(object, "hex", path);
    if (v == nullptr) return false;
    return (v->is_string() && fromHex(v->get<std::string>(), bytes)) ||
           fail(path + ".hex", "not hex digits, two per byte");
  }

  // Valid until the next append, which may move the storage; callers keep offsets and ask again.
  unsigned char* bytesAt(size_t offset) {
    return reinterpret_cast<unsigned char*>(out_.data()) + offset;
  }
  // Copies the machine's own byte order, as Reader::takeRaw does on the way back.
  void put32(int32_t v) { out_.append(reinterpret_cast<const char*>(&v), 4); }
  void put64(int64_t v) { out_.append(reinterpret_cast<const char*>(&v), 8); }
  // width must be at least the size of bytes, or the subtraction wraps. The string-list case makes
  // sure of it by its check of "elementLength".
  void putData(const std::string& bytes, size_t width) {
    out_ += bytes;
    out_.append(width - bytes.size(), '\0');
  }

  // The counterpart of Decoder::list, with the same depth limit, so that what one side writes the
  // other does not refuse for its nesting.
  bool list(const json& parameters, const std::string& path, int32_t* count, int depth) {
    if (!parameters.is_array()) return fail(path, "not an array");
    if (depth > kMaxGroupDepth) return fail(path, "groups nested too deep");
    if (parameters.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
      return fail(path, "too many parameters");
    }
    *count = static_cast<int32_t>(parameters.size());
    for (size_t i = 0; i < parameters.size(); i++) {
      if (!parameter(parameters[i], path + "[" + std::to_string(i) + "]", depth)) return false;
      // Tested after each parameter, so that growth stops at the one that crosses the limit and
      // the error can name it.
      if (out_.size() > kMaxMessageLength) {
        return fail(path + "[" + std::to_string(i) + "]", kTooLong);
      }
    }
    return true;
  }

  // Writes type, a length of 0 to be filled in, and selector, lets body append the rest and then
  // pads the structure and stores its real length.
  bool parameter(const json& p, const std::string& path, int depth) {
    if (!p.is_object()) return fail(path, "not an object");
    const json* typeValue = member(p, "type", path);
    if (typeValue == nullptr) return false;
    int32_t code = 0;
    for (const TypeName& t : kTypes) {
      if (typeValue->is_string() && typeValue->get<std::string>() == t.name) code = t.code;
    }
    if (code == 0) return fail(path + ".type", "unknown parameter type");
    // A byte string needs version 2 at least, and max keeps a 3 set earlier. A string and a byte
    // string give 2; with a group added the message gets 3.
    if (code == PCF_BYTE_STRING) version_ = std::max(version_, 2);
    if (code == PCF_GROUP || code == PCF_INTEGER64 || code == PCF_INTEGER64_LIST ||
        code == PCF_INTEGER_FILTER || code == PCF_STRING_FILTER || code == PCF_BYTE_STRING_FILTER) {
      version_ = 3;
    }
    static const char* const kKnown[] = {"type",     "selector",      "name",   "value",
                                         "values",   "count",         "hex",    "ccsid",
                                         "operator", "elementLength", "length", "parameters"};
    // A misspelt member such as "vaule" is reported instead of being ignored. "name" is accepted
    // because the decoder writes it, but it is not used: the selector decides.
    for (auto it = p.begin(); it != p.end(); ++it) {
      bool known = false;
      for (const char* k : kKnown) known = known || it.key() == k;
      if (!known) return fail(path, "unknown member \"" + it.key() + "\"");
    }
    int32_t selector = 0;
    if (!int32At(p, "selector", path, &selector)) return false;
    // Kept as an offset, since the appends that follow can move the storage.
    size_t start = out_.size();
    put32(code);
    put32(0);
    put32(selector);
    if (!body(code, p, path, depth)) return false;
    if (code == PCF_GROUP) {
      // The group's parameters follow it, outside its length.
      zaiPcfStore32(bytesAt(start + ZAI_PCF_LENGTH), ZAI_PCF_GROUP_FIXED);
      return true;
    }
    // The structure's length: its fields rounded up to 4, or the "length" it was read with.
    size_t natural = static_cast<size_t>(up4(static_cast<int64_t>(out_.size() - start)));
    int32_t length = static_cast<int32_t>(natural);
    if (p.contains("length")) {
      if (!int32At(p, "length", path, &length)) return false;
      // With a natural size of 28, a length of 28 or 32 is accepted; 24 would cut data off and 30
      // would break the alignment.
      if (length < static_cast<int32_t>(natural) || length % 4 != 0) {
        return fail(path + ".length",
                    "below " + std::to_string(natural) + " or not a multiple of 4");
      }
      // Tested before the resize below, so that a large "length" in a small document does not
      // first allocate that much.
      if (start + static_cast<size_t>(length) > kMaxMessageLength) {
        return fail(path + ".length", kTooLong);
      }
    }
    if (out_.size() - start > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
      return fail(path, "structure too long");
    }
    // Fills the padding with zero bytes up to the length.
    out_.resize(start + static_cast<size_t>(length), '\0');
    zaiPcfStore32(bytesAt(start + ZAI_PCF_LENGTH), length);
    return true;
  }

  // Appends the fields after the selector in the order in which Decoder::body reads them. Padding
  // is left to parameter, so the data length stored is that of the data alone.
  bool body(int32_t code, const json& p, const std::string& path, int depth) {
    int32_t a = 0, b = 0;
    int64_t v64 = 0;
    std::string bytes;
    switch (code) {
      case PCF_INTEGER:
        if (!int32At(p, "value", path, &a)) return false;
        put32(a);
        return true;
      case PCF_INTEGER64: {
        const json* v = member(p, "value", path);
        if (v == nullptr || !int64Of(*v, path + ".value", &v64)) return false;
        put32(0);
        put64(v64);
        return true;
      }
      case PCF_INTEGER_FILTER:
        if (!int32At(p, "operator", path, &a) || !int32At(p, "value", path, &b)) return false;
        put32(a);
        put32(b);
        return true;
      case PCF_STRING:
        // The ccsid may be left out and is then 0.
        if (!int32At(p, "ccsid", path, &a, false) || !textAt(p, "value", path, &bytes))
          return false;
        put32(a);
        put32(static_cast<int32_t>(bytes.size()));
        out_ += bytes;
        return true;
      case PCF_BYTE_STRING:
        if (!hexAt(p, path, &bytes)) return false;
        put32(static_cast<int32_t>(bytes.size()));
        out_ += bytes;
        return true;
      case PCF_STRING_FILTER:
        if (!int32At(p, "operator", path, &a) || !int32At(p, "ccsid", path, &b, false) ||
            !textAt(p, "value", path, &bytes)) {
          return false;
        }
        put32(a);
        put32(b);
        put32(static_cast<int32_t>(bytes.size()));
        out_ += bytes;
        return true;
      case PCF_BYTE_STRING_FILTER:
        if (!int32At(p, "operator", path, &a) || !hexAt(p, path, &bytes)) return false;
        put32(a);
        put32(static_cast<int32_t>(bytes.size()));
        out_ += bytes;
        return true;
      case PCF_INTEGER_LIST:
      case PCF_INTEGER64_LIST: {
        const json* values = member(p, "values", path);
        if (values == nullptr) return false;
        if (!values->is_array()) return fail(path + ".values", "not an array");
        // The count goes out before the elements are checked; a bad element makes the whole
        // encoding fail, so the partial output is not handed on.
        put32(static_cast<int32_t>(values->size()));
        for (size_t i = 0; i < values->size(); i++) {
          std::string at = path + ".values[" + std::to_string(i) + "]";
          if (code == PCF_INTEGER_LIST) {
            if (!int32Of((*values)[i], at, &a)) return false;
            put32(a);
          } else {
            if (!int64Of((*values)[i], at, &v64)) return false;
            put64(v64);
          }
        }
        return true;
      }
      case PCF_STRING_LIST: {
        // Either the values, or a count of empty elements.
        std::vector<std::string> elements;
        int32_t count = 0;
        // The decoder writes "count" for elements of no bytes; this form reads it back. Giving
        // both could contradict, so it is refused.
        if (p.contains("count")) {
          if (p.contains("values")) return fail(path, "\"count\" and \"values\": give one");
          if (!int32At(p, "count", path, &count)) return false;
          if (count < 0) return fail(path + ".count", "below 0");
        } else {
          const json* values = member(p, "values", path);
          if (values == nullptr) return false;
          if (!values->is_array()) return fail(path + ".values", "not an array");
          elements.resize(values->size());
          for (size_t i = 0; i < values->size(); i++) {
            if (!textFromJson((*values)[i], &elements[i])) {
              return fail(path + ".values[" + std::to_string(i) + "]",
                          "not a string or {\"hex\": ...}");
            }
          }
          count = static_cast<int32_t>(elements.size());
        }
        size_t longest = 0;
        for (const std::string& e : elements) longest = std::max(longest, e.size());
        // The longest element sets the width unless "elementLength" overrides it: "a" and "abc"
        // give 3, an "elementLength" of 8 pads both to 8, and 2 is refused.
        int32_t width = static_cast<int32_t>(longest);
        if (!int32At(p, "ccsid", path, &a, false) ||
            !int32At(p, "elementLength", path, &width, false)) {
          return false;
        }
        if (width < 0 || static_cast<size_t>(width) < longest) {
          return fail(path + ".elementLength", "shorter than the longest element");
        }
        // Checked before anything is appended, as a few characters of JSON can ask for gigabytes:
        // a count of 1000000 with an "elementLength" of 4096 would need 4096000000 bytes. Dividing
        // avoids an overflow of the product.
        if (count > 0 && static_cast<size_t>(width) > (kMaxMessageLength - out_.size()) / count) {
          return fail(path + ".elementLength", kTooLong);
        }
        put32(a);
        put32(count);
        put32(width);
        // Reached with a "count", or with an empty "values", where the count is 0 and nothing is
        // added.
        if (elements.empty()) {
          out_.append(static_cast<size_t>(count) * static_cast<size_t>(width), '\0');
        }
        for (const std::string& e : elements) putData(e, static_cast<size_t>(width));
        return true;
      }
      case PCF_GROUP: {
        if (p.contains("length")) return fail(path + ".length", "a group's length is always 16");
        // The offset of the count field, not a pointer: the nested parameters appended next can
        // move the storage. The count is stored there once list has returned it.
        size_t countAt = out_.size();
        put32(0);
        const json* parameters = member(p, "parameters", path);
        if (parameters == nullptr || !list(*parameters, path + ".parameters", &a, depth + 1)) {
          return false;
        }
        zaiPcfStore32(bytesAt(countAt), a);
        return true;
      }
    }
    return fail(path, "unknown parameter type");
  }

  std::string out_;
  std::string error_;
  // Lowest version that the parameters written so far need; used when the header gives none.
  int32_t version_ = 1;
};

// Length of the well-formed UTF-8 sequence starting at s[i], or 0 when it is not one: no
// overlong forms, no surrogates, nothing past U+10FFFF.
size_t utf8Length(std::string_view s, size_t i) {
  // Bytes are compared as unsigned, because a plain char may be negative from 0x80 up.
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return 1;
  size_t n = 0;
  unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
  // 0x80 to 0xbf cannot start a sequence, and 0xc0 and 0xc1 could only start overlong forms; they
  // end in the final else.
  if (c >= 0xc2 && c <= 0xdf) {
    n = 2;
  } else if (c >= 0xe0 && c <= 0xef) {
    n = 3;
    if (c == 0xe0) low = 0xa0;   // overlong below U+0800
    if (c == 0xed) high = 0x9f;  // surrogates U+D800 to U+DFFF
  } else if (c >= 0xf0 && c <= 0xf4) {
    n = 4;
    if (c == 0xf0) low = 0x90;   // overlong below U+10000
    if (c == 0xf4) high = 0x8f;  // past U+10FFFF
  } else {
    return 0;
  }
  // The size test stands first and keeps the reads within the view. A lone 0xc3 at the end has n =
  // 2 but one byte left, which gives 0.
  if (i + n > s.size() || byte(i + 1) < low || byte(i + 1) > high) return 0;
  // Third and fourth bytes must have 10 as their top two bits; a two-byte sequence skips this
  // loop.
  for (size_t k = 2; k < n; k++) {
    if ((byte(i + k) >> 6) != 2) return 0;
  }
  return n;
}

}  // namespace

// One unfit byte turns the whole value into hex, so the bytes can be restored exactly: "a"
// followed by a newline gives {"hex": "610a"}. Without this, bytes that are not UTF-8 would make
// the JSON library throw when it writes the string.
nlohmann::json textToJson(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    size_t n = utf8Length(bytes, i);
    // Valid UTF-8 is not enough: control characters below 0x20 and 0x7f also lead to hex.
    if (n == 0 || (n == 1 && (static_cast<unsigned char>(bytes[i]) < 0x20 || bytes[i] == 0x7f))) {
      return json{{"hex", toHex(bytes)}};
    }
    i += n;
  }
  return std::string(bytes);
}

// The reverse of textToJson. An object must have "hex" as its single member; on false *bytes is
// unchanged.
bool textFromJson(const nlohmann::json& value, std::string* bytes) {
  if (value.is_string()) {
    *bytes = value.get<std::string>();
    return true;
  }
  if (value.is_object() && value.size() == 1 && value.contains("hex") && value["hex"].is_string()) {
    return fromHex(value["hex"].get<std::string>(), bytes);
  }
  return false;
}

std::string toHex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  // The unsigned type matters: a negative char shifted right would index before the digits.
  for (unsigned char b : bytes) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

// Accepts both letter cases, while toHex writes lower case. *bytes is assigned only when the whole
// text is good, and an empty text gives empty bytes.
bool fromHex(const std::string& hex, std::string* bytes) {
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (hex.size() % 2 != 0) return false;
  std::string out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    // "4f" gives 4 * 16 + 15 = 79.
    out += static_cast<char>(hi * 16 + lo);
  }
  *bytes = std::move(out);
  return true;
}

// Works on a copy and changes just the count of string lists whose elements have no bytes: a count
// of 5000 becomes 1. No data belongs to those elements, so sizes and positions stay as they were.
std::string withEmptyListsShortened(std::string_view message) {
  std::string copy(message);
  auto* bytes = reinterpret_cast<unsigned char*>(copy.data());
  // Structures follow one another, a group's parameters right after the group: a walk from
  // structure length to structure length meets every one, up to the first that is not whole.
  size_t at = ZAI_PCF_HEADER_SIZE;
  // The first test keeps the subtraction from wrapping on a short message. The second keeps the
  // fields read below inside the copy; what is left at the end is then too short to hold a string
  // list.
  while (copy.size() >= ZAI_PCF_STRING_LIST_FIXED &&
         at <= copy.size() - ZAI_PCF_STRING_LIST_FIXED) {
    unsigned char* p = bytes + at;
    const int32_t length = zaiPcfLoad32(p + ZAI_PCF_LENGTH);
    // A zero or negative length would keep the walk from moving forward, so it ends here.
    if (length < ZAI_PCF_COMMON_SIZE) break;
    if (zaiPcfLoad32(p + ZAI_PCF_TYPE) == PCF_STRING_LIST && length >= ZAI_PCF_STRING_LIST_FIXED &&
        zaiPcfLoad32(p + ZAI_PCF_STRING_LIST_ELEMENT_LENGTH) == 0 &&
        zaiPcfLoad32(p + ZAI_PCF_STRING_LIST_COUNT) > 1) {
      zaiPcfStore32(p + ZAI_PCF_STRING_LIST_COUNT, 1);
    }
    at += static_cast<size_t>(length);
  }
  return copy;
}

// Expects an object whose "command" and "reason", where present, are numbers. A missing field is
// looked up as -1, and a number without a name adds nothing. The encoder does not read the added
// members.
void addHeaderNames(nlohmann::json* header) {
  if (const char* name = commandName(header->value("command", -1))) (*header)["commandName"] = name;
  if (const char* name = reasonName(header->value("reason", -1))) (*header)["reasonName"] = name;
}

// Decodes into a local value, so *out is unchanged on failure.
bool pcfToJson(std::string_view message, nlohmann::json* out, std::string* error) {
  Decoder decoder(message);
  json result;
  if (!decoder.message(&result)) {
    *error = decoder.error();
    return false;
  }
  *out = std::move(result);
  return true;
}

// Encoder::message assigns *message as its last step, so a failure leaves it unchanged.
bool jsonToPcf(const nlohmann::json& in, std::string* message, std::string* error) {
  Encoder encoder;
  if (!encoder.message(in, message)) {
    *error = encoder.error();
    return false;
  }
  return true;
}

}  // namespace zaitool
