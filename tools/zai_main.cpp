// zai: runs administration commands on the embedded queue manager, with its command server
// started in the process, and turns PCF messages into JSON and back.
//
//   zai exec [--qmgr NAME] [--wait MS] [--json] COMMAND [NAME=VALUE ...]
//   zai script [--qmgr NAME] [--wait MS] [--json] [--keep-going] FILE|-
//   zai decode [--json] FILE|-
//   zai encode FILE.json -o FILE
//   zai serve [--qmgr NAME]
//
// Exit status: 0 when everything completed, 1 for a warning, 2 for a failure or an error.
#include <CLI/CLI.hpp>
#include <climits>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "bag_json.h"
#include "names.h"
#include "pcf_json.h"
#include "render.h"
#include "request.h"
#include "script.h"
#include "serve.h"
#include "session.h"
#include "zai.h"

namespace {

using nlohmann::json;
using zaitool::Session;

constexpr int kError = 2;

int complain(const std::string& where, const std::string& what) {
  std::cerr << "zai " << where << ": " << what << '\n';
  return kError;
}

int exitStatus(const json& result) {
  int32_t cc = result.value("compCode", 0);
  return cc == ZAI_CC_OK ? 0 : cc == ZAI_CC_WARNING ? 1 : kError;
}

bool readInput(const std::string& file, std::string* bytes) {
  if (file == "-") {
    bytes->assign(std::istreambuf_iterator<char>(std::cin), {});
    return !std::cin.bad();
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

struct RunOptions {
  std::string qmgr;
  int32_t wait = zaitool::kDefaultWait;
  bool json = false;
  bool keepGoing = false;
};

int runExec(const RunOptions& o, const std::vector<std::string>& words) {
  zaitool::Request request;
  std::string error;
  if (!zaitool::parseRequest(words, false, &request, &error)) return complain("exec", error);
  Session session;
  if (!session.open(o.qmgr, &error)) return complain("exec", error);
  json result;
  if (!session.run(request, o.wait, &result, &error)) return complain("exec", error);
  if (o.json) {
    std::cout << result.dump(2) << '\n';
  } else {
    zaitool::printResult(result, std::cout, 0);
  }
  return exitStatus(result);
}

int runScript(const RunOptions& o, const std::string& file) {
  std::string text, error;
  if (!readInput(file, &text)) return complain("script", file + ": cannot be read");
  std::istringstream in(text);
  std::vector<zaitool::ScriptLine> lines;
  if (!zaitool::parseScript(in, file == "-" ? "stdin" : file, &lines, &error)) {
    return complain("script", error);
  }
  Session session;
  if (!session.open(o.qmgr, &error)) return complain("script", error);
  int status = 0;
  for (const zaitool::ScriptLine& line : lines) {
    const std::string where = file + ":" + std::to_string(line.number);
    json result;
    if (!session.run(line.request, o.wait, &result, &error))
      return complain("script", where + ": " + error);
    int lineStatus = exitStatus(result);
    if (o.json) {
      result["line"] = line.number;
      result["request"] = line.text;
      if (line.tolerated) result["tolerated"] = true;
      std::cout << result.dump() << '\n';
    } else {
      std::cout << "> " << (line.tolerated ? "try " : "") << line.text << '\n';
      zaitool::printResult(result, std::cout, 2);
    }
    std::cout.flush();
    if (line.tolerated) continue;
    status = std::max(status, lineStatus);
    if (lineStatus == kError && !o.keepGoing) {
      complain("script", where + ": the command failed; stopping (--keep-going goes on)");
      break;
    }
  }
  return status;
}

int runDecode(bool asJson, const std::string& file) {
  std::string bytes, error;
  if (!readInput(file, &bytes)) return complain("decode", file + ": cannot be read");
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
    return complain("decode", file + ": longer than a message can be");
  }
  int32_t bag = ZAI_NO_BAG, cc, rc;
  zaiVXCreateBag(ZAI_OPT_NONE, &bag, &cc, &rc);
  zaiVXBufferToBag(ZAI_NO_BAG, static_cast<int32_t>(bytes.size()), bytes.data(), bag, &cc, &rc);
  json message;
  bool ok = cc == ZAI_CC_OK;
  if (!ok) {
    error = "not a PCF message the library reads: " + zaitool::outcomeText(cc, rc);
  } else if (asJson) {
    ok = zaitool::pcfToJson(bytes, &message, &error);
  } else {
    ok = zaitool::bagToJson(bag, &message, &error);
  }
  zaiVXDeleteBag(&bag, &cc, &rc);
  if (!ok) return complain("decode", file + ": " + error);
  if (asJson) {
    std::cout << message.dump(2) << '\n';
    return 0;
  }
  const json& h = message["header"];
  std::string label = "header type " + h["type"].dump() + ", version " + h["version"].dump() +
                      ", command " + h["command"].dump();
  if (const char* name = zaitool::commandName(h["command"].get<int32_t>())) {
    label += std::string(" (") + name + ")";
  }
  label += ", message " + h["msgSeqNumber"].dump() + ", control " + h["control"].dump();
  zaitool::printMessage(label, message, std::cout);
  return 0;
}

int runEncode(const std::string& file, const std::string& output) {
  std::string text, bytes, error;
  if (!readInput(file, &text)) return complain("encode", file + ": cannot be read");
  json in = json::parse(text, nullptr, false);
  if (in.is_discarded()) return complain("encode", file + ": not JSON");
  if (!zaitool::jsonToPcf(in, &bytes, &error)) return complain("encode", file + ": " + error);
  if (output == "-") {
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  } else {
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return complain("encode", output + ": cannot be written");
  }
  // A message can be made on purpose that the library refuses (a fixture of a fault): it is
  // written, and the refusal is a warning.
  int32_t bag = ZAI_NO_BAG, cc, rc, dc, dr;
  zaiVXCreateBag(ZAI_OPT_NONE, &bag, &dc, &dr);
  zaiVXBufferToBag(ZAI_NO_BAG, static_cast<int32_t>(bytes.size()), bytes.data(), bag, &cc, &rc);
  zaiVXDeleteBag(&bag, &dc, &dr);
  if (cc == ZAI_CC_OK) return 0;
  complain("encode",
           output + ": written, but the library does not read it: " + zaitool::outcomeText(cc, rc));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Administration commands on the embedded queue manager, and PCF messages as JSON."};
  app.require_subcommand(1);
  RunOptions o;
  std::vector<std::string> words;
  std::string file, output;

  auto runOptions = [&o](CLI::App* sub) {
    sub->add_option("--qmgr", o.qmgr, "queue manager to run on (default: the default one)")
        ->envname("ZAI_QMGR");
    sub->add_option("--wait", o.wait, "wait for each reply, milliseconds (-1: no limit)");
    sub->add_flag("--json", o.json, "print the results as JSON");
  };
  const std::string names = "\nCommands: " + zaitool::commandNames() +
                            "\nParameters: " + zaitool::parameterNames() +
                            "\nBy number: COMMAND and SELECTOR=VALUE, the type by the selector's "
                            "range (integers 1-2000, strings 2001-4000, bytes 6001-8000 in hex).";
  CLI::App* exec = app.add_subcommand("exec", "run one command and print its replies");
  exec->footer(names);
  runOptions(exec);
  exec->add_option("command", words, "COMMAND [NAME=VALUE ...], by name or number")->required();
  CLI::App* script = app.add_subcommand("script", "run the commands of a script, one per line");
  script->footer(names +
                 "\nIn scripts also: put name=QUEUE text=TEXT count=N; `try` before a "
                 "command whose failure does not stop the script; # comments.");
  runOptions(script);
  script->add_flag("--keep-going", o.keepGoing, "go on after a failed command");
  script->add_option("file", file, "the script, or - for standard input")->required();
  bool decodeJson = false;
  CLI::App* decode = app.add_subcommand("decode", "print a PCF message held in a file");
  decode->add_flag("--json", decodeJson, "print it as JSON, structure by structure");
  decode->add_option("file", file, "the message, or - for standard input")->required();
  CLI::App* encode = app.add_subcommand("encode", "write a PCF message from its JSON");
  encode->add_option("file", file, "the JSON, or - for standard input")->required();
  encode->add_option("-o,--output", output, "the message file, or - for standard output")
      ->required();

  CLI::App* serve = app.add_subcommand("serve", "run the command server until SIGINT or SIGTERM");
  serve->add_option("--qmgr", o.qmgr, "queue manager to serve (default: the default one)")
      ->envname("ZAI_QMGR");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);
    std::cerr << "zai: " << e.what() << " (zai --help shows the usage)\n";
    return kError;
  }
  if (*exec) return runExec(o, words);
  if (*script) return runScript(o, file);
  if (*decode) return runDecode(decodeJson, file);
  if (*serve) return zaitool::runServe(o.qmgr);
  return runEncode(file, output);
}
