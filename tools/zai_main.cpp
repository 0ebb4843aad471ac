// zai: runs administration commands on the embedded queue manager, with its command server
// started in the process, and turns PCF messages into JSON and back.
//
//   zai exec [--qmgr NAME] [--wait MS] [--json] COMMAND [NAME=VALUE ...]
//   zai script [--qmgr NAME] [--wait MS] [--json] [--keep-going] FILE|-
//   zai decode [--json] FILE|-
//   zai encode FILE.json -o FILE
//   zai serve [--qmgr NAME]
//   zai help [COMMAND]            zai --version
//
// Exit status: 0 when everything completed, 1 for a warning (or when memory ran out), 2 for a
// failure or an error, 64 for a usage error. Errors go to standard error, results to standard
// output.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>

#include "help.h"
#include "input.h"
#include "names.h"
#include "pcf_json.h"
#include "render.h"
#include "request.h"
#include "script.h"
#include "serve.h"
#include "session.h"
#include "vxic.h"
#include "zai.h"

#ifndef ZAI_VERSION
#define ZAI_VERSION "unknown"
#endif

namespace {

using nlohmann::json;
using zaitool::Session;

constexpr int kWarning = 1;
constexpr int kError = 2;
constexpr int kUsage = 64;  // EX_USAGE
constexpr int kOutOfMemory = kWarning;

int complain(const std::string& where, const std::string& what, int status = kError) {
  std::cerr << "zai " << where << ": " << what << '\n';
  return status;
}

int exitStatus(const json& result) {
  int32_t cc = result.value("compCode", 0);
  return cc == ZAI_CC_OK ? 0 : cc == ZAI_CC_WARNING ? kWarning : kError;
}

struct RunOptions {
  std::string qmgr;
  std::string waitText;
  int32_t wait = zaitool::kDefaultWait;
  bool json = false;
  bool keepGoing = false;
};

// The command's name, or its number when it has none.
std::string commandLabel(const zaitool::Request& request) {
  if (request.verb == zaitool::Request::Verb::kPut) return "put";
  const char* name = zaitool::commandName(request.command);
  return name != nullptr ? name : "command " + std::to_string(request.command);
}

int runExec(const RunOptions& o, const std::vector<std::string>& words) {
  zaitool::Request request;
  std::string error;
  if (!zaitool::parseRequest(words, false, &request, &error)) {
    return complain("exec", error, kUsage);
  }
  Session session;
  if (!session.open(o.qmgr, &error)) return complain("exec", error);
  json result;
  if (!session.run(request, o.wait, &result, &error)) return complain("exec", error);
  if (o.json) {
    std::cout << result.dump(2) << '\n';
  } else {
    zaitool::printResult(result, std::cout, 0);
  }
  const int status = exitStatus(result);
  if (status != 0) {
    std::cout.flush();
    complain("exec", commandLabel(request) + ": " + zaitool::failureText(request, result));
  }
  return status;
}

// Runs one line of a script and shows its result; the line's exit status.
int runLine(const RunOptions& o, Session* session, const zaitool::ScriptLine& line,
            const std::string& where, std::string* error) {
  json result;
  if (!session->run(line.request, o.wait, &result, error)) return -1;
  const int status = exitStatus(result);
  if (o.json) {
    result["line"] = line.number;
    result["request"] = zaitool::textToJson(line.text);
    if (line.tolerated) result["tolerated"] = true;
    std::cout << result.dump() << '\n';
  } else {
    std::cout << "> " << (line.tolerated ? "try " : "") << line.text << '\n';
    zaitool::printResult(result, std::cout, 2);
  }
  std::cout.flush();
  if (status != 0 && !line.tolerated) {
    complain("script", where + ": " + commandLabel(line.request) + ": " +
                           zaitool::failureText(line.request, result));
  }
  return line.tolerated ? 0 : status;
}

// A file is parsed whole before anything runs; standard input runs line by line as it comes, so
// that another program can hold a session open.
int runScript(const RunOptions& o, const std::string& file, std::string* input) {
  const std::string name = zaitool::inputName(file);
  *input = name;
  std::string text, error;
  std::vector<zaitool::ScriptLine> lines;
  const bool streaming = file == "-";
  if (!streaming) {
    if (!zaitool::readInput(file, &text, &error)) {
      return complain("script", name + ": cannot be read: " + error);
    }
    std::istringstream in(text);
    if (!zaitool::parseScript(in, name, &lines, &error)) return complain("script", error, kUsage);
  }
  Session session;
  if (!session.open(o.qmgr, &error)) return complain("script", error);
  int status = 0;
  size_t next = 0;
  int number = 0;
  for (;;) {
    zaitool::ScriptLine line;
    if (streaming) {
      if (!std::getline(std::cin, text)) break;
      *input = name + ":" + std::to_string(++number);
      if (!zaitool::parseScriptLine(text, number, &line, &error)) {
        return complain("script", *input + ": " + error, kUsage);
      }
      if (line.text.empty()) continue;
    } else {
      if (next == lines.size()) break;
      line = std::move(lines[next++]);
      *input = name + ":" + std::to_string(line.number);
    }
    const int lineStatus = runLine(o, &session, line, *input, &error);
    if (lineStatus < 0) return complain("script", *input + ": " + error);
    status = std::max(status, lineStatus);
    if (lineStatus == kError && !o.keepGoing) {
      complain("script", *input + ": the command failed; stopping (--keep-going goes on)");
      break;
    }
  }
  return status;
}

int runDecode(bool asJson, const std::string& file, std::string* input) {
  const std::string name = zaitool::inputName(file);
  *input = name;
  std::string bytes, error;
  if (!zaitool::readInput(file, &bytes, &error)) {
    return complain("decode", name + ": cannot be read: " + error);
  }
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
    return complain("decode", name + ": longer than a message can be");
  }
  // The library is the judge of what a message is; it reads a copy whose empty lists are
  // short, so that judging takes memory in measure with the message.
  const std::string judged = zaitool::withEmptyListsShortened(bytes);
  int32_t bag = ZAI_NO_BAG, cc, rc, dc, dr;
  zaiVXCreateBag(ZAI_OPT_NONE, &bag, &cc, &rc);
  if (cc == ZAI_CC_OK) {
    zaiVXBufferToBag(ZAI_NO_BAG, static_cast<int32_t>(judged.size()), judged.data(), bag, &cc, &rc);
  }
  zaiVXDeleteBag(&bag, &dc, &dr);
  if (rc == ZAI_RC_NO_STORAGE) return complain("decode", name + ": out of memory", kOutOfMemory);
  if (cc != ZAI_CC_OK) {
    return complain(
        "decode", name + ": not a PCF message the library reads: " + zaitool::outcomeText(cc, rc));
  }
  json message;
  if (!zaitool::pcfToJson(bytes, &message, &error)) return complain("decode", name + ": " + error);
  if (asJson) {
    std::cout << message.dump(2) << '\n';
    return 0;
  }
  const json& h = message["header"];
  std::string label = "header type " + h["type"].dump() + ", version " + h["version"].dump() +
                      ", command " + h["command"].dump();
  if (h.contains("commandName")) label += " (" + h["commandName"].get<std::string>() + ")";
  label += ", message " + h["msgSeqNumber"].dump() + ", control " + h["control"].dump();
  zaitool::printMessage(label, message, std::cout);
  return 0;
}

