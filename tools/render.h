// Text forms for people: the outcome of a command, and the parameters of a message or bag in the
// JSON form of pcf_json.h, one line per item, nested groups indented.
#ifndef ZAI_TOOLS_RENDER_H
#define ZAI_TOOLS_RENDER_H

#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

namespace zaitool {

// "ok" or "failed: completion code 2, reason 4008 ZAIS_RC_UNKNOWN_QUEUE".
std::string outcomeText(int32_t compcode, int32_t reason);

// The parameters, each line indented by `indent` blanks.
void printParameters(const nlohmann::json& parameters, std::ostream& out, int indent);

// One line per message: "<label>: <outcome>", then its parameters.
void printMessage(const std::string& label, const nlohmann::json& message, std::ostream& out);

}  // namespace zaitool

#endif  // ZAI_TOOLS_RENDER_H
