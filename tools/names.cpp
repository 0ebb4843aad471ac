/*
 * Translates between the words of the command line and the numbers of the public headers, in both
 * directions. Constant tables hold the pairs, and the functions scan them from the top, so row
 * order decides which name wins and in what order lists come out. commandParameters joins two
 * tables: kTakes spells a command's parameters as words, and parameterByName resolves those words
 * to rows of kParameters. Pointers handed out refer to these static tables or to literals, so
 * callers neither free them nor need to copy them.
 */
#include "names.h"

#include "vxic.h"
#include "zai.h"
#include "zai_server.h"

namespace zaitool {
namespace {

// One command word and its number, searched by either side.
struct CommandEntry {
  const char* name;
  int32_t command;
};

// A command added here also needs a row in kTakes; without one commandParameters returns nothing
// and the help says that it takes no parameters.
constexpr CommandEntry kCommands[] = {
    {"inquire-qmgr", ZAIS_CMD_INQUIRE_QMGR},
    {"change-queue", ZAIS_CMD_CHANGE_QUEUE},
    {"clear-queue", ZAIS_CMD_CLEAR_QUEUE},
    {"create-queue", ZAIS_CMD_CREATE_QUEUE},
    {"delete-queue", ZAIS_CMD_DELETE_QUEUE},
    {"inquire-queue", ZAIS_CMD_INQUIRE_QUEUE},
    {"inquire-queue-names", ZAIS_CMD_INQUIRE_QUEUE_NAMES},
};

// The first row of a selector gives its name; later rows are aliases accepted on input.
constexpr ParameterName kParameters[] = {
    {"queue-name", ZAIS_SEL_QUEUE_NAME, ValueKind::kString},
    {"queue-type", ZAIS_SEL_QUEUE_TYPE, ValueKind::kInteger},
    {"description", ZAIS_SEL_QUEUE_DESC, ValueKind::kString},
    {"max-depth", ZAIS_SEL_MAX_DEPTH, ValueKind::kInteger},
    {"max-msg-length", ZAIS_SEL_MAX_MSG_LENGTH, ValueKind::kInteger},
    {"current-depth", ZAIS_SEL_CURRENT_DEPTH, ValueKind::kInteger},
    {"open-input-count", ZAIS_SEL_OPEN_INPUT_COUNT, ValueKind::kInteger},
    {"open-output-count", ZAIS_SEL_OPEN_OUTPUT_COUNT, ValueKind::kInteger},
    {"definition-type", ZAIS_SEL_DEFINITION_TYPE, ValueKind::kInteger},
    {"inhibit-get", ZAIS_SEL_INHIBIT_GET, ValueKind::kInteger},
    {"inhibit-put", ZAIS_SEL_INHIBIT_PUT, ValueKind::kInteger},
    {"enqueue-count", ZAIS_SEL_ENQUEUE_COUNT, ValueKind::kInteger},
    {"dequeue-count", ZAIS_SEL_DEQUEUE_COUNT, ValueKind::kInteger},
    {"purge", ZAIS_SEL_PURGE, ValueKind::kInteger},
    {"creation-date", ZAIS_SEL_CREATION_DATE, ValueKind::kString},
    {"creation-time", ZAIS_SEL_CREATION_TIME, ValueKind::kString},
    {"alteration-date", ZAIS_SEL_ALTERATION_DATE, ValueKind::kString},
    {"alteration-time", ZAIS_SEL_ALTERATION_TIME, ValueKind::kString},
    {"command-queue-name", ZAIS_SEL_COMMAND_QUEUE_NAME, ValueKind::kString},
    {"qmgr-name", ZAIS_SEL_QMGR_NAME, ValueKind::kString},
    {"queue-count", ZAIS_SEL_QUEUE_COUNT, ValueKind::kInteger},
    {"connection-count", ZAIS_SEL_CONNECTION_COUNT, ValueKind::kInteger},
    {"command-count", ZAIS_SEL_COMMAND_COUNT, ValueKind::kInteger},
    {"queue-names", ZAIS_SEL_QUEUE_NAMES, ValueKind::kString},
    {"error-selector", ZAIS_SEL_ERROR_SELECTOR, ValueKind::kInteger},
    {"error-reason", ZAIS_SEL_ERROR_REASON, ValueKind::kInteger},
    {"attrs", ZAI_SEL_INQUIRY, ValueKind::kInquiry},
    {"name", ZAIS_SEL_QUEUE_NAME, ValueKind::kString},
    {"type", ZAIS_SEL_QUEUE_TYPE, ValueKind::kInteger},
};

// A value name belongs to a selector: "yes" appears under three of them, so lookups compare the
// selector as well.
struct ValueEntry {
  int32_t selector;
  int32_t value;
  const char* name;
};

// Rows of one selector appear in help in this order, which gives "local model" for the queue type.
constexpr ValueEntry kValues[] = {
    {ZAIS_SEL_QUEUE_TYPE, ZAIS_QT_LOCAL, "local"},
    {ZAIS_SEL_QUEUE_TYPE, ZAIS_QT_MODEL, "model"},
    {ZAIS_SEL_DEFINITION_TYPE, ZAIS_DT_PERMANENT, "permanent"},
    {ZAIS_SEL_DEFINITION_TYPE, ZAIS_DT_TEMPORARY, "temporary"},
    {ZAIS_SEL_INHIBIT_GET, 0, "no"},
    {ZAIS_SEL_INHIBIT_GET, 1, "yes"},
    {ZAIS_SEL_INHIBIT_PUT, 0, "no"},
    {ZAIS_SEL_INHIBIT_PUT, 1, "yes"},
    {ZAIS_SEL_PURGE, 0, "no"},
    {ZAIS_SEL_PURGE, 1, "yes"},
};

// What each command takes, as the command server checks it: parameter names of kParameters, a
// leading '!' for one that the command needs.
struct CommandTakes {
  // The words must be spelled exactly as in kParameters: an unknown one yields a null parameter,
  // which commandHelp would dereference.
  int32_t command;
  const char* parameters;
};

// The order of the words is the order in which help and completion list them.
constexpr CommandTakes kTakes[] = {
    {ZAIS_CMD_INQUIRE_QMGR, "attrs"},
    {ZAIS_CMD_CHANGE_QUEUE,
     "!queue-name !queue-type max-depth max-msg-length description inhibit-get inhibit-put"},
    {ZAIS_CMD_CLEAR_QUEUE, "!queue-name"},
    {ZAIS_CMD_CREATE_QUEUE,
     "!queue-name !queue-type max-depth max-msg-length description inhibit-get inhibit-put"},
    {ZAIS_CMD_DELETE_QUEUE, "!queue-name queue-type purge"},
    {ZAIS_CMD_INQUIRE_QUEUE, "!queue-name queue-type attrs"},
    {ZAIS_CMD_INQUIRE_QUEUE_NAMES, "!queue-name queue-type"},
};

// Pairs a reason number with the spelling of its identifier.
struct ReasonEntry {
  int32_t reason;
  const char* name;
};

// The # operator takes the argument as spelled, before expansion, so ZAI_REASON(ZAI_RC_NONE) gives
// the number and the text "ZAI_RC_NONE", and the two cannot drift apart.
#define ZAI_REASON(r) \
  { r, #r }
// A reason missing from this table makes reasonName return nullptr, and the JSON header then
// carries the number alone.
constexpr ReasonEntry kReasons[] = {
    ZAI_REASON(ZAI_RC_NONE),
    ZAI_REASON(ZAI_RC_BUFFER_ADDRESS),
    ZAI_REASON(ZAI_RC_BUFFER_LENGTH),
    ZAI_REASON(ZAI_RC_DATA_LENGTH_ADDRESS),
    ZAI_REASON(ZAI_RC_MSG_DESCRIPTOR),
    ZAI_REASON(ZAI_RC_NO_MESSAGE),
    ZAI_REASON(ZAI_RC_OPTIONS),
    ZAI_REASON(ZAI_RC_NO_STORAGE),
    ZAI_REASON(ZAI_RC_TRUNCATED_ACCEPTED),
    ZAI_REASON(ZAI_RC_TRUNCATED),
    ZAI_REASON(ZAI_RC_WAIT_INTERVAL),
    ZAI_REASON(ZAI_RC_RESOURCE),
    ZAI_REASON(ZAI_RC_GET_OPTIONS),
    ZAI_REASON(ZAI_RC_UNEXPECTED),
    ZAI_REASON(ZAI_RC_NOT_A_COMMAND),
    ZAI_REASON(ZAI_RC_SYSTEM_ITEM_READ_ONLY),
    ZAI_REASON(ZAI_RC_PCF_HEADER),
    ZAI_REASON(ZAI_RC_SELECTOR_RANGE),
    ZAI_REASON(ZAI_RC_SELECTOR_NOT_UNIQUE),
    ZAI_REASON(ZAI_RC_INDEX_NOT_PRESENT),
    ZAI_REASON(ZAI_RC_STRING_ADDRESS),
    ZAI_REASON(ZAI_RC_ENCODING),
    ZAI_REASON(ZAI_RC_SELECTOR_NOT_PRESENT),
    ZAI_REASON(ZAI_RC_OUT_SELECTOR_ADDRESS),
    ZAI_REASON(ZAI_RC_STRING_TRUNCATED),
    ZAI_REASON(ZAI_RC_WRONG_ITEM_TYPE),
    ZAI_REASON(ZAI_RC_INCONSISTENT_TYPE),
    ZAI_REASON(ZAI_RC_INDEX),
    ZAI_REASON(ZAI_RC_SYSTEM_BAG_READ_ONLY),
    ZAI_REASON(ZAI_RC_ITEM_COUNT),
    ZAI_REASON(ZAI_RC_FORMAT),
    ZAI_REASON(ZAI_RC_SELECTOR_NOT_SUPPORTED),
    ZAI_REASON(ZAI_RC_ITEM_VALUE),
    ZAI_REASON(ZAI_RC_BAG_HANDLE),
    ZAI_REASON(ZAI_RC_PARAMETER_MISSING),
    ZAI_REASON(ZAI_RC_NO_COMMAND_SERVER),
    ZAI_REASON(ZAI_RC_STRING_LENGTH_ADDRESS),
    ZAI_REASON(ZAI_RC_INQUIRY_COMMAND),
    ZAI_REASON(ZAI_RC_NESTED_NOT_GROUP),
    ZAI_REASON(ZAI_RC_BAG_KIND),
    ZAI_REASON(ZAI_RC_ITEM_TYPE_ADDRESS),
    ZAI_REASON(ZAI_RC_SYSTEM_BAG_DELETE),
    ZAI_REASON(ZAI_RC_SYSTEM_ITEM_DELETE),
    ZAI_REASON(ZAI_RC_CCSID),
    ZAI_REASON(ZAI_RC_FILTER_OPERATOR),
    ZAI_REASON(ZAI_RC_NESTED_SELECTOR),
    ZAI_REASON(ZAI_RC_COMMAND_FAILED),
    ZAI_REASON(VX_RC_CONNECTION),
    ZAI_REASON(VX_RC_OBJECT_HANDLE),
    ZAI_REASON(VX_RC_UNKNOWN_QUEUE),
    ZAI_REASON(VX_RC_NOT_OPEN_FOR_INPUT),
    ZAI_REASON(VX_RC_NOT_OPEN_FOR_OUTPUT),
    ZAI_REASON(VX_RC_NOT_OPEN_FOR_INQUIRE),
    ZAI_REASON(VX_RC_OBJECT_IN_USE),
    ZAI_REASON(VX_RC_QUEUE_FULL),
    ZAI_REASON(VX_RC_MSG_TOO_BIG_FOR_Q),
    ZAI_REASON(VX_RC_WAIT_INTERVAL),
    ZAI_REASON(VX_RC_PUT_OPTIONS),
    ZAI_REASON(VX_RC_OPEN_OPTIONS),
    ZAI_REASON(VX_RC_CLOSE_OPTIONS),
    ZAI_REASON(VX_RC_OBJECT_DESCRIPTOR),
    ZAI_REASON(VX_RC_OBJECT_TYPE),
    ZAI_REASON(VX_RC_QMGR_NAME),
    ZAI_REASON(VX_RC_QUEUE_NAME),
    ZAI_REASON(VX_RC_DYNAMIC_NAME),
    ZAI_REASON(VX_RC_HANDLE_ADDRESS),
    ZAI_REASON(VX_RC_BUFFER_ADDRESS),
    ZAI_REASON(VX_RC_BUFFER_LENGTH),
    ZAI_REASON(VX_RC_DATA_LENGTH_ADDRESS),
    ZAI_REASON(VX_RC_SELECTOR_COUNT),
    ZAI_REASON(VX_RC_SELECTOR),
    ZAI_REASON(VX_RC_INT_ATTR_COUNT),
    ZAI_REASON(VX_RC_CHAR_ATTR_LENGTH),
    ZAI_REASON(VX_RC_OBJECT_CLOSED),
    ZAI_REASON(VX_RC_QUEUE_DELETED),
    ZAI_REASON(VX_RC_GET_INHIBITED),
    ZAI_REASON(VX_RC_PUT_INHIBITED),
    ZAI_REASON(VX_RC_QUEUE_EXISTS),
    ZAI_REASON(VX_RC_QUEUE_IN_USE),
    ZAI_REASON(VX_RC_QUEUE_NOT_EMPTY),
    ZAI_REASON(VX_RC_QUEUE_TYPE),
    ZAI_REASON(VX_RC_ATTRIBUTES),
    ZAI_REASON(VX_RC_NAMES_TRUNCATED),
    ZAI_REASON(VX_RC_EXPIRY),
    ZAI_REASON(VX_RC_PRIORITY),
    ZAI_REASON(VX_RC_PERSISTENCE),
    ZAI_REASON(VX_RC_STORAGE),
    ZAI_REASON(VX_RC_UNEXPECTED),
    ZAI_REASON(ZAIS_RC_UNKNOWN_COMMAND),
    ZAI_REASON(ZAIS_RC_MESSAGE_NOT_VALID),
    ZAI_REASON(ZAIS_RC_PARAMETER_MISSING),
    ZAI_REASON(ZAIS_RC_PARAMETER_TYPE),
    ZAI_REASON(ZAIS_RC_PARAMETER_UNKNOWN),
    ZAI_REASON(ZAIS_RC_PARAMETER_VALUE),
    ZAI_REASON(ZAIS_RC_PARAMETER_REPEATED),
    ZAI_REASON(ZAIS_RC_UNKNOWN_QUEUE),
    ZAI_REASON(ZAIS_RC_QUEUE_EXISTS),
    ZAI_REASON(ZAIS_RC_QUEUE_IN_USE),
    ZAI_REASON(ZAIS_RC_QUEUE_NOT_EMPTY),
    ZAI_REASON(ZAIS_RC_QUEUE_TYPE),
    ZAI_REASON(ZAIS_RC_QMGR_ERROR),
    ZAI_REASON(ZAIS_RC_SERVER_HANDLE),
    ZAI_REASON(ZAIS_RC_SERVER_START),
};
#undef ZAI_REASON

}  // namespace

// Exact and case-sensitive: "Create-Queue" is not found.
std::optional<int32_t> commandByName(std::string_view name) {
  for (const CommandEntry& c : kCommands) {
    if (name == c.name) return c.command;
  }
  return std::nullopt;
}

const char* commandName(int32_t command) {
  for (const CommandEntry& c : kCommands) {
    if (command == c.command) return c.name;
  }
  return nullptr;
}

// The four kinds have a case each; the empty string after the switch serves a value outside the
// enumeration.
const char* kindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::kInteger:
      return "integer";
    case ValueKind::kString:
      return "string";
    case ValueKind::kByteString:
      return "bytes";
    case ValueKind::kInquiry:
      return "attributes";
  }
  return "";
}

