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
// are "hex". A structure longer than its fields keeps its "length". "name" (the selector's name)
// is written for reading and ignored by encode. Pad bytes are written as zeros.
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

// String data as JSON (see above), and back.
nlohmann::json textToJson(std::string_view bytes);
bool textFromJson(const nlohmann::json& value, std::string* bytes);

// Bytes as hex digits and back.
std::string toHex(std::string_view bytes);
bool fromHex(const std::string& hex, std::string* bytes);

}  // namespace zaitool

#endif  // ZAI_TOOLS_PCF_JSON_H
