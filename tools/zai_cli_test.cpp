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

// Handed to posix_spawn in the serve test, so that the spawned process sees the variables set
// there with setenv.
extern char** environ;

namespace {

using nlohmann::json;

// What one run left behind. A status of -1 means that the process did not exit normally, so it
// matches none of the exit codes the tests expect.
struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

// Reads in binary, so that encoded messages come back byte for byte. A file that cannot be opened
// reads as an empty string, which lets the serve test poll its error file.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held before. The stream is closed on return, so the bytes are in the file
// before a program is started to read it.
void spit(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Gives each test a fresh directory of its own, removed afterwards. Input and output of each run
// go through files in it with fixed names, so a later run overwrites an earlier one's; results are
// therefore read into a Ran at once.
class ZaiCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place. The final name can be
    // taken only after the call.
    char pattern[] = "/tmp/zai_cli_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs `zai ARGS` through the shell, with `input` on standard input.
  Ran zai(const std::string& args, const std::string& input = "") {
    // Written even when empty, so that zai meets an end of file instead of reading the standard
    // input of the test run.
    spit(path("stdin"), input);
    // The arguments are inserted as they stand, so the shell splits and unquotes them. Tests have
    // to put their own single quotes around paths and around characters the shell would interpret.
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

// Compares the whole output, which also fixes the column widths. The request asks for max-depth
// before queue-type, but the reply lists queue-type first, so the expected order is the reply's
// and not that of attrs.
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

// Gives the command and its parameter by number instead of by name. The sizes are asserted before
// the elements are used, so a short reply ends the test instead of being indexed past its end.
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
  // The outer parentheses keep the commas of the JSON list from being taken as separators of the
  // macro's arguments.
  EXPECT_EQ(reply["parameters"][0], (json{{"selector", 2015},
                                          {"name", "qmgr-name"},
                                          {"type", "string"},
                                          {"ccsid", 0},
                                          {"value", "QM.ONE"}}));
  EXPECT_EQ(reply["parameters"][1]["name"], "queue-count");
}

// Three reasons meet here: 4008 is the reply's own, 2503 is inside the reply as a parameter, and
// 3008 is the outcome of the whole command. Standard output shows all three in full, while the
// error line joins the command's reason with the reply's and the parameter at fault.
TEST_F(ZaiCliTest, AFailedCommandShowsItsReasonsAndExitsTwo) {
  Ran r = zai("exec delete-queue name=NO.SUCH.QUEUE");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out,
            "reply 1 of 1: failed: completion code 2, reason 4008 ZAIS_RC_UNKNOWN_QUEUE\n"
            "  error-selector (1910)      integer       2016 (queue-name)\n"
            "  error-reason (1911)        integer       2503 (VX_RC_UNKNOWN_QUEUE)\n"
            "command failed: completion code 2, reason 3008 ZAI_RC_COMMAND_FAILED\n");
  EXPECT_EQ(r.err,
            "zai exec: delete-queue: failed: completion code 2, reason 3008 ZAI_RC_COMMAND_FAILED; "
            "reply: reason 4008 ZAIS_RC_UNKNOWN_QUEUE, parameter queue-name\n");
  // A command the library itself refuses, before anything is sent: no replies, and the
  // parameter it lacks named.
  r = zai("exec clear-queue");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "command failed: completion code 2, reason 2321 ZAI_RC_PARAMETER_MISSING\n");
  EXPECT_EQ(r.err,
            "zai exec: clear-queue: failed: completion code 2, reason 2321 "
            "ZAI_RC_PARAMETER_MISSING; queue-name (name) is missing\n");
}