int runEncode(const std::string& file, const std::string& output, std::string* input) {
  const std::string name = zaitool::inputName(file);
  *input = name;
  std::string text, bytes, error;
  if (!zaitool::readInput(file, &text, &error)) {
    return complain("encode", name + ": cannot be read: " + error);
  }
  json in;
  try {
    in = json::parse(text);
  } catch (const json::parse_error& e) {
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." without its tag.
    std::string what = e.what();
    const size_t tag = what.find("] ");
    return complain(
        "encode", name + ": not JSON: " + (tag == std::string::npos ? what : what.substr(tag + 2)));
  }
  if (!zaitool::jsonToPcf(in, &bytes, &error)) return complain("encode", name + ": " + error);
  if (output == "-") {
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  } else {
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      return complain("encode", output + ": cannot be written: " + std::strerror(errno));
    }
  }
  // A message can be made on purpose that the library refuses (a fixture of a fault): it is
  // written, and the refusal is a warning.
  int32_t bag = ZAI_NO_BAG, cc, rc, dc, dr;
  const std::string judged = zaitool::withEmptyListsShortened(bytes);
  zaiVXCreateBag(ZAI_OPT_NONE, &bag, &dc, &dr);
  zaiVXBufferToBag(ZAI_NO_BAG, static_cast<int32_t>(judged.size()), judged.data(), bag, &cc, &rc);
  zaiVXDeleteBag(&bag, &dc, &dr);
  if (cc == ZAI_CC_OK) return 0;
  complain("encode",
           output + ": written, but the library does not read it: " + zaitool::outcomeText(cc, rc));
  return kWarning;
}

