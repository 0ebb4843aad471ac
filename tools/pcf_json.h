// PCF messages as JSON, structure by structure, so that encode(decode(bytes)) gives the bytes back:
//
//   {"header": {"type", "version", "command", "msgSeqNumber", "control", "compCode", "reason"},
//    "parameters": [ {"type": "integer", "selector": 20, "value": 1},
//                    {"type": "string", "selector": 2016, "ccsid": 0, "value": "APP.IN"},
//                    {"type": "integer-list", "selector": 1002, "values": [3, 15]},
//                    {"type": "group", "selector": 8001, "parameters": [...]}, ... ]}
//
// Types: integer, integer64, string, byte-string, integer-filter, string-filter,
// byte-string-filter, integer-list, integer64-list, string-list (with "elementLength"), group.
// String data is a JSON string when it is printable UTF-8, otherwise {"hex": "..."}; byte strings
// are "hex". A string list whose element length is 0 gives the "count" of its (empty) elements in
// place of "values", so that the JSON stays within a measure of the message. A structure longer
// than its fields keeps its "length". "name" (the selector's name) is written for reading and
// ignored by encode, as are the header's "commandName" and "reasonName". A 64-bit value may also
// be given as a string of decimal digits. Pad bytes are written as zeros.
#ifndef ZAI_TOOLS_PCF_JSON_H
#define ZAI_TOOLS_PCF_JSON_H

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "zai_pcf.h"

namespace zaitool {

// Groups nest at most this many levels deep, in messages and in bags, as the library reads and
// writes them.
inline constexpr int kMaxGroupDepth = ZAI_PCF_MAX_GROUP_DEPTH;

// The message as JSON; false with *error ("offset N: what") when the bytes are not a message.
bool pcfToJson(std::string_view message, nlohmann::json* out, std::string* error);

// The message that the JSON describes; false with *error ("parameters[2].value: what").
bool jsonToPcf(const nlohmann::json& in, std::string* message, std::string* error);

// A copy of the message in which each string list of element length 0 holds at most one
// (empty) element. The library reads it as it reads the message, whose shape does not depend on
// that count, but with memory in measure with the message.
std::string withEmptyListsShortened(std::string_view message);

// Adds "commandName" and "reasonName" beside a header's numbers where they have names (ignored
// by encode, as "name" is).
void addHeaderNames(nlohmann::json* header);

// String data as JSON (see above), and back.
nlohmann::json textToJson(std::string_view bytes);
bool textFromJson(const nlohmann::json& value, std::string* bytes);

// Bytes as hex digits and back.
std::string toHex(std::string_view bytes);
bool fromHex(const std::string& hex, std::string* bytes);

}  // namespace zaitool

#endif  // ZAI_TOOLS_PCF_JSON_H
