// Names of the command line: commands, parameters and their values, reasons and item types.
// Tables of constants; safe from any thread.
#ifndef ZAI_TOOLS_NAMES_H
#define ZAI_TOOLS_NAMES_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zaitool {

// How a parameter's value is written on the command line and added to a bag.
enum class ValueKind {
  kInteger,     // decimal, or a value name
  kString,      // the text as it stands
  kByteString,  // hex digits, two per byte
  kInquiry,     // attribute names or numbers, separated by commas
};

struct ParameterName {
  const char* name;
  int32_t selector;
  ValueKind kind;
};

// The command of a name ("create-queue") or nullopt.
std::optional<int32_t> commandByName(std::string_view name);
// The name of a command number, or nullptr.
const char* commandName(int32_t command);

// The parameter of a name ("max-depth", or an alias such as "name"), or nullptr.
const ParameterName* parameterByName(std::string_view name);
// The name of a selector, or nullptr.
const char* selectorName(int32_t selector);
// How a selector without a name takes its value: by its selector range (integers 1 to 2000,
// strings 2001 to 4000, byte strings 6001 to 8000); the inquiry selector takes attributes.
std::optional<ValueKind> kindOfSelector(int32_t selector);

// Named values of integer parameters ("local" for the queue type).
std::optional<int32_t> valueByName(int32_t selector, std::string_view name);
const char* valueName(int32_t selector, int32_t value);

// "integer", "string", "bytes" or "attributes": the kind of value as help shows it.
const char* kindName(ValueKind kind);

// A parameter that a command takes, and whether the command needs it.
struct CommandParameter {
  const ParameterName* parameter;
  bool required;
};
// The parameters of a command in the order help lists them; empty for an unknown command.
std::vector<CommandParameter> commandParameters(int32_t command);

// Other names of a selector accepted on input ("name" for queue-name), and the named values of
// an integer parameter ("local model"), separated by blanks; empty when there are none.
std::string parameterAliases(int32_t selector);
std::string valueNames(int32_t selector);

// The names of the commands, and of the parameters, separated by blanks (for the usage text).
std::string commandNames();
std::string parameterNames();

// The identifier of a reason of zai.h, vxic.h or zai_server.h, or nullptr.
const char* reasonName(int32_t reason);
// "ok", "warning" or "failed", or nullptr.
const char* completionName(int32_t compcode);

}  // namespace zaitool

#endif  // ZAI_TOOLS_NAMES_H