TEST_F(ZaiCliTest, UsageErrorsSayInOneLineWhatAndWhere) {
  // Usage errors exit 64, failures 2; the system's reasons in its words.
  struct Case {
    // Passed through the shell like any arguments, hence the quotes around A*B, which would
    // otherwise be a file name pattern.
    const char* args;
    int status;
    const char* err;
  } cases[] = {
      {"exec create-queue name=A max-dept=5", 64,
       "zai exec: 'max-dept=5': unknown parameter 'max-dept'\n"},
      {"exec frob", 64, "zai exec: unknown command 'frob'\n"},
      {"exec put name=A", 64, "zai exec: unknown command 'put'\n"},
      {"exec create-queue name=A max-depth=010x", 64,
       "zai exec: 'max-depth=010x': not a decimal integer\n"},
      {"exec create-queue name=A max-depth=4294967296", 64,
       "zai exec: 'max-depth=4294967296': out of range (-2147483648 to 2147483647)\n"},
      {"help frob", 64, "zai help: no command or subcommand 'frob'\n"},
      {"exec --qmgr 'A*B' inquire-qmgr", 2,
       "zai exec: connecting to queue manager 'A*B': failed: completion code 2, reason 2516 "
       "VX_RC_QMGR_NAME\n"},
      {"decode nowhere.bin", 2,
       "zai decode: nowhere.bin: cannot be read: No such file or directory\n"},
      {"decode /", 2, "zai decode: /: cannot be read: Is a directory\n"},
      {"script /", 2, "zai script: /: cannot be read: Is a directory\n"},
      {"encode / -o -", 2, "zai encode: /: cannot be read: Is a directory\n"},
  };
  // Standard output must stay empty in every case. The value 4294967296 is 2 to the power 32, well
  // formed but above the largest 32-bit integer, 2147483647, so it gets a different message from
  // 010x, which is no number at all.
  for (const Case& c : cases) {
    Ran r = zai(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
  }
  // Here the fault lies in the command line itself, and the message starts with "zai: " without a
  // subcommand. Only that start and the count of newlines, exactly one, are checked, not the
  // wording.
  for (const char* args : {"", "frob", "exec", "exec --wait soon inquire-qmgr",
                           "exec --wait 99999999999 inquire-qmgr", "encode x.json"}) {
    Ran r = zai(args);
    EXPECT_EQ(r.status, 64) << args;
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the text begins with the prefix.
    EXPECT_EQ(r.err.rfind("zai: ", 0), 0u) << args << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
  }
  EXPECT_EQ(zai("--help").status, 0);
}

TEST_F(ZaiCliTest, TheExampleScriptRunsToItsEnd) {
  // The script contains a command that fails, yet status 0 and an empty error output are expected,
  // because that command is written with try.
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
  // Commands are echoed before they run, so a missing echo shows that the third line was not
  // reached.
  EXPECT_EQ(r.out.find("inquire-queue-names"), std::string::npos) << r.out;
  const std::string failed = "zai script: " + path("s.zai") +
                             ":2: create-queue: failed: completion code 2, reason 3008 "
                             "ZAI_RC_COMMAND_FAILED; reply: reason 4009 ZAIS_RC_QUEUE_EXISTS, "
                             "parameter queue-name\n";
  EXPECT_EQ(r.err, failed + "zai script: " + path("s.zai") +
                       ":2: the command failed; stopping (--keep-going goes on)\n");

  r = zai("script --keep-going '" + path("s.zai") + "'");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("> inquire-queue-names name=A\n  reply 1 of 1: ok\n"), std::string::npos)
      << r.out;
  // With --keep-going the failure is reported in the same words but without the line about
  // stopping, and the status remains 2 although a later command succeeded.
  EXPECT_EQ(r.err, failed);

  // With --json each command gives one line of output, so two reads take the two results apart.
  // The second creation has no try, and its failure sets the status.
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

TEST_F(ZaiCliTest, AScriptFileWithAFaultRunsNothing) {
  spit(path("s.zai"), "create-queue name=A\ncreate-queue name=B max-depth=lots\n");
  Ran r = zai("script '" + path("s.zai") + "'");
  EXPECT_EQ(r.status, 64);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "zai script: " + path("s.zai") + ":2: 'max-depth=lots': not a decimal integer\n");
}

