// A request of the command line: a command with its parameters, as typed after `zai exec` or on
// a line of a script ("create-queue name=APP.IN max-depth=5000"), or a put of test messages.
#ifndef ZAI_TOOLS_REQUEST_H
#define ZAI_TOOLS_REQUEST_H

#include <cstdint>
#include <string>
#include <vector>

#include "names.h"

namespace zaitool {

struct Parameter {
  int32_t selector = 0;
  ValueKind kind = ValueKind::kInteger;
  int32_t integer = 0;              // kInteger
  std::string bytes;                // kString, kByteString
  std::vector<int32_t> attributes;  // kInquiry
};

struct Request {
  enum class Verb { kCommand, kPut };
  Verb verb = Verb::kCommand;
  int32_t command = 0;
  std::vector<Parameter> parameters;
  // kPut: `count` messages holding `text` on queue `queue`.
  std::string queue;
  std::string text;
  int32_t count = 1;
};

// Parses COMMAND [NAME=VALUE ...]: a command by name or number, parameters by name or selector.
// `allowPut` admits the verb "put" (scripts only). On failure returns false with one line in
// *error naming the word at fault.
bool parseRequest(const std::vector<std::string>& words, bool allowPut, Request* request,
                  std::string* error);

// A signed 32-bit integer in decimal, the whole text. False with *why (when not null) saying
// whether it is not a decimal integer or out of range.
bool parseInt32(const std::string& text, int32_t* value, std::string* why);

}  // namespace zaitool

#endif  // ZAI_TOOLS_REQUEST_H
