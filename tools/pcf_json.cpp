// Layout (native byte order, every field 4 bytes unless said):
//   message   := header parameter*            header: type, 36, version, command, seq, control,
//                                                     compcode, reason, parameter count
//   parameter := type length selector body   (length covers all three and the body, pad included)
//   group     := 20 16 selector count parameter{count}
#include "pcf_json.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "names.h"

namespace zaitool {
namespace {

using nlohmann::json;

constexpr int32_t kInteger = 3, kString = 4, kIntegerList = 5, kStringList = 6, kByteString = 9,
                  kIntegerFilter = 13, kStringFilter = 14, kByteStringFilter = 15, kGroup = 20,
                  kInteger64 = 23, kInteger64List = 25;
// A message's length is a 32-bit count: the encoder stops before it would grow past it.
constexpr size_t kMaxMessageLength = std::numeric_limits<int32_t>::max();
constexpr const char* kTooLong = "makes the message longer than 2147483647 bytes";

struct TypeName {
  int32_t code;
  const char* name;
};
constexpr TypeName kTypes[] = {
    {kInteger, "integer"},
    {kString, "string"},
    {kIntegerList, "integer-list"},
    {kStringList, "string-list"},
    {kByteString, "byte-string"},
    {kIntegerFilter, "integer-filter"},
    {kStringFilter, "string-filter"},
    {kByteStringFilter, "byte-string-filter"},
    {kGroup, "group"},
    {kInteger64, "integer64"},
    {kInteger64List, "integer64-list"},
};

const char* typeName(int32_t code) {
  for (const TypeName& t : kTypes) {
    if (t.code == code) return t.name;
  }
  return nullptr;
}

int32_t up4(int64_t n) { return static_cast<int32_t>((n + 3) & ~int64_t{3}); }

// Reads fields from a bounded view; every take checks that the bytes are there.
class Reader {
 public:
  Reader(std::string_view bytes) : bytes_(bytes) {}
  size_t offset() const { return offset_; }
  size_t left() const { return bytes_.size() - offset_; }
  bool take32(int32_t* v) { return takeRaw(v, 4); }
  bool take64(int64_t* v) { return takeRaw(v, 8); }
  bool takeBytes(size_t n, std::string_view* out) {
    if (n > left()) return false;
    *out = bytes_.substr(offset_, n);
    offset_ += n;
    return true;
  }
  void seek(size_t offset) { offset_ = offset; }

 private:
  bool takeRaw(void* v, size_t n) {
    if (n > left()) return false;
    std::memcpy(v, bytes_.data() + offset_, n);
    offset_ += n;
    return true;
  }
  std::string_view bytes_;
  size_t offset_ = 0;
};

class Decoder {
 public:
  explicit Decoder(std::string_view bytes) : in_(bytes) {}

