// A bag read through the public calls into the JSON form of pcf_json.h: its header items and its
// user items in bag order, nested bags as groups. Reading a bag does not change it.
#ifndef ZAI_TOOLS_BAG_JSON_H
#define ZAI_TOOLS_BAG_JSON_H

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace zaitool {

// False with *error ("item 3: completion code 2, reason 2309") when a call on the bag fails.
bool bagToJson(int32_t bag, nlohmann::json* out, std::string* error);

}  // namespace zaitool

#endif  // ZAI_TOOLS_BAG_JSON_H
