// The zai command line as a user runs it: the built program with its arguments, its output, its
// error lines and its exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "zai.h"

extern char** environ;

namespace {

using nlohmann::json;

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void spit(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class ZaiCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zai_cli_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs `zai ARGS` through the shell, with `input` on standard input.
  Ran zai(const std::string& args, const std::string& input = "") {
    spit(path("stdin"), input);
    std::string command = std::string("'") + ZAI_CLI + "' " + args + " <'" + path("stdin") +
                          "' >'" + path("stdout") + "' 2>'" + path("stderr") + "'";
    int raw = std::system(command.c_str());
    Ran run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = slurp(path("stdout"));
    run.err = slurp(path("stderr"));
    return run;
  }

  std::string dir_;
};

TEST_F(ZaiCliTest, ExecPrintsEveryReplyWithNamesAndExitsZero) {
  Ran r = zai("exec inquire-queue name=SYSTEM.* attrs=max-depth,queue-type");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "reply 1 of 2: ok\n"
            "  queue-name (2016)          string        \"SYSTEM.ADMIN.COMMAND.QUEUE\"\n"
            "  queue-type (20)            integer       1 (local)\n"
            "  max-depth (15)             integer       5000\n"
            "reply 2 of 2: ok\n"
            "  queue-name (2016)          string        \"SYSTEM.DEFAULT.MODEL.QUEUE\"\n"
            "  queue-type (20)            integer       2 (model)\n"
            "  max-depth (15)             integer       5000\n");
}

TEST_F(ZaiCliTest, ExecByNumberJsonAndQueueManagerName) {
  Ran r = zai("exec --json --qmgr QM.ONE --wait 5000 2 1074=1901");
  ASSERT_EQ(r.status, 0) << r.err;
  json result = json::parse(r.out);
  EXPECT_EQ(result["command"], 2);
  EXPECT_EQ(result["compCode"], 0);
  ASSERT_EQ(result["replies"].size(), 1u);
  const json& reply = result["replies"][0];
  EXPECT_EQ(reply["header"]["type"], 2);
  EXPECT_EQ(reply["header"]["control"], 1);
  ASSERT_EQ(reply["parameters"].size(), 2u);
  EXPECT_EQ(reply["parameters"][0], (json{{"selector", 2015},
                                          {"name", "qmgr-name"},
                                          {"type", "string"},
                                          {"ccsid", 0},
                                          {"value", "QM.ONE"}}));
  EXPECT_EQ(reply["parameters"][1]["name"], "queue-count");
}

TEST_F(ZaiCliTest, AFailedCommandShowsItsReasonsAndExitsTwo) {
  Ran r = zai("exec delete-queue name=NO.SUCH.QUEUE");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out,
            "reply 1 of 1: failed: completion code 2, reason 4008 ZAIS_RC_UNKNOWN_QUEUE\n"
            "  error-selector (1910)      integer       2016 (queue-name)\n"
            "  error-reason (1911)        integer       2503 (VX_RC_UNKNOWN_QUEUE)\n"
            "command failed: completion code 2, reason 3008 ZAI_RC_COMMAND_FAILED\n");
  // A command the library itself refuses, before anything is sent: no replies.
  r = zai("exec clear-queue");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "command failed: completion code 2, reason 2321 ZAI_RC_PARAMETER_MISSING\n");
}