  bool message(json* out) {
    int32_t h[9];
    for (int32_t& v : h) {
      if (!in_.take32(&v)) return fail("message shorter than its 36-byte header");
    }
    if (h[1] != 36) return fail("header length " + std::to_string(h[1]) + ", not 36");
    if (h[8] < 0) return fail("negative parameter count");
    (*out)["header"] = {{"type", h[0]},         {"version", h[2]}, {"command", h[3]},
                        {"msgSeqNumber", h[4]}, {"control", h[5]}, {"compCode", h[6]},
                        {"reason", h[7]}};
    json parameters = json::array();
    if (!list(h[8], &parameters, 0)) return false;
    (*out)["parameters"] = std::move(parameters);
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  bool fail(const std::string& what) {
    error_ = "offset " + std::to_string(at_) + ": " + what;
    return false;
  }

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

  bool parameter(json* p, int depth) {
    at_ = in_.offset();
    int32_t type = 0, length = 0, selector = 0;
    if (!in_.take32(&type) || !in_.take32(&length) || !in_.take32(&selector)) {
      return fail("parameter cut short");
    }
    const char* name = typeName(type);
    if (name == nullptr) return fail("unknown structure type " + std::to_string(type));
    if (length < 12 || length % 4 != 0 || static_cast<size_t>(length) - 12 > in_.left()) {
      return fail("structure length " + std::to_string(length) + " does not fit the message");
    }
    (*p)["type"] = name;
    (*p)["selector"] = selector;
    if (const char* known = selectorName(selector)) (*p)["name"] = known;
    size_t end = at_ + static_cast<size_t>(length);
    int64_t needed = 0;
    if (!body(type, length, p, &needed, depth)) return false;
    if (type != kGroup) {
      if (length != up4(needed)) (*p)["length"] = length;
      in_.seek(end);
    }
    return true;
  }

  bool field(int32_t* v, const char* what) {
    if (in_.take32(v)) return true;
    return fail(std::string("no room for the ") + what);
  }

  bool data(int32_t n, int64_t end, std::string_view* out) {
    if (n < 0) return fail("negative length");
    if (static_cast<int64_t>(in_.offset() - at_) + n > end)
      return fail("data longer than its structure");
    return in_.takeBytes(static_cast<size_t>(n), out) || fail("data cut short");
  }

  bool body(int32_t type, int32_t length, json* p, int64_t* needed, int depth) {
    int32_t a = 0, b = 0, c = 0;
    int64_t v64 = 0;
    std::string_view bytes;
    switch (type) {
      case kInteger:
        if (!field(&a, "value")) return false;
        (*p)["value"] = a;
        *needed = 16;
        return true;
      case kInteger64:
        if (!field(&a, "reserved field") || !in_.take64(&v64)) return fail("no room for the value");
        (*p)["value"] = v64;
        *needed = 24;
        return true;
      case kIntegerFilter:
        if (!field(&a, "operator") || !field(&b, "value")) return false;
        (*p)["operator"] = a;
        (*p)["value"] = b;
        *needed = 20;
        return true;
      case kString:
        if (!field(&a, "ccsid") || !field(&b, "length") || !data(b, length, &bytes)) return false;
        (*p)["ccsid"] = a;
        (*p)["value"] = textToJson(bytes);
        *needed = 20 + static_cast<int64_t>(b);
        return true;
      case kByteString:
        if (!field(&b, "length") || !data(b, length, &bytes)) return false;
        (*p)["hex"] = toHex(bytes);
        *needed = 16 + static_cast<int64_t>(b);
        return true;
      case kStringFilter:
        if (!field(&a, "operator") || !field(&c, "ccsid") || !field(&b, "length") ||
            !data(b, length, &bytes)) {
          return false;
        }
        (*p)["operator"] = a;
        (*p)["ccsid"] = c;
        (*p)["value"] = textToJson(bytes);
        *needed = 24 + static_cast<int64_t>(b);
        return true;
      case kByteStringFilter:
        if (!field(&a, "operator") || !field(&b, "length") || !data(b, length, &bytes))
          return false;
        (*p)["operator"] = a;
        (*p)["hex"] = toHex(bytes);
        *needed = 20 + static_cast<int64_t>(b);
        return true;
      case kIntegerList:
      case kInteger64List: {
        if (!field(&a, "count")) return false;
        int64_t width = type == kIntegerList ? 4 : 8;
        if (a < 0 || 16 + width * a > length) return fail("list count does not fit its structure");
        json values = json::array();
        for (int32_t i = 0; i < a; i++) {
          if (type == kIntegerList) {
            in_.take32(&b);
            values.push_back(b);
          } else {
            in_.take64(&v64);
            values.push_back(v64);
          }
        }
        (*p)["values"] = std::move(values);
        *needed = 16 + width * a;
        return true;
      }
      case kStringList: {
        if (!field(&a, "ccsid") || !field(&b, "count") || !field(&c, "element length"))
          return false;
        if (b < 0 || c < 0 || 24 + static_cast<int64_t>(b) * c > length) {
          return fail("list elements do not fit their structure");
        }
        json values = json::array();
        for (int32_t i = 0; i < b; i++) {
          in_.takeBytes(static_cast<size_t>(c), &bytes);
          size_t used = bytes.find_last_not_of('\0');
          values.push_back(
              textToJson(bytes.substr(0, used == std::string_view::npos ? 0 : used + 1)));
        }
        (*p)["ccsid"] = a;
        (*p)["elementLength"] = c;
        (*p)["values"] = std::move(values);
        *needed = 24 + static_cast<int64_t>(b) * c;
        return true;
      }
      case kGroup: {
        if (length != 16) return fail("group of length " + std::to_string(length) + ", not 16");
        if (!field(&a, "count")) return false;
        if (a < 0) return fail("negative group count");
        json parameters = json::array();
        if (!list(a, &parameters, depth + 1)) return false;
        (*p)["parameters"] = std::move(parameters);
        return true;
      }
    }
    return fail("unknown structure type");
  }

  Reader in_;
  size_t at_ = 0;
  std::string error_;
};

class Encoder {
 public:
  bool message(const json& in, std::string* out) {
    if (!in.is_object()) return fail("", "not an object");
    const json* header = member(in, "header", "");
    if (header == nullptr) return false;
    if (!header->is_object()) return fail("header", "not an object");
    int32_t h[9] = {1, 36, 1, 0, 1, 1, 0, 0, 0};
    static const char* const kFields[] = {"type",    "version",  "command", "msgSeqNumber",
                                          "control", "compCode", "reason"};
    static const int kSlots[] = {0, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 7; i++) {
      if (!int32At(*header, kFields[i], "header", &h[kSlots[i]], header->contains(kFields[i]))) {
        return false;
      }
    }
    out_.assign(36, '\0');
    const json* parameters = member(in, "parameters", "");
    if (parameters == nullptr) return false;
    if (!list(*parameters, "parameters", &h[8], 0)) return false;
    if (!header->contains("version")) h[2] = version_;  // the lowest that the parameters need
    std::memcpy(out_.data(), h, sizeof h);
    *out = std::move(out_);
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  bool fail(const std::string& path, const std::string& what) {
    error_ = (path.empty() ? "" : path + ": ") + what;
    return false;
  }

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
    auto it = object.find(key);
    if (it == object.end()) return !required || fail(path, std::string("no \"") + key + "\"");
    return int32Of(*it, path + "." + key, value);
  }

