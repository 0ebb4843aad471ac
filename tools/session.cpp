/*
 * Connects to a queue manager, makes sure a command server is at work there and runs requests
 * against it. A command's parameters go into an admin bag, through zaiVXExecute, and come back as
 * reply bags that are turned into JSON; a put goes straight to the queue instead. A command that
 * fails still yields a result holding its codes, which printResult and failureText put into words.
 * A successful open has to come before run.
 */
#include "session.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "bag_json.h"
#include "names.h"
#include "pcf_json.h"
#include "render.h"
#include "vxic.h"
#include "zai.h"

namespace zaitool {
namespace {

using nlohmann::json;

std::string codesText(int32_t cc, int32_t rc) {
  return "completion code " + std::to_string(cc) + ", reason " + std::to_string(rc);
}

// Bags deleted at the end of a request, whatever happens in between.
class Bags {
 public:
  ~Bags() {
    int32_t cc, rc;
    for (int32_t& bag : bags_) zaiVXDeleteBag(&bag, &cc, &rc);
  }
  // Returns ZAI_NO_BAG with *error set on failure. Only bags that were really created are
  // recorded, so the destructor has nothing else to delete.
  int32_t create(int32_t options, std::string* error) {
    int32_t bag = ZAI_NO_BAG, cc, rc;
    zaiVXCreateBag(options, &bag, &cc, &rc);
    if (cc != ZAI_CC_OK) {
      *error = "creating a bag: " + codesText(cc, rc);
      return ZAI_NO_BAG;
    }
    bags_.push_back(bag);
    return bag;
  }