// Splits the command's word list at blanks. "!queue-name queue-type purge" gives three entries in
// that order, the first with required true and its '!' removed before the lookup.
std::vector<CommandParameter> commandParameters(int32_t command) {
  std::vector<CommandParameter> out;
  for (const CommandTakes& t : kTakes) {
    if (t.command != command) continue;
    std::string_view rest = t.parameters;
    while (!rest.empty()) {
      size_t end = rest.find(' ');
      // For the last word end is npos, which substr takes as "up to the end"; the next line then
      // empties rest and ends the loop.
      std::string_view word = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      // front() needs a word that is not empty, so the lists in kTakes must put exactly one blank
      // between words and none in front.
      const bool required = word.front() == '!';
      if (required) word.remove_prefix(1);
      out.push_back({parameterByName(word), required});
    }
  }
  return out;
}

// Skips the first row of the selector, which is its main name, and joins the later ones. For the
// queue type the rows are "queue-type" and "type", so the result is "type"; a selector with one
// row gives an empty string.
std::string parameterAliases(int32_t selector) {
  std::string names;
  bool first = true;
  for (const ParameterName& p : kParameters) {
    if (p.selector != selector) continue;
    if (!first) names += (names.empty() ? "" : " ") + std::string(p.name);
    first = false;
  }
  return names;
}