  bool int32Of(const json& v, const std::string& path, int32_t* value) {
    if (!v.is_number_integer()) return fail(path, "not an integer");
    int64_t n = v.get<int64_t>();
    if (v.is_number_unsigned() && v.get<uint64_t>() > std::numeric_limits<int32_t>::max()) {
      return fail(path, "out of the 32-bit range");
    }
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) {
      return fail(path, "out of the 32-bit range");
    }
    *value = static_cast<int32_t>(n);
    return true;
  }

  bool int64Of(const json& v, const std::string& path, int64_t* value) {
    if (!v.is_number_integer()) return fail(path, "not an integer");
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

  void put32(int32_t v) { out_.append(reinterpret_cast<const char*>(&v), 4); }
  void put64(int64_t v) { out_.append(reinterpret_cast<const char*>(&v), 8); }
  void putData(const std::string& bytes, size_t width) {
    out_ += bytes;
    out_.append(width - bytes.size(), '\0');
  }

  bool list(const json& parameters, const std::string& path, int32_t* count, int depth) {
    if (!parameters.is_array()) return fail(path, "not an array");
    if (depth > kMaxGroupDepth) return fail(path, "groups nested too deep");
    if (parameters.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
      return fail(path, "too many parameters");
    }
    *count = static_cast<int32_t>(parameters.size());
    for (size_t i = 0; i < parameters.size(); i++) {
      if (!parameter(parameters[i], path + "[" + std::to_string(i) + "]", depth)) return false;
      if (out_.size() > kMaxMessageLength) {
        return fail(path + "[" + std::to_string(i) + "]", kTooLong);
      }
    }
    return true;
  }

  bool parameter(const json& p, const std::string& path, int depth) {
    if (!p.is_object()) return fail(path, "not an object");
    const json* typeValue = member(p, "type", path);
    if (typeValue == nullptr) return false;
    int32_t code = 0;
    for (const TypeName& t : kTypes) {
      if (typeValue->is_string() && typeValue->get<std::string>() == t.name) code = t.code;
    }
    if (code == 0) return fail(path + ".type", "unknown parameter type");
    if (code == kByteString) version_ = std::max(version_, 2);
    if (code == kGroup || code == kInteger64 || code == kInteger64List || code == kIntegerFilter ||
        code == kStringFilter || code == kByteStringFilter) {
      version_ = 3;
    }
    static const char* const kKnown[] = {"type",          "selector", "name",      "value",
                                         "values",        "hex",      "ccsid",     "operator",
                                         "elementLength", "length",   "parameters"};
    for (auto it = p.begin(); it != p.end(); ++it) {
      bool known = false;
      for (const char* k : kKnown) known = known || it.key() == k;
      if (!known) return fail(path, "unknown member \"" + it.key() + "\"");
    }
    int32_t selector = 0;
    if (!int32At(p, "selector", path, &selector)) return false;
    size_t start = out_.size();
    put32(code);
    put32(0);
    put32(selector);
    if (!body(code, p, path, depth)) return false;
    if (code == kGroup) {
      const int32_t groupLength = 16;  // the group's parameters follow it, outside its length
      std::memcpy(out_.data() + start + 4, &groupLength, 4);
      return true;
    }
    // The structure's length: its fields rounded up to 4, or the "length" it was read with.
    size_t natural = static_cast<size_t>(up4(static_cast<int64_t>(out_.size() - start)));
    int32_t length = static_cast<int32_t>(natural);
    if (p.contains("length")) {
      if (!int32At(p, "length", path, &length)) return false;
      if (length < static_cast<int32_t>(natural) || length % 4 != 0) {
        return fail(path + ".length",
                    "below " + std::to_string(natural) + " or not a multiple of 4");
      }
      if (start + static_cast<size_t>(length) > kMaxMessageLength) {
        return fail(path + ".length", kTooLong);
      }
    }
    if (out_.size() - start > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
      return fail(path, "structure too long");
    }
    out_.resize(start + static_cast<size_t>(length), '\0');
    std::memcpy(out_.data() + start + 4, &length, 4);
    return true;
  }

  bool body(int32_t code, const json& p, const std::string& path, int depth) {
    int32_t a = 0, b = 0;
    int64_t v64 = 0;
    std::string bytes;
    switch (code) {
      case kInteger:
        if (!int32At(p, "value", path, &a)) return false;
        put32(a);
        return true;
      case kInteger64: {
        const json* v = member(p, "value", path);
        if (v == nullptr || !int64Of(*v, path + ".value", &v64)) return false;
        put32(0);
        put64(v64);
        return true;
      }
      case kIntegerFilter:
        if (!int32At(p, "operator", path, &a) || !int32At(p, "value", path, &b)) return false;
        put32(a);
        put32(b);
        return true;
      case kString:
        if (!int32At(p, "ccsid", path, &a, false) || !textAt(p, "value", path, &bytes))
          return false;
        put32(a);
        put32(static_cast<int32_t>(bytes.size()));
        out_ += bytes;
        return true;
      case kByteString:
        if (!hexAt(p, path, &bytes)) return false;
        put32(static_cast<int32_t>(bytes.size()));
        out_ += bytes;
        return true;
      case kStringFilter:
        if (!int32At(p, "operator", path, &a) || !int32At(p, "ccsid", path, &b, false) ||
            !textAt(p, "value", path, &bytes)) {
          return false;
        }
        put32(a);
        put32(b);
        put32(static_cast<int32_t>(bytes.size()));
        out_ += bytes;
        return true;
      case kByteStringFilter:
        if (!int32At(p, "operator", path, &a) || !hexAt(p, path, &bytes)) return false;
        put32(a);
        put32(static_cast<int32_t>(bytes.size()));
        out_ += bytes;
        return true;
      case kIntegerList:
      case kInteger64List: {
        const json* values = member(p, "values", path);
        if (values == nullptr) return false;
        if (!values->is_array()) return fail(path + ".values", "not an array");
        put32(static_cast<int32_t>(values->size()));
        for (size_t i = 0; i < values->size(); i++) {
          std::string at = path + ".values[" + std::to_string(i) + "]";
          if (code == kIntegerList) {
            if (!int32Of((*values)[i], at, &a)) return false;
            put32(a);
          } else {
            if (!int64Of((*values)[i], at, &v64)) return false;
            put64(v64);
          }
        }
        return true;
      }
      case kStringList: {
        const json* values = member(p, "values", path);
        if (values == nullptr) return false;
        if (!values->is_array()) return fail(path + ".values", "not an array");
        std::vector<std::string> elements(values->size());
        size_t longest = 0;
        for (size_t i = 0; i < values->size(); i++) {
          if (!textFromJson((*values)[i], &elements[i])) {
            return fail(path + ".values[" + std::to_string(i) + "]",
                        "not a string or {\"hex\": ...}");
          }
          longest = std::max(longest, elements[i].size());
        }
        int32_t width = static_cast<int32_t>(longest);
        if (!int32At(p, "ccsid", path, &a, false) ||
            !int32At(p, "elementLength", path, &width, false)) {
          return false;
        }
        if (width < 0 || static_cast<size_t>(width) < longest) {
          return fail(path + ".elementLength", "shorter than the longest element");
        }
        if (!elements.empty() &&
            static_cast<size_t>(width) > (kMaxMessageLength - out_.size()) / elements.size()) {
          return fail(path + ".elementLength", kTooLong);
        }
        put32(a);
        put32(static_cast<int32_t>(elements.size()));
        put32(width);
        for (const std::string& e : elements) putData(e, static_cast<size_t>(width));
        return true;
      }
      case kGroup: {
        if (p.contains("length")) return fail(path + ".length", "a group's length is always 16");
        size_t countAt = out_.size();
        put32(0);
        const json* parameters = member(p, "parameters", path);
        if (parameters == nullptr || !list(*parameters, path + ".parameters", &a, depth + 1)) {
          return false;
        }
        std::memcpy(out_.data() + countAt, &a, 4);
        return true;
      }
    }
    return fail(path, "unknown parameter type");
  }

  std::string out_;
  std::string error_;
  int32_t version_ = 1;
};

// Length of the UTF-8 sequence starting at s[i], or 0 when it is not one.
size_t utf8Length(std::string_view s, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; k++) {
    if ((byte(i + k) >> 6) != 2) return 0;
  }
  return n;
}

}  // namespace

nlohmann::json textToJson(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    size_t n = utf8Length(bytes, i);
    if (n == 0 || (n == 1 && (static_cast<unsigned char>(bytes[i]) < 0x20 || bytes[i] == 0x7f))) {
      return json{{"hex", toHex(bytes)}};
    }
    i += n;
  }
  return std::string(bytes);
}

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
  for (unsigned char b : bytes) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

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
    out += static_cast<char>(hi * 16 + lo);
  }
  *bytes = std::move(out);
  return true;
}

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

bool jsonToPcf(const nlohmann::json& in, std::string* message, std::string* error) {
  Encoder encoder;
  if (!encoder.message(in, message)) {
    *error = encoder.error();
    return false;
  }
  return true;
}

}  // namespace zaitool
