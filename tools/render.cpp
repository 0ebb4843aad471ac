#include "render.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "names.h"
#include "zai.h"
#include "zai_server.h"

namespace zaitool {
namespace {

using nlohmann::json;

// Strings in quotes, without the trailing blanks of fixed-length fields (JSON keeps them).
std::string textValue(const json& v) {
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    // For an all-blank string the search gives npos, and npos + 1 wraps to 0, so the whole string
    // goes; "APP.IN  " is cut at 6.
    s.erase(s.find_last_not_of(' ') + 1);
    return json(s).dump();
  }
  return "hex " + v.value("hex", std::string());
}

std::string integerValue(int32_t selector, int32_t value) {
  std::string text = std::to_string(value);
  const char* name = valueName(selector, value);
  // For these two selectors the number is itself a reason or a selector, so that lookup replaces
  // the name found above, even when it finds none and the bare number is printed.
  if (selector == ZAIS_SEL_ERROR_REASON) name = reasonName(value);
  if (selector == ZAIS_SEL_ERROR_SELECTOR) name = selectorName(value);
  if (name != nullptr) text += std::string(" (") + name + ")";
  return text;
}

std::string valueText(const json& p) {
  const std::string type = p.value("type", std::string());
  const int32_t selector = p.value("selector", 0);
  std::ostringstream out;
  if (type == "integer") return integerValue(selector, p["value"].get<int32_t>());
  if (type == "integer64") return p["value"].dump();
  if (type == "string") return textValue(p["value"]);
  if (type == "byte-string") return "hex " + p.value("hex", std::string());
  if (type == "integer-filter" || type == "string-filter" || type == "byte-string-filter") {
    out << "operator " << p.value("operator", 0) << ", ";
    out << (type == "integer-filter"  ? p["value"].dump()
            : type == "string-filter" ? textValue(p["value"])
                                      : "hex " + p.value("hex", std::string()));
    return out.str();
  }
  if (type == "string-list" && p.contains("count")) {
    return std::to_string(p["count"].get<int64_t>()) + " empty strings";
  }
  if (type == "integer-list" || type == "integer64-list" || type == "string-list") {
    const char* separator = "";
    for (const json& v : p["values"]) {
      out << separator;
      if (type == "integer-list") {
        out << integerValue(selector, v.get<int32_t>());
      } else if (type == "integer64-list") {
        out << v.dump();
      } else {
        out << textValue(v);
      }
      separator = ", ";
    }
    return out.str();
  }
  return "";
}

}  // namespace

std::string outcomeText(int32_t compcode, int32_t reason) {
  if (compcode == ZAI_CC_OK && reason == ZAI_RC_NONE) return "ok";
  const char* cc = completionName(compcode);
  // A code without a name still shows its number: 7 and 9, if both are unnamed, give "completion
  // code: completion code 7, reason 9".
  std::string text = std::string(cc != nullptr ? cc : "completion code") + ": completion code " +
                     std::to_string(compcode) + ", reason " + std::to_string(reason);
  if (const char* name = reasonName(reason)) text += std::string(" ") + name;
  return text;
}

void printParameters(const json& parameters, std::ostream& out, int indent) {
  for (const json& p : parameters) {
    std::string label = std::to_string(p.value("selector", 0));
    if (p.contains("name")) label = p["name"].get<std::string>() + " (" + label + ")";
    const std::string type = p.value("type", std::string());
    std::ostringstream line;
    // Columns of fixed width, each wider when its text is, so that they never run together.
    line << std::string(static_cast<size_t>(indent), ' ') << std::left << std::setw(26) << label
         << ' ' << std::setw(static_cast<int>(std::max<size_t>(14, type.size() + 1))) << type
         << valueText(p);
    std::string text = line.str();
    out << text.erase(text.find_last_not_of(' ') + 1) << '\n';
    if (type == "group") printParameters(p["parameters"], out, indent + 2);
  }
}

void printMessage(const std::string& label, const json& message, std::ostream& out) {
  const json& header = message["header"];
  out << label << ": " << outcomeText(header.value("compCode", 0), header.value("reason", 0))
      << '\n';
  printParameters(message["parameters"], out, 2);
}

}  // namespace zaitool