// `zai help [TOPIC]`: the usage, a subcommand's, or an administration command's parameters.
int runHelp(CLI::App& app, const std::string& topic, bool names) {
  if (names) {
    std::cout << zaitool::completionWords(topic);
    return 0;
  }
  std::string text;
  if (topic.empty()) {
    std::cout << app.help();
  } else if (zaitool::commandHelp(topic, &text)) {
    std::cout << text;
  } else {
    for (CLI::App* sub : app.get_subcommands({})) {
      if (sub->get_name() == topic) return (std::cout << sub->help(), 0);
    }
    return complain("help", "no command or subcommand '" + topic + "'", kUsage);
  }
  return 0;
}

// `zai exec COMMAND ... --help` asks for the command's help: the first word after exec's own
// options that is not one of them.
const char* execCommandAskingHelp(int argc, char** argv) {
  if (argc < 3 || std::string(argv[1]) != "exec") return nullptr;
  const char* command = nullptr;
  bool help = false;
  for (int i = 2; i < argc; i++) {
    const std::string word = argv[i];
    if (word == "--help" || word == "-h") {
      help = true;
    } else if (command == nullptr && (word == "--qmgr" || word == "--wait")) {
      i++;
    } else if (command == nullptr && word.rfind("-", 0) != 0) {
      command = argv[i];
    }
  }
  return help && command != nullptr && zaitool::commandByName(command) ? command : nullptr;
}

int run(int argc, char** argv, std::string* input) {
  CLI::App app{"Administration commands on the embedded queue manager, and PCF messages as JSON.",
               "zai"};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("zai ") + ZAI_VERSION);
  app.footer("Exit status: 0 ok, 1 warning, 2 failure or error, 64 usage error.");
  RunOptions o;
  std::vector<std::string> words;
  std::string file, output, topic;

  auto runOptions = [&o](CLI::App* sub) {
    sub->add_option("--qmgr", o.qmgr,
                    std::string("queue manager to run on (default: ") + VX_DEFAULT_QMGR_NAME +
                        ", the default queue manager)")
        ->envname("ZAI_QMGR");
    sub->add_option("--wait", o.waitText,
                    "wait for each reply, milliseconds; -1: no limit (default: 30000, the "
                    "library's)");
    sub->add_flag("--json", o.json, "print the results as JSON");
  };
  const std::string names = "\nCommands: " + zaitool::commandNames() +
                            "\nParameters: " + zaitool::parameterNames() +
                            "\nBy number: COMMAND and SELECTOR=VALUE, the type by the selector's "
                            "range (integers 1-2000, strings 2001-4000, bytes 6001-8000 in hex)."
                            "\nzai help COMMAND lists a command's parameters.";
  CLI::App* exec = app.add_subcommand("exec", "run one command and print its replies");
  exec->footer(names);
  runOptions(exec);
  exec->add_option("command", words, "COMMAND [NAME=VALUE ...], by name or number")->required();
  CLI::App* script = app.add_subcommand("script", "run the commands of a script, one per line");
  script->footer(names +
                 "\nIn scripts also: put name=QUEUE text=TEXT count=N; `try` before a "
                 "command whose failure does not stop the script; # comments; double or single "
                 "quotes around values with blanks. From standard input (-), each line runs as "
                 "it comes.");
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
  bool completion = false;
  CLI::App* help = app.add_subcommand("help", "show the usage, or a command's parameters");
  help->add_option("topic", topic, "an administration command or a subcommand");
  help->add_flag("--names", completion, "list command names, or a command's NAME= (completion)");

  CLI::App* serve = app.add_subcommand("serve", "run the command server until SIGINT or SIGTERM");
  serve->add_option("--qmgr", o.qmgr, "queue manager to serve (default: the default one)")
      ->envname("ZAI_QMGR");

  if (const char* command = execCommandAskingHelp(argc, argv)) {
    return runHelp(app, command, false);
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);
    std::cerr << "zai: " << e.what() << " (zai --help shows the usage)\n";
    return kUsage;
  }
  if (!o.waitText.empty()) {
    std::string why;
    if (!zaitool::parseInt32(o.waitText, &o.wait, &why)) {
      std::cerr << "zai: --wait " << o.waitText << ": " << why << " (zai --help shows the usage)\n";
      return kUsage;
    }
  }
  if (*exec) return runExec(o, words);
  if (*script) return runScript(o, file, input);
  if (*decode) return runDecode(decodeJson, file, input);
  if (*help) return runHelp(app, topic, completion);
  if (*serve) return zaitool::runServe(o.qmgr);
  return runEncode(file, output, input);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string where = argc > 1 ? argv[1] : "";
  std::string input = "the command line";
  // Nothing escapes as an abort: what is not handled where it happens ends here, naming the
  // input it came from.
  try {
    return run(argc, argv, &input);
  } catch (const std::bad_alloc&) {
    return complain(where, input + ": out of memory", kOutOfMemory);
  } catch (const std::exception& e) {
    return complain(where, input + ": " + e.what());
  }
}