 private:
  std::vector<int32_t> bags_;
};

bool addParameter(int32_t bag, const Parameter& p, std::string* error) {
  int32_t cc = ZAI_CC_OK, rc = ZAI_RC_NONE;
  const auto length = static_cast<int32_t>(p.bytes.size());
  switch (p.kind) {
    case ValueKind::kInteger:
      zaiVXAddInteger(bag, p.selector, p.integer, &cc, &rc);
      break;
    case ValueKind::kString:
      zaiVXAddString(bag, p.selector, length, p.bytes.data(), &cc, &rc);
      break;
    case ValueKind::kByteString:
      zaiVXAddByteString(bag, p.selector, length,
                         reinterpret_cast<const unsigned char*>(p.bytes.data()), &cc, &rc);
      break;
    case ValueKind::kInquiry:
      // Each attribute is an inquiry item of its own. The first one refused ends the loop with its
      // codes still in cc and rc for the check below; an empty list adds nothing and counts as
      // success.
      for (int32_t attribute : p.attributes) {
        zaiVXAddInquiry(bag, attribute, &cc, &rc);
        if (cc != ZAI_CC_OK) break;
      }
      break;
  }
  if (cc == ZAI_CC_OK) return true;
  const char* name = selectorName(p.selector);
  *error = "parameter " + (name != nullptr ? std::string(name) + " (" : std::string()) +
           std::to_string(p.selector) + (name != nullptr ? ")" : "") + ": " + outcomeText(cc, rc);
  return false;
}

// How many handles are open for input on the command queue; 0 when that cannot be told.
int32_t commandQueueReaders(int32_t hconn) {
  VXOD od = VXOD_DEFAULT;
  // The length leaves out the literal's terminating zero, so the rest of the field stays as
  // VXOD_DEFAULT set it.
  std::memcpy(od.ObjectName, VX_COMMAND_QUEUE_NAME, sizeof VX_COMMAND_QUEUE_NAME - 1);
  int32_t hobj = VX_HO_UNUSABLE, cc, rc, readers = 0, selector = VX_SEL_OPEN_INPUT_COUNT;
  VXOPEN(hconn, &od, VX_OO_INQUIRE, &hobj, &cc, &rc);
  if (cc != VX_CC_OK) return 0;
  VXINQ(hconn, hobj, 1, &selector, 1, &readers, 0, nullptr, &cc, &rc);
  if (cc != VX_CC_OK) readers = 0;
  VXCLOSE(hconn, &hobj, VX_CO_NONE, &cc, &rc);
  return readers;
}

}  // namespace

Session::~Session() {
  int32_t cc, rc;
  // The server was started on hconn_, so it is stopped while that connection still exists. It is
  // null when another server was found or none was started.
  if (server_ != nullptr) zaiServerStop(&server_, &cc, &rc);
  if (hconn_ != -1) VXDISC(&hconn_, &cc, &rc);
}

bool Session::open(const std::string& qmgr, std::string* error) {
  int32_t cc, rc;
  VXCONN(qmgr.c_str(), &hconn_, &cc, &rc);
  if (cc != VX_CC_OK) {
    // Marks the session as unconnected again, so that the destructor does not disconnect a handle
    // that never worked.
    hconn_ = -1;
    *error = "connecting to queue manager '" + qmgr + "': " + outcomeText(cc, rc);
    return false;
  }
  // A command server that serves the queue manager already, in this process or another, runs
  // the commands; otherwise one is started here for the session.
  if (commandQueueReaders(hconn_) > 0) return true;
  // Also reached when the number of readers could not be told, since that counts as 0. If the
  // start fails, hconn_ stays set and the destructor disconnects it.
  zaiServerStart(hconn_, &server_, &cc, &rc);
  if (cc != ZAI_CC_OK) {
    *error = "starting the command server: " + outcomeText(cc, rc);
    return false;
  }
  return true;
}

bool Session::run(const Request& request, int32_t wait, json* result, std::string* error) {
  if (request.verb == Request::Verb::kPut) return put(request, result);
  return execute(request, wait, result, error);
}

// Returns false only when a bag could not be built or a reply could not be read. A command that
// ran and failed returns true, with its codes in the result.
bool Session::execute(const Request& request, int32_t wait, json* result, std::string* error) {
  Bags bags;
  int32_t command = bags.create(ZAI_OPT_ADMIN_BAG, error);
  int32_t response = bags.create(ZAI_OPT_ADMIN_BAG, error);
  if (command == ZAI_NO_BAG || response == ZAI_NO_BAG) return false;
  for (const Parameter& p : request.parameters) {
    if (!addParameter(command, p, error)) return false;
  }
  // Without a wait of the caller's no options bag is made, and ZAI_NO_BAG is passed in its place.
  int32_t options = ZAI_NO_BAG, cc, rc;
  if (wait != kDefaultWait) {
    options = bags.create(ZAI_OPT_NONE, error);
    if (options == ZAI_NO_BAG) return false;
    zaiVXAddInteger(options, ZAI_SEL_WAIT_INTERVAL, wait, &cc, &rc);
  }
  zaiVXExecute(hconn_, request.command, options, command, response, 0, 0, &cc, &rc);
  json replies = json::array();
  // The calls that read the replies get codes of their own, because cc and rc still hold the
  // command's outcome for the result.
  int32_t count = 0, c2, r2;
  zaiVXCountItems(response, ZAI_SEL_REPLY_BAG, &count, &c2, &r2);
  for (int32_t i = 0; i < count; i++) {
    int32_t reply = ZAI_NO_BAG;
    json message;
    zaiVXInquireBag(response, ZAI_SEL_REPLY_BAG, i, &reply, &c2, &r2);
    if (c2 != ZAI_CC_OK || !bagToJson(reply, &message, error)) {
      // When the bag could not be fetched, the text comes from the codes; otherwise bagToJson has
      // set it. Either way the reply's number, counted from 1, goes in front.
      if (c2 != ZAI_CC_OK) *error = codesText(c2, r2);
      *error = "reading reply " + std::to_string(i + 1) + ": " + *error;
      return false;
    }
    replies.push_back(std::move(message));
  }
  *result = json{{"command", request.command},
                 {"compCode", cc},
                 {"reason", rc},
                 {"replies", std::move(replies)}};
  addHeaderNames(result);
  return true;
}

bool Session::put(const Request& request, json* result) {
  VXOD od = VXOD_DEFAULT;
  std::memcpy(od.ObjectName, request.queue.data(),
              std::min(request.queue.size(), sizeof od.ObjectName));
  int32_t hobj = VX_HO_UNUSABLE, cc, rc, put = 0;
  VXOPEN(hconn_, &od, VX_OO_OUTPUT, &hobj, &cc, &rc);
  // Stops at the first message that fails, so put holds how many went in before it and cc and rc
  // tell why. A failed open skips the loop and reports 0 messages.
  while (cc == VX_CC_OK && put < request.count) {
    VXMD md = VXMD_DEFAULT;
    std::memcpy(md.Format, "TEXT    ", sizeof md.Format);
    VXPMO pmo = VXPMO_DEFAULT;
    std::string text = request.text;
    VXPUT(hconn_, hobj, &md, &pmo, static_cast<int32_t>(text.size()), text.data(), &cc, &rc);
    if (cc == VX_CC_OK) put++;
  }
  if (hobj != VX_HO_UNUSABLE) {
    // Closing has separate codes, so it cannot overwrite the outcome of the puts.
    int32_t c2, r2;
    VXCLOSE(hconn_, &hobj, VX_CO_NONE, &c2, &r2);
  }
  *result = json{{"put", put}, {"compCode", cc}, {"reason", rc}};
  return true;
}

std::string failureText(const Request& request, const json& result) {
  const int32_t cc = result.value("compCode", 0), rc = result.value("reason", 0);
  std::string text = outcomeText(cc, rc);
  if (rc == ZAI_RC_PARAMETER_MISSING) {
    for (const CommandParameter& c : commandParameters(request.command)) {
      // A parameter counts as missing only if the command requires it and no parameter of the
      // request has its selector. For clear-queue without a name this adds "; queue-name (name) is
      // missing".
      bool present = false;
      for (const Parameter& p : request.parameters) {
        present = present || p.selector == c.parameter->selector;
      }
      if (c.required && !present) {
        const std::string aliases = parameterAliases(c.parameter->selector);
        text += std::string("; ") + c.parameter->name +
                (aliases.empty() ? "" : " (" + aliases + ")") + " is missing";
      }
    }
  }
  if (!result.contains("replies")) return text;
  for (const json& reply : result["replies"]) {
    const int32_t replyReason = reply["header"].value("reason", 0);
    if (reply["header"].value("compCode", 0) == ZAI_CC_OK) continue;
    text += "; reply: reason " + std::to_string(replyReason);
    if (const char* name = reasonName(replyReason)) text += std::string(" ") + name;
    for (const json& p : reply["parameters"]) {
      // Only a numeric error selector can be named. For 2016 this adds ", parameter queue-name"; a
      // selector without a name is shown as its number.
      if (p.value("selector", 0) != ZAIS_SEL_ERROR_SELECTOR || !p["value"].is_number()) continue;
      const int32_t selector = p["value"].get<int32_t>();
      const char* name = selectorName(selector);
      text += ", parameter " + (name != nullptr ? std::string(name) : std::to_string(selector));
    }
    break;
  }
  return text;
}

void printResult(const json& result, std::ostream& out, int indent) {
  const std::string pad(static_cast<size_t>(indent), ' ');
  const int32_t cc = result.value("compCode", 0), rc = result.value("reason", 0);
  if (result.contains("put")) {
    out << pad << outcomeText(cc, rc) << ": " << result["put"].get<int32_t>() << " messages put\n";
    return;
  }
  const json& replies = result["replies"];
  // The short form needs a single reply without parameters. An empty success with several replies
  // is still listed reply by reply.
  if (cc == ZAI_CC_OK && replies.size() == 1 && replies[0]["parameters"].empty()) {
    out << pad << "ok\n";
    return;
  }
  for (size_t i = 0; i < replies.size(); i++) {
    std::ostringstream lines;
    printMessage("reply " + std::to_string(i + 1) + " of " + std::to_string(replies.size()),
                 replies[i], lines);
    // The message is printed to a string first, so that every one of its lines gets the indent,
    // not just the first.
    std::istringstream in(lines.str());
    for (std::string line; std::getline(in, line);) out << pad << line << '\n';
  }
  // A reason other than ZAI_RC_NONE is shown even when the completion code is ok.
  if (cc != ZAI_CC_OK || rc != ZAI_RC_NONE) out << pad << "command " << outcomeText(cc, rc) << '\n';
}

}  // namespace zaitool
