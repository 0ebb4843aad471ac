/*
 * Turns a bag handle into a JSON object by asking the bag for its header integers and then for its
 * user items, one index at a time. bagToJson drives the read: header first, then items, which
 * calls item for an index, and item calls items again for a nested bag, so the recursion between
 * the two follows the nesting. One Codes object travels through them by pointer and carries the
 * completion and reason codes of the latest call. bagToJson puts those codes into the error text
 * with the place where the walk stopped. The caller's output is assigned once the whole bag has
 * been read.
 */
#include "bag_json.h"

#include "names.h"
#include "pcf_json.h"
#include "zai.h"

namespace zaitool {
namespace {

using nlohmann::json;

// One object is shared by a whole read and overwritten by the next call on the bag, so a failure
// must be returned before another call is made.
struct Codes {
  int32_t cc = 0;
  int32_t rc = 0;
};

// Reads string data of any length: a first try into a small buffer, then one of the length
// reported.
template <typename Inquire>
bool inquireBytes(Inquire inquire, std::string* bytes, Codes* c) {
  // With 40 bytes of data the first call is enough and the string is cut to 40; with 300 the
  // length reported exceeds 256 and a second call reads into a buffer of 300.
  bytes->assign(256, '\0');
  int32_t length = 0;
  inquire(static_cast<int32_t>(bytes->size()), bytes->data(), &length, c);
  // Truncation is let through because that call has reported the full length, which the second try
  // needs.
  if (c->cc != ZAI_CC_OK && c->rc != ZAI_RC_STRING_TRUNCATED) return false;
  if (length > static_cast<int32_t>(bytes->size())) {
    bytes->assign(static_cast<size_t>(length), '\0');
    inquire(length, bytes->data(), &length, c);
    if (c->cc != ZAI_CC_OK) return false;
  }
  bytes->resize(static_cast<size_t>(length));
  // item tests cc again after this returns, so a truncation code left from the first try would
  // turn a value that was read into a failure.
  c->cc = c->rc = 0;
  return true;
}

// Declared ahead because item and items call each other for nested bags.
bool item(int32_t bag, int32_t i, json* p, Codes* c, int depth);

// Indexes run over the user items from 0 to count - 1, so the array keeps bag order. On failure
// *where tells which step stopped, and *parameters may hold the items before it, which the callers
// drop.
bool items(int32_t bag, json* parameters, Codes* c, std::string* where, int depth) {
  int32_t count = 0;
  zaiVXCountItems(bag, ZAI_SEL_ALL_USER, &count, &c->cc, &c->rc);
  if (c->cc != ZAI_CC_OK) {
    *where = "counting items";
    return false;
  }
  *parameters = json::array();
  for (int32_t i = 0; i < count; i++) {
    json p;
    if (!item(bag, i, &p, c, depth)) {
      *where = "item " + std::to_string(i);
      return false;
    }
    parameters->push_back(std::move(p));
  }
  return true;
}

// Asks for the type at index i first, since each type has an inquiry call of its own, then makes
// the call that fits and stores its result.
bool item(int32_t bag, int32_t i, json* p, Codes* c, int depth) {
  const int32_t all = ZAI_SEL_ALL_USER;
  int32_t selector = 0, type = 0, value = 0, op = 0, ccsid = 0;
  zaiVXInquireItemInfo(bag, all, i, &selector, &type, &c->cc, &c->rc);
  if (c->cc != ZAI_CC_OK) return false;
  (*p)["selector"] = selector;
  // A selector without a name simply lacks this member; the number above is what identifies the
  // item.
  if (const char* name = selectorName(selector)) (*p)["name"] = name;
  std::string bytes;
  auto asBytes = [](char* buffer) { return reinterpret_cast<unsigned char*>(buffer); };
  switch (type) {
    case ZAI_ITEM_INTEGER:
      zaiVXInquireInteger(bag, all, i, &value, &c->cc, &c->rc);
      (*p)["type"] = "integer";
      (*p)["value"] = value;
      break;
    case ZAI_ITEM_INTEGER64: {
      int64_t v64 = 0;
      zaiVXInquireInteger64(bag, all, i, &v64, &c->cc, &c->rc);
      (*p)["type"] = "integer64";
      (*p)["value"] = v64;
      break;
    }
    case ZAI_ITEM_INTEGER_FILTER:
      zaiVXInquireIntegerFilter(bag, all, i, &value, &op, &c->cc, &c->rc);
      (*p)["type"] = "integer-filter";
      (*p)["operator"] = op;
      (*p)["value"] = value;
      break;
    case ZAI_ITEM_STRING:
    case ZAI_ITEM_STRING_FILTER: {
      bool filter = type == ZAI_ITEM_STRING_FILTER;
      // Gives the plain and the filter call one shape for inquireBytes. ccsid and op are captured
      // by reference and filled by the call, so they go into the JSON after it.
      auto inquire = [&](int32_t n, char* buffer, int32_t* length, Codes* k) {
        if (filter) {
          zaiVXInquireStringFilter(bag, all, i, n, buffer, length, &ccsid, &op, &k->cc, &k->rc);
        } else {
          zaiVXInquireString(bag, all, i, n, buffer, length, &ccsid, &k->cc, &k->rc);
        }
      };
      if (!inquireBytes(inquire, &bytes, c)) return false;
      (*p)["type"] = filter ? "string-filter" : "string";
      if (filter) (*p)["operator"] = op;
      (*p)["ccsid"] = ccsid;
      (*p)["value"] = textToJson(bytes);
      break;
    }
    case ZAI_ITEM_BYTE_STRING:
    case ZAI_ITEM_BYTE_STRING_FILTER: {
      bool filter = type == ZAI_ITEM_BYTE_STRING_FILTER;
      auto inquire = [&](int32_t n, char* buffer, int32_t* length, Codes* k) {
        if (filter) {
          zaiVXInquireByteStringFilter(bag, all, i, n, asBytes(buffer), length, &op, &k->cc,
                                       &k->rc);
        } else {
          zaiVXInquireByteString(bag, all, i, n, asBytes(buffer), length, &k->cc, &k->rc);
        }
      };
      if (!inquireBytes(inquire, &bytes, c)) return false;
      (*p)["type"] = filter ? "byte-string-filter" : "byte-string";
      if (filter) (*p)["operator"] = op;
      (*p)["hex"] = toHex(bytes);
      break;
    }
    case ZAI_ITEM_BAG: {
      int32_t nested = ZAI_NO_BAG;
      zaiVXInquireBag(bag, all, i, &nested, &c->cc, &c->rc);
      if (c->cc != ZAI_CC_OK) return false;
      // The outer bag is depth 0, so kMaxGroupDepth levels of nesting are read and one more is
      // refused. The codes are set by hand because the inquiry itself succeeded.
      if (depth >= kMaxGroupDepth) {
        c->cc = ZAI_CC_FAILED;
        c->rc = ZAI_RC_NESTED_SELECTOR;
        return false;
      }
      // This inner place is dropped: a failure inside a group is reported under the index of the
      // outermost item that holds it.
      std::string where;
      json parameters;
      if (!items(nested, &parameters, c, &where, depth + 1)) return false;
      (*p)["type"] = "group";
      (*p)["parameters"] = std::move(parameters);
      break;
    }
    // An unlisted type is described by its number, without a value, and the walk goes on.
    default:
      (*p)["type"] = "item type " + std::to_string(type);
      break;
  }
  // The integer cases store their value without a test of their own; this return reports their
  // failure.
  return c->cc == ZAI_CC_OK;
}

}  // namespace

// The keys match those of kHeaderFields in pcf_json.cpp, and item uses its type names, so
// jsonToPcf can read the result.
bool bagToJson(int32_t bag, nlohmann::json* out, std::string* error) {
  static const struct {
    const char* key;
    int32_t selector;
  } kHeader[] = {{"type", ZAI_SEL_TYPE},       {"version", ZAI_SEL_VERSION},
                 {"command", ZAI_SEL_COMMAND}, {"msgSeqNumber", ZAI_SEL_MSG_SEQ_NUMBER},
                 {"control", ZAI_SEL_CONTROL}, {"compCode", ZAI_SEL_COMP_CODE},
                 {"reason", ZAI_SEL_REASON}};
  Codes c;
  json header;
  for (const auto& h : kHeader) {
    int32_t value = 0;
    zaiVXInquireInteger(bag, h.selector, ZAI_INDEX_ONLY, &value, &c.cc, &c.rc);
    if (c.cc != ZAI_CC_OK) {
      *error = std::string("header item ") + h.key + ": completion code " + std::to_string(c.cc) +
               ", reason " + std::to_string(c.rc);
      return false;
    }
    header[h.key] = value;
  }
  // Looks up the command and reason values, so it must follow the loop that stores them.
  addHeaderNames(&header);
  std::string where;
  json parameters;
  if (!items(bag, &parameters, &c, &where, 0)) {
    *error =
        where + ": completion code " + std::to_string(c.cc) + ", reason " + std::to_string(c.rc);
    return false;
  }
  *out = json{{"header", std::move(header)}, {"parameters", std::move(parameters)}};
  return true;
}

}  // namespace zaitool