TEST_F(ZaiCliTest, UsageErrorsSayInOneLineWhatAndWhere) {
  struct Case {
    const char* args;
    const char* err;
  } cases[] = {
      {"exec create-queue name=A max-dept=5",
       "zai exec: 'max-dept=5': unknown parameter 'max-dept'\n"},
      {"exec frob", "zai exec: unknown command 'frob'\n"},
      {"exec put name=A", "zai exec: unknown command 'put'\n"},
      {"exec --qmgr 'A*B' inquire-qmgr",
       "zai exec: connecting to queue manager 'A*B': failed: completion code 2, reason 2516 "
       "VX_RC_QMGR_NAME\n"},
      {"decode nowhere.bin", "zai decode: nowhere.bin: cannot be read\n"},
  };
  for (const Case& c : cases) {
    Ran r = zai(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
  }
  for (const char* args : {"", "frob", "exec", "exec --wait soon inquire-qmgr", "encode x.json"}) {
    Ran r = zai(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.err.rfind("zai: ", 0), 0u) << args << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
  }
  EXPECT_EQ(zai("--help").status, 0);
}

TEST_F(ZaiCliTest, TheExampleScriptRunsToItsEnd) {
  Ran r = zai(std::string("script '") + ZAI_EXAMPLES + "/queues.zai'");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  // Three messages counted, the failing command shown, the deleted queue gone.
  EXPECT_NE(r.out.find("  current-depth (3)          integer       3\n"), std::string::npos)
      << r.out;
  EXPECT_NE(
      r.out.find("> try delete-queue name=APP.ORDERS.OUT\n"
                 "  reply 1 of 1: failed: completion code 2, reason 4008 ZAIS_RC_UNKNOWN_QUEUE\n"),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("> put name=APP.ORDERS.IN text=\"order 1\" count=3\n  ok: 3 messages put\n"),
            std::string::npos)
      << r.out;
}

TEST_F(ZaiCliTest, AScriptStopsAtItsFirstFailureUnlessToldToGoOn) {
  const std::string script =
      "create-queue name=A\n"
      "create-queue name=A   # exists already\n"
      "inquire-queue-names name=A\n";
  spit(path("s.zai"), script);
  Ran r = zai("script '" + path("s.zai") + "'");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out.find("inquire-queue-names"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "zai script: " + path("s.zai") +
                       ":2: the command failed; stopping (--keep-going goes on)\n");

  r = zai("script --keep-going -", script);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("> inquire-queue-names name=A\n  reply 1 of 1: ok\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.err, "");

  r = zai("script --json -", "try create-queue name=A\ncreate-queue name=A\n");
  EXPECT_EQ(r.status, 2);
  std::istringstream lines(r.out);
  std::string first, second;
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_EQ(json::parse(first)["compCode"], 0);
  EXPECT_EQ(json::parse(second)["line"], 2);
  EXPECT_EQ(json::parse(second)["replies"][0]["header"]["reason"], 4009);
}

TEST_F(ZaiCliTest, AScriptWithAFaultRunsNothing) {
  Ran r = zai("script -", "create-queue name=A\ncreate-queue name=B max-depth=lots\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "zai script: stdin:2: 'max-depth=lots': not an integer\n");
}

// A message made by the library's writer, with a list, a group and a byte string.
std::string libraryMessage() {
  int32_t bag = ZAI_NO_BAG, group = ZAI_NO_BAG, cc, rc, length = 0;
  zaiVXCreateBag(ZAI_OPT_LIST_FORM | ZAI_OPT_REORDER, &bag, &cc, &rc);
  zaiVXCreateBag(ZAI_OPT_GROUP_BAG, &group, &cc, &rc);
  zaiVXAddInteger(group, 1, 7, &cc, &rc);
  zaiVXAddString(bag, 2016, -1, "APP.*", &cc, &rc);
  zaiVXAddInteger(bag, 1002, 3, &cc, &rc);  // an always-list selector: one list of both
  zaiVXAddInteger(bag, 1002, 15, &cc, &rc);
  zaiVXAddByteString(bag, 7001, 3, reinterpret_cast<const unsigned char*>("\1\2\3"), &cc, &rc);
  zaiVXAddBag(bag, 8001, group, &cc, &rc);
  EXPECT_EQ(cc, 0) << "reason " << rc;
  zaiVXSetInteger(bag, ZAI_SEL_TYPE, ZAI_INDEX_ONLY, 1, &cc, &rc);
  zaiVXSetInteger(bag, ZAI_SEL_COMMAND, ZAI_INDEX_ONLY, 13, &cc, &rc);
  std::string bytes(4096, '\0');
  zaiVXBagToBuffer(ZAI_NO_BAG, bag, 4096, bytes.data(), &length, &cc, &rc);
  EXPECT_EQ(cc, 0) << "reason " << rc;
  zaiVXDeleteBag(&bag, &cc, &rc);
  bytes.resize(static_cast<size_t>(length));
  return bytes;
}

TEST_F(ZaiCliTest, DecodeThenEncodeGivesTheSameBytes) {
  const std::string bytes = libraryMessage();
  spit(path("m.bin"), bytes);
  Ran r = zai("decode --json '" + path("m.bin") + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  json message = json::parse(r.out);
  EXPECT_EQ(message["header"]["command"], 13);
  EXPECT_EQ(message["parameters"][1]["type"], "integer-list");
  EXPECT_EQ(message["parameters"][1]["values"], (json{3, 15}));
  EXPECT_EQ(message["parameters"][3]["type"], "group");
  spit(path("m.json"), r.out);
  r = zai("encode '" + path("m.json") + "' -o '" + path("again.bin") + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(path("again.bin")), bytes);

  r = zai("decode - ", bytes);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            "header type 1, version 3, command 13 (inquire-queue), message 1, control 1: ok");
  EXPECT_NE(r.out.find("  1002                       integer       3\n"), std::string::npos)
      << r.out;
  EXPECT_NE(
      r.out.find(
          "  8001                       group\n    1                          integer       7\n"),
      std::string::npos)
      << r.out;
}

TEST_F(ZaiCliTest, EncodeThenDecodeGivesTheSameJson) {
  const json message = json::parse(R"({
    "header": {"type": 2, "version": 1, "command": 18, "msgSeqNumber": 1, "control": 1,
               "compCode": 0, "reason": 0},
    "parameters": [{"type": "string-list", "selector": 3011, "name": "queue-names", "ccsid": 0,
                    "elementLength": 5, "values": ["A.B  ", "C.DEF"]}]})");
  spit(path("m.json"), message.dump());
  Ran r = zai("encode '" + path("m.json") + "' -o -");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.size(), 36u + 36u);
  r = zai("decode --json -", r.out);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(json::parse(r.out), message);
}

TEST_F(ZaiCliTest, EncodeWarnsOfAMessageTheLibraryRefusesAndDecodeRefusesIt) {
  spit(path("bad.json"), R"({"header": {"version": 4}, "parameters": []})");
  Ran r = zai("encode '" + path("bad.json") + "' -o '" + path("bad.bin") + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zai encode: " + path("bad.bin") +
                       ": written, but the library does not read it: failed: completion code 2, "
                       "reason 2303 ZAI_RC_PCF_HEADER\n");
  EXPECT_EQ(slurp(path("bad.bin")).size(), 36u);
  r = zai("decode '" + path("bad.bin") + "'");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zai decode: " + path("bad.bin") +
                       ": not a PCF message the library reads: failed: completion code 2, reason "
                       "2303 ZAI_RC_PCF_HEADER\n");
  spit(path("typo.json"), R"({"header": {}, "parameters": [{"type": "integer", "selector": 1}]})");
  r = zai("encode '" + path("typo.json") + "' -o '" + path("x.bin") + "'");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zai encode: " + path("typo.json") + ": parameters[0]: no \"value\"\n");
  spit(path("nojson.json"), "{");
  r = zai("encode '" + path("nojson.json") + "' -o '" + path("x.bin") + "'");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zai encode: " + path("nojson.json") + ": not JSON\n");
}

