#include "request.h"

#include <charconv>
#include <limits>

#include "zai_server.h"

namespace zaitool {
namespace {

bool parseHexBytes(const std::string& text, std::string* bytes) {
  if (text.size() % 2 != 0) return false;
  bytes->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    const char* first = text.data() + i;
    auto [end, ec] = std::from_chars(first, first + 2, value, 16);
    if (ec != std::errc() || end != first + 2) return false;
    bytes->push_back(static_cast<char>(value));
  }
  return true;
}

bool parseAttributes(const std::string& text, std::vector<int32_t>* attributes, std::string* bad) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    int32_t selector = 0;
    const ParameterName* named = parameterByName(word);
    if (named != nullptr && named->kind != ValueKind::kInquiry) {
      selector = named->selector;
    } else if (!parseInt32(word, &selector, nullptr)) {
      *bad = word;
      return false;
    }
    attributes->push_back(selector);
    start = end + 1;
  }
  return true;
}

bool parseValue(const std::string& word, const std::string& value, Parameter* p,
                std::string* error) {
  std::string bad;
  switch (p->kind) {
    case ValueKind::kInteger:
      if (auto named = valueByName(p->selector, value)) {
        p->integer = *named;
        return true;
      }
      if (parseInt32(value, &p->integer, &bad)) return true;
      *error = "'" + word + "': " + bad;
      return false;
    case ValueKind::kString:
      p->bytes = value;
      return true;
    case ValueKind::kByteString:
      if (parseHexBytes(value, &p->bytes)) return true;
      *error = "'" + word + "': not hex digits, two per byte";
      return false;
    case ValueKind::kInquiry:
      if (parseAttributes(value, &p->attributes, &bad)) return true;
      *error = "'" + word + "': unknown attribute '" + bad + "'";
      return false;
  }
  return false;
}

bool parsePut(const std::vector<std::string>& words, Request* request, std::string* error) {
  request->verb = Request::Verb::kPut;
  for (size_t i = 1; i < words.size(); i++) {
    const std::string& word = words[i];
    size_t eq = word.find('=');
    std::string key = word.substr(0, eq);
    std::string value = eq == std::string::npos ? "" : word.substr(eq + 1);
    if (eq == std::string::npos) {
      *error = "'" + word + "': expected NAME=VALUE";
      return false;
    }
    if (key == "name" || key == "queue-name") {
      request->queue = value;
    } else if (key == "text") {
      request->text = value;
    } else if (key == "count") {
      if (!parseInt32(value, &request->count, nullptr) || request->count < 1) {
        *error = "'" + word + "': not a count of 1 or more";
        return false;
      }
    } else {
      *error = "'" + word + "': put takes name, text and count";
      return false;
    }
  }
  if (request->queue.empty()) {
    *error = "put: no queue name (name=QUEUE)";
    return false;
  }
  if (request->queue.size() > 48) {
    *error = "put: a queue name has 48 characters at most";
    return false;
  }
  return true;
}

}  // namespace

bool parseInt32(const std::string& text, int32_t* value, std::string* why) {
  int32_t parsed = 0;
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, parsed, 10);
  if (ec == std::errc() && stop == end) {
    *value = parsed;
    return true;
  }
  if (why != nullptr) {
    *why = ec == std::errc::result_out_of_range && stop == end
               ? "out of range (" + std::to_string(std::numeric_limits<int32_t>::min()) + " to " +
                     std::to_string(std::numeric_limits<int32_t>::max()) + ")"
               : "not a decimal integer";
  }
  return false;
}

bool parseRequest(const std::vector<std::string>& words, bool allowPut, Request* request,
                  std::string* error) {
  *request = Request{};
  if (words.empty()) {
    *error = "no command";
    return false;
  }
  if (allowPut && words[0] == "put") return parsePut(words, request, error);
  if (auto named = commandByName(words[0])) {
    request->command = *named;
  } else if (!parseInt32(words[0], &request->command, nullptr) || request->command < 0) {
    *error = "unknown command '" + words[0] + "'";
    return false;
  }
  for (size_t i = 1; i < words.size(); i++) {
    const std::string& word = words[i];
    size_t eq = word.find('=');
    if (eq == std::string::npos || eq == 0) {
      *error = "'" + word + "': expected NAME=VALUE";
      return false;
    }
    std::string key = word.substr(0, eq);
    Parameter p;
    if (const ParameterName* named = parameterByName(key)) {
      p.selector = named->selector;
      p.kind = named->kind;
    } else if (parseInt32(key, &p.selector, nullptr)) {
      auto kind = kindOfSelector(p.selector);
      if (!kind) {
        *error = "'" + word + "': selector " + key +
                 " is in no range (integers 1-2000, strings 2001-4000, bytes 6001-8000)";
        return false;
      }
      p.kind = *kind;
    } else {
      *error = "'" + word + "': unknown parameter '" + key + "'";
      return false;
    }
    if (!parseValue(word, word.substr(eq + 1), &p, error)) return false;
    request->parameters.push_back(std::move(p));
  }
  // Create and change take a queue type; a local queue unless told otherwise.
  if (request->command == ZAIS_CMD_CREATE_QUEUE || request->command == ZAIS_CMD_CHANGE_QUEUE) {
    bool typed = false;
    for (const Parameter& p : request->parameters)
      typed = typed || p.selector == ZAIS_SEL_QUEUE_TYPE;
    if (!typed) {
      Parameter type;
      type.selector = ZAIS_SEL_QUEUE_TYPE;
      type.integer = ZAIS_QT_LOCAL;
      request->parameters.push_back(type);
    }
  }
  return true;
}

}  // namespace zaitool