// A message made by the library's writer, with a list, a group and a byte string.
std::string libraryMessage() {
  int32_t bag = ZAI_NO_BAG, group = ZAI_NO_BAG, cc, rc, length = 0;
  zaiVXCreateBag(ZAI_OPT_LIST_FORM | ZAI_OPT_REORDER, &bag, &cc, &rc);
  zaiVXCreateBag(ZAI_OPT_GROUP_BAG, &group, &cc, &rc);
  zaiVXAddInteger(group, 1, 7, &cc, &rc);
  // The order of the adds gives the indexes the decode test uses: the string is parameter 0, the
  // two integers together are list 1, the byte string is 2 and the group is 3.
  zaiVXAddString(bag, 2016, -1, "APP.*", &cc, &rc);
  zaiVXAddInteger(bag, 1002, 3, &cc, &rc);  // an always-list selector: one list of both
  zaiVXAddInteger(bag, 1002, 15, &cc, &rc);
  zaiVXAddByteString(bag, 7001, 3, reinterpret_cast<const unsigned char*>("\1\2\3"), &cc, &rc);
  zaiVXAddBag(bag, 8001, group, &cc, &rc);
  EXPECT_EQ(cc, 0) << "reason " << rc;
  // Type 1 and command 13 go into the message's header, where the decode test expects to find them
  // again.
  zaiVXSetInteger(bag, ZAI_SEL_TYPE, ZAI_INDEX_ONLY, 1, &cc, &rc);
  zaiVXSetInteger(bag, ZAI_SEL_COMMAND, ZAI_INDEX_ONLY, 13, &cc, &rc);
  std::string bytes(4096, '\0');
  zaiVXBagToBuffer(ZAI_NO_BAG, bag, 4096, bytes.data(), &length, &cc, &rc);
  EXPECT_EQ(cc, 0) << "reason " << rc;
  zaiVXDeleteBag(&bag, &cc, &rc);
  // Cuts the 4096-byte buffer to the length the library reported. Without this the unused zeros at
  // the end would be part of the comparison after the round trip.
  bytes.resize(static_cast<size_t>(length));
  return bytes;
}

// Goes from bytes to JSON and back to bytes. An exact match means that the JSON keeps everything
// the message holds, including the list, the group and the byte string.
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
  EXPECT_NE(r.out.find("  1002                       integer-list  3, 15\n"), std::string::npos)
      << r.out;
  // A member of the group is indented two blanks more than the group itself, while the type column
  // stays where it is.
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
  // The header takes 36 bytes. The list takes 24 bytes of fixed fields plus 2 strings of 5 bytes,
  // which is 34, rounded up to a multiple of 4: 36 again.
  EXPECT_EQ(r.out.size(), 36u + 36u);
  r = zai("decode --json -", r.out);
  ASSERT_EQ(r.status, 0) << r.err;
  // Decoding adds names for the command and the reason that the input did not have, so they are
  // added to the expected value. The rest must come back unchanged, the trailing blanks in "A.B  "
  // included.
  json named = message;
  named["header"]["commandName"] = "inquire-queue-names";
  named["header"]["reasonName"] = "ZAI_RC_NONE";
  EXPECT_EQ(json::parse(r.out), named);
}

// Encoding a message that the library will not read still writes it and exits 1, as a warning.
// Input that cannot be turned into a message at all, for want of a value or because it is not
// JSON, exits 2.
TEST_F(ZaiCliTest, EncodeWarnsOfAMessageTheLibraryRefusesAndDecodeRefusesIt) {
  spit(path("bad.json"), R"({"header": {"version": 4}, "parameters": []})");
  Ran r = zai("encode '" + path("bad.json") + "' -o '" + path("bad.bin") + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zai encode: " + path("bad.bin") +
                       ": written, but the library does not read it: failed: completion code 2, "
                       "reason 2303 ZAI_RC_PCF_HEADER\n");
  // The file was written in full despite the warning: 36 bytes, a header with no parameters after
  // it.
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
  EXPECT_EQ(r.err, "zai encode: " + path("nojson.json") +
                       ": not JSON: parse error at line 1, column 2: syntax error while parsing "
                       "object key - unexpected end of input; expected string literal\n");
}

