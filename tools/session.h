// A session of the command line on a queue manager: a connection with a command server serving
// it, requests run through zaiVXExecute, results as JSON. One thread.
#ifndef ZAI_TOOLS_SESSION_H
#define ZAI_TOOLS_SESSION_H

#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "request.h"
#include "zai_server.h"

namespace zaitool {

// No wait interval of the caller's: the library's own applies.
constexpr int32_t kDefaultWait = INT32_MIN;

class Session {
 public:
  Session() = default;
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Connects to the queue manager `qmgr` (empty: the default one) and starts its command server
  // unless one reads its command queue already (a zai serve of another process).
  bool open(const std::string& qmgr, std::string* error);

  // Runs a request. The result is {"compCode", "reason", "replies": [message, ...]} for a command
  // (the messages as in pcf_json.h), {"compCode", "reason", "put": n} for a put. False with
  // *error when the request could not be made (its bag could not be built).
  bool run(const Request& request, int32_t wait, nlohmann::json* result, std::string* error);

 private:
  bool execute(const Request& request, int32_t wait, nlohmann::json* result, std::string* error);
  bool put(const Request& request, nlohmann::json* result);

  int32_t hconn_ = -1;
  zaiSERVER* server_ = nullptr;
};

// The result in text, each line indented by `indent` blanks: "ok" for one empty reply that
// succeeded; otherwise each reply's outcome and items, then the outcome of the command when it
// is not ok.
void printResult(const nlohmann::json& result, std::ostream& out, int indent);

// One line on what went wrong when a result is not ok: the command's outcome, the parameters
// it needs and lacks when that is the reason, and the first failed reply's reason and the
// parameter it names.
std::string failureText(const Request& request, const nlohmann::json& result);

}  // namespace zaitool

#endif  // ZAI_TOOLS_SESSION_H