// Joins the names in table order with a blank before each but the first: inhibit-get gives "no
// yes". A selector without named values gives an empty string.
std::string valueNames(int32_t selector) {
  std::string names;
  for (const ValueEntry& v : kValues) {
    if (v.selector == selector) names += (names.empty() ? "" : " ") + std::string(v.name);
  }
  return names;
}

// completionWords splits this string at blanks again, so a command name must not contain one.
std::string commandNames() {
  std::string names;
  for (const CommandEntry& c : kCommands) names += (names.empty() ? "" : " ") + std::string(c.name);
  return names;
}

// Lists the rows of the table as they stand, so the aliases "name" and "type" appear at the end.
std::string parameterNames() {
  std::string names;
  for (const ParameterName& p : kParameters)
    names += (names.empty() ? "" : " ") + std::string(p.name);
  return names;
}

// Aliases match too and return their own row, whose selector equals that of the main name.
const ParameterName* parameterByName(std::string_view name) {
  for (const ParameterName& p : kParameters) {
    if (name == p.name) return &p;
  }
  return nullptr;
}

// The first row wins, so the queue name selector gives "queue-name" and not its alias "name".
const char* selectorName(int32_t selector) {
  for (const ParameterName& p : kParameters) {
    if (selector == p.selector) return p.name;
  }
  return nullptr;
}