// A header, then one string list of `count` elements of `width` bytes each holding `fill`.
std::string stringListMessage(int32_t count, int32_t width, char fill) {
  // Rounds the structure's size up to a multiple of 4. Two strings of 5 bytes give (24 + 10 + 3) /
  // 4 * 4 = 36; four million strings of width 0 give 27 / 4 * 4 = 24.
  const int32_t length = (24 + count * width + 3) / 4 * 4;
  // The first nine integers are the 36-byte header, the other six the 24 bytes that open the
  // string list, 60 bytes in all. They are copied in the machine's own byte order.
  const int32_t fields[] = {8, 36, 1, 0, 1, 1, 0, 0, 1, 6, length, 3011, 0, count, width};
  std::string bytes(reinterpret_cast<const char*>(fields), sizeof fields);
  bytes.append(static_cast<size_t>(count) * static_cast<size_t>(width), fill);
  // Fills up with zeros to the rounded length, so the message is as long as its length field says.
  bytes.resize(36 + static_cast<size_t>(length), '\0');
  return bytes;
}

TEST_F(ZaiCliTest, DecodingStaysWithinAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer reserves more address space than the limit";
#endif
  // 60 bytes holding four million empty strings: shown as a count, in little memory.
  spit(path("empty.bin"), stringListMessage(4000000, 0, 0));
  Ran r = zai("decode '" + path("empty.bin") + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  r = zai("decode '" + path("empty.bin") + "' --json");
  ASSERT_EQ(r.status, 0) << r.err;
  // The JSON form gives empty strings as a count too, not as a list of four million values.
  EXPECT_EQ(json::parse(r.out)["parameters"][0]["count"], 4000000);
  // Runs zai with its address space limited to `kilobytes`.
  auto run = [&](const std::string& args, int kilobytes = 200000) {
    // The limit is set in a shell that then replaces itself with zai, so it applies to zai alone
    // and not to the test, and the exit status is zai's own. "$@" passes the arguments on without
    // splitting them again.
    spit(path("limited.sh"), "ulimit -v " + std::to_string(kilobytes) + "; exec \"$@\"\n");
    const std::string limited = "sh '" + path("limited.sh") + "' '" + ZAI_CLI + "' ";
    int raw = std::system(
        (limited + args + " >'" + path("stdout") + "' 2>'" + path("stderr") + "'").c_str());
    return Ran{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(path("stdout")),
               slurp(path("stderr"))};
  };
  r = run("decode '" + path("empty.bin") + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "header type 8, version 1, command 0, message 1, control 1: ok\n"
            "  queue-names (3011)         string-list   4000000 empty strings\n");
  // Three million one-byte strings do not fit: a message and status 1, no abort, whether the
  // library's reading (the lower limit) or the tool's own (the higher) runs out.
  spit(path("full.bin"), stringListMessage(3000000, 1, 'A'));
  for (int kilobytes : {200000, 400000}) {
    for (const char* form : {"", " --json"}) {
      r = run("decode '" + path("full.bin") + "'" + form, kilobytes);
      // Status 1 with exactly one error line means that zai noticed the shortage and ended by
      // itself; an abort would give another status.
      EXPECT_EQ(r.status, 1) << form << kilobytes;
      EXPECT_EQ(r.err, "zai decode: " + path("full.bin") + ": out of memory\n") << form;
    }
  }
}

TEST_F(ZaiCliTest, TextThatIsNotUtf8IsShownAsHex) {
  // Overlong, surrogate, past U+10FFFF, a byte no UTF-8 has: in decode text and JSON, and in the
  // request that script --json copies.
  for (const std::string bad : {"\xc0\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf5", "\xff"}) {
    int32_t bag = ZAI_NO_BAG, cc, rc, length = 0;
    zaiVXCreateBag(ZAI_OPT_NONE, &bag, &cc, &rc);
    zaiVXAddString(bag, 2016, static_cast<int32_t>(bad.size()), bad.data(), &cc, &rc);
    std::string bytes(256, '\0');
    zaiVXBagToBuffer(ZAI_NO_BAG, bag, 256, bytes.data(), &length, &cc, &rc);
    zaiVXDeleteBag(&bag, &cc, &rc);
    bytes.resize(static_cast<size_t>(length));
    std::string hex;
    // Each byte becomes two digits, the upper four bits first: 0xc0 gives c and 0, so the first
    // case reads c080.
    for (unsigned char c : bad)
      hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
    Ran r = zai("decode -", bytes);
    EXPECT_EQ(r.status, 0) << hex << r.err;
    EXPECT_NE(r.out.find("string        hex " + hex + "\n"), std::string::npos) << r.out;
    r = zai("decode --json -", bytes);
    ASSERT_EQ(r.status, 0) << hex << r.err;
    EXPECT_EQ(json::parse(r.out)["parameters"][0]["value"], (json{{"hex", hex}}));
    // The request comes through standard input, so the shell never handles the malformed bytes.
    r = zai("script --json -", "inquire-queue-names name=" + bad + "\n");
    ASSERT_EQ(r.status, 0) << hex << r.err;
    // A single bad value turns the whole request into hex. The digits 696e7175 are the letters
    // "inqu", the start of the command's name.
    EXPECT_EQ(json::parse(r.out)["request"]["hex"].get<std::string>().substr(0, 8), "696e7175");
  }
}

TEST_F(ZaiCliTest, ScriptsTakeSingleQuotes) {
  // Single quotes hold blanks and double quotes as they stand.
  Ran r = zai("script -",
              "create-queue name='APP.X' description='say \"hi\"  now'\n"
              "inquire-queue name=APP.X attrs=description\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // The echo writes the value in double quotes whatever quotes the script used, so the inner ones
  // appear with backslashes. The two blanks before "now" must both survive.
  EXPECT_NE(r.out.find("> create-queue name=APP.X description=\"say \\\"hi\\\"  now\"\n  ok\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("string        \"say \\\"hi\\\"  now\""), std::string::npos) << r.out;
}

// Uses pipes and a child process instead of the fixture's zai(), which hands over all input at
// once and so could not show that a result comes before the next line is sent.
TEST_F(ZaiCliTest, StandardInputRunsLineByLineAsItComes) {
  // The first command's result is read before the second line is written.
  int toZai[2], fromZai[2];
  ASSERT_EQ(pipe(toZai), 0);
  ASSERT_EQ(pipe(fromZai), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(toZai[0], 0);
    dup2(fromZai[1], 1);
    // The child must not keep the writing end of its own input, or zai would never see the end of
    // file after the test closes its copy.
    close(toZai[1]);
    close(fromZai[0]);
    execl(ZAI_CLI, ZAI_CLI, "script", "-", static_cast<char*>(nullptr));
    // Reached only if execl fails. It ends the child at once, without running the test program's
    // exit handlers a second time.
    _exit(127);
  }
  close(toZai[0]);
  // With the parent's copy closed, reading gives an end of file once zai is gone, so readUntil
  // cannot wait for a writer that is the test itself.
  close(fromZai[1]);
  // Reads one byte at a time, so nothing after the awaited text is consumed. It also stops at the
  // end of the output, and the comparison then shows what did arrive.
  auto readUntil = [&](const std::string& end) {
    std::string got;
    char c;
    while (got.find(end) == std::string::npos && read(fromZai[0], &c, 1) == 1) got += c;
    return got;
  };
  const std::string first = "create-queue name=LIVE\n";
  ASSERT_EQ(write(toZai[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
  // The pipe is still open and only one line was sent, so a program that collected its input first
  // would leave the test waiting here.
  EXPECT_EQ(readUntil("  ok\n"), "> create-queue name=LIVE\n  ok\n");
  const std::string second = "inquire-queue-names name=LIVE\n";
  ASSERT_EQ(write(toZai[1], second.data(), second.size()), static_cast<ssize_t>(second.size()));
  // Gives the script its end of file, without which zai would go on waiting for a third line.
  close(toZai[1]);
  // The quote before LIVE makes this stop in the reply: the echoed request has name=LIVE without
  // quotes and does not match.
  EXPECT_NE(readUntil("\"LIVE").find("> inquire-queue-names name=LIVE\n"), std::string::npos);
  close(fromZai[0]);
  int raw = 0;
  waitpid(child, &raw, 0);
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
}

TEST_F(ZaiCliTest, HelpVersionAndNamesInJson) {
  Ran r = zai("--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("zai ", 0), 0u) << r.out;
  const std::string createHelp =
      "zai exec create-queue [NAME=VALUE ...]    (command 11)\n"
      "Parameters:\n"
      "  queue-name (name)        string      required\n"
      "  queue-type (type)        integer     default local; local model\n";
  // Three ways to ask for the same help. In the last one -h comes after a complete command and
  // still wins over running it.
  for (const char* args :
       {"help create-queue", "exec create-queue --help", "exec --wait 5 create-queue name=A -h"}) {
    r = zai(args);
    EXPECT_EQ(r.status, 0) << args;
    // Compares only the beginning, so the parameters after queue-type can change without breaking
    // this test.
    EXPECT_EQ(r.out.substr(0, createHelp.size()), createHelp) << args;
    EXPECT_NE(r.out.find("  max-depth                integer     optional\n"), std::string::npos);
  }
  r = zai("exec --help");
  EXPECT_NE(r.out.find("(default: VXQM, the default queue manager)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("(default: 30000, the library's)"), std::string::npos) << r.out;
  r = zai("help --names delete-queue");
  // One name per line with its equals sign, the same form in which the completion test expects
  // parameters to be offered.
  EXPECT_EQ(r.out, "queue-name=\nqueue-type=\npurge=\n");
  r = zai("exec --json delete-queue name=NO.SUCH");
  EXPECT_EQ(r.status, 2);
  json result = json::parse(r.out);
  EXPECT_EQ(result["commandName"], "delete-queue");
  EXPECT_EQ(result["reasonName"], "ZAI_RC_COMMAND_FAILED");
  EXPECT_EQ(result["replies"][0]["header"]["reasonName"], "ZAIS_RC_UNKNOWN_QUEUE");
}

// 9007199254740993 is 2 to the power 53 plus 1, the first whole number a double cannot hold; it
// would turn into ...992 or ...994. Written as a string it reaches the encoder intact.
TEST_F(ZaiCliTest, SixtyFourBitValuesAsStringsSurviveReadersOfDoubles) {
  spit(path("m.json"), R"({"header": {}, "parameters": [
      {"type": "integer64", "selector": 30, "value": "9007199254740993"}]})");
  Ran r = zai("encode '" + path("m.json") + "' -o -");
  ASSERT_EQ(r.status, 0) << r.err;
  r = zai("decode --json -", r.out);
  ASSERT_EQ(r.status, 0) << r.err;
  // Read back as a 64-bit integer, since a comparison of doubles could miss a difference of 1.
  EXPECT_EQ(json::parse(r.out)["parameters"][0]["value"].get<int64_t>(), 9007199254740993);
}

TEST_F(ZaiCliTest, ColumnsNeverRunTogether) {
  spit(path("m.json"), R"({"header": {}, "parameters": [
      {"type": "byte-string-filter", "selector": 7007, "operator": 2, "hex": "ab"},
      {"type": "integer64-list", "selector": 40, "values": [1]}]})");
  Ran r = zai("encode '" + path("m.json") + "' -o '" + path("m.bin") + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  r = zai("decode '" + path("m.bin") + "'");
  // The type column is 14 wide. byte-string-filter has 18 characters and integer64-list fills it
  // exactly, so both need the blank that separates them from the value whatever their length.
  EXPECT_NE(r.out.find("  7007                       byte-string-filter operator 2, hex ab\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  40                         integer64-list 1\n"), std::string::npos)
      << r.out;
}

TEST_F(ZaiCliTest, BashCompletionOffersWhatTheProgramTakes) {
  const struct {
    const char* words;  // COMP_WORDS after the program, the last one being completed
    const char* offered;
  } cases[] = {
      {"d", "decode"},
      {"exec cre", "create-queue"},
      {"exec --wait 5 inquire-queue ''", "queue-name= queue-type= attrs="},
      {"help inquire-queue-n", "inquire-queue-names"},
      {"decode --", "--help --json"},
  };
  for (const auto& c : cases) {
    // Does what bash does on a press of Tab: it sets the words and the index of the last one,
    // calls _zai and prints COMPREPLY joined by blanks. For "exec cre" there are three words with
    // the program's, so the index is 2. The '' in one case is an empty word, just begun.
    spit(path("complete.sh"), std::string("source '") + ZAI_TOOLS + "/zai.bash'\n" +
                                  "COMP_WORDS=('" + ZAI_CLI + "' " + c.words + ")\n" +
                                  "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n_zai\n" +
                                  "echo \"${COMPREPLY[*]}\"\n");
    // Errors go into the same file as the output, so a complaint from bash makes the comparison
    // fail and appears in its message.
    std::string command = "bash '" + path("complete.sh") + "' >'" + path("stdout") + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << c.words;
    EXPECT_EQ(slurp(path("stdout")), std::string(c.offered) + "\n") << c.words;
  }
}

TEST_F(ZaiCliTest, TheManualPageNamesEveryCommand) {
  const std::string page = slurp(std::string(ZAI_TOOLS) + "/zai.1");
  Ran r = zai("help --names");
  ASSERT_EQ(r.status, 0);
  // The program supplies the names of the commands, so a new one is checked without a change here.
  // The subcommands are not taken from the program and have to be kept up in this list.
  std::istringstream names(r.out + "exec\nscript\ndecode\nencode\nhelp\nserve\n");
  for (std::string name; std::getline(names, name);) {
    std::string escaped;
    // The page's source writes a hyphen as \-, so create-queue is searched for as create\-queue.
    for (char c : name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    // A name counts only at the start of a bold entry: either alone on a .B line or first on a .BR
    // line with more text after it. A mention in running text is not enough.
    EXPECT_TRUE(page.find("\n.B " + escaped + "\n") != std::string::npos ||
                page.find("\n.BR " + escaped + " ") != std::string::npos)
        << name;
  }
}

// A queue manager in a file, served by `zai serve` in a process of its own: commands of other
// processes go through it (its failure lines show them), and SIGTERM ends it with status 0.
TEST_F(ZaiCliTest, ServeRunsTheCommandsOfOtherProcessesUntilSigterm) {
  // Set before the spawn, so that the server and the later zai runs inherit it and find the same
  // queue manager in the same file.
  setenv("VXIC_QMGRS", ("SERVED=file:" + path("served.db")).c_str(), 1);
  // Spawned rather than forked: the test process's fork handlers have no part in this.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only the error output is redirected, into a file the test can read while the server is still
  // running.
  posix_spawn_file_actions_addopen(&actions, 2, path("serve.err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  char* argv[] = {const_cast<char*>(ZAI_CLI), const_cast<char*>("serve"),
                  const_cast<char*>("--qmgr"), const_cast<char*>("SERVED"), nullptr};
  pid_t serve = -1;
  ASSERT_EQ(posix_spawn(&serve, ZAI_CLI, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  auto waitFor = [&](const std::string& text) {
    // Looks every 10 ms, at most 1000 times, so it gives up after about 10 seconds. It returns
    // what is there in either case, and the comparison then shows how far the server came.
    for (int i = 0; i < 1000 && slurp(path("serve.err")).find(text) == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return slurp(path("serve.err"));
  };
  // No command may be sent before this line appears. A session that finds no reader on the command
  // queue starts a server of its own, and the command would then not go through this process.
  EXPECT_EQ(waitFor("\n"), "zai serve: serving queue manager SERVED\n");

  Ran r = zai("exec --qmgr SERVED create-queue name=APP.IN");
  EXPECT_EQ(r.status, 0) << r.err;
  // The variable takes the place of --qmgr for the next two runs.
  setenv("ZAI_QMGR", "SERVED", 1);
  r = zai("exec inquire-queue name=APP.IN attrs=max-depth");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"APP.IN\""), std::string::npos) << r.out;
  r = zai("exec inquire-queue name=NO.SUCH.QUEUE");
  EXPECT_EQ(r.status, 2);
  // The environment belongs to the whole test process, so both variables are removed again before
  // other tests run zai.
  unsetenv("ZAI_QMGR");
  unsetenv("VXIC_QMGRS");
  // The server writes its line independently of the client's exit, so the test waits for it. The
  // two commands that succeeded must not have left lines of their own.
  EXPECT_EQ(waitFor("failed"),
            "zai serve: serving queue manager SERVED\n"
            "zai serve: command 13 failed: completion code 2, reason 4008 ZAIS_RC_UNKNOWN_QUEUE\n");

  kill(serve, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(serve, &status, 0), serve);
  // A SIGTERM with its default effect would end the process by signal and fail this check, so a
  // normal exit shows that serve took the signal and shut down by itself.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