// A queue manager in a file, served by `zai serve` in a process of its own: commands of other
// processes go through it (its failure lines show them), and SIGTERM ends it with status 0.
TEST_F(ZaiCliTest, ServeRunsTheCommandsOfOtherProcessesUntilSigterm) {
  setenv("VXIC_QMGRS", ("SERVED=file:" + path("served.db")).c_str(), 1);
  // Spawned rather than forked: the test process's fork handlers have no part in this.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, path("serve.err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  char* argv[] = {const_cast<char*>(ZAI_CLI), const_cast<char*>("serve"),
                  const_cast<char*>("--qmgr"), const_cast<char*>("SERVED"), nullptr};
  pid_t serve = -1;
  ASSERT_EQ(posix_spawn(&serve, ZAI_CLI, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  auto waitFor = [&](const std::string& text) {
    for (int i = 0; i < 1000 && slurp(path("serve.err")).find(text) == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return slurp(path("serve.err"));
  };
  EXPECT_EQ(waitFor("\n"), "zai serve: serving queue manager SERVED\n");

  Ran r = zai("exec --qmgr SERVED create-queue name=APP.IN");
  EXPECT_EQ(r.status, 0) << r.err;
  setenv("ZAI_QMGR", "SERVED", 1);
  r = zai("exec inquire-queue name=APP.IN attrs=max-depth");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"APP.IN\""), std::string::npos) << r.out;
  r = zai("exec inquire-queue name=NO.SUCH.QUEUE");
  EXPECT_EQ(r.status, 2);
  unsetenv("ZAI_QMGR");
  unsetenv("VXIC_QMGRS");
  EXPECT_EQ(waitFor("failed"),
            "zai serve: serving queue manager SERVED\n"
            "zai serve: command 13 failed: completion code 2, reason 4008 ZAIS_RC_UNKNOWN_QUEUE\n");

  kill(serve, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(serve, &status, 0), serve);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