// The inquiry selector is tested before the ranges, so its kind does not depend on where its
// number lies. A number between the ranges, such as 4500, has no kind and gives nullopt.
std::optional<ValueKind> kindOfSelector(int32_t selector) {
  if (selector == ZAI_SEL_INQUIRY) return ValueKind::kInquiry;
  if (selector >= 1 && selector <= 2000) return ValueKind::kInteger;
  if (selector >= 2001 && selector <= 4000) return ValueKind::kString;
  if (selector >= 6001 && selector <= 8000) return ValueKind::kByteString;
  return std::nullopt;
}

// Both selector and name must match: "yes" is 1 for purge but nullopt for the queue type.
std::optional<int32_t> valueByName(int32_t selector, std::string_view name) {
  for (const ValueEntry& v : kValues) {
    if (selector == v.selector && name == v.name) return v.value;
  }
  return std::nullopt;
}

// The reverse of valueByName; the selector is needed because the number 1 alone could belong to
// several parameters.
const char* valueName(int32_t selector, int32_t value) {
  for (const ValueEntry& v : kValues) {
    if (selector == v.selector && value == v.value) return v.name;
  }
  return nullptr;
}

// Returns the first row with the number, should two identifiers ever share one.
const char* reasonName(int32_t reason) {
  for (const ReasonEntry& r : kReasons) {
    if (reason == r.reason) return r.name;
  }
  return nullptr;
}

// An unlisted code gives nullptr instead of a text, which leaves the wording to the caller.
const char* completionName(int32_t compcode) {
  switch (compcode) {
    case ZAI_CC_OK:
      return "ok";
    case ZAI_CC_WARNING:
      return "warning";
    case ZAI_CC_FAILED:
      return "failed";
    default:
      return nullptr;
  }
}

}  // namespace zaitool
