// Tests of trace: capture of each kind of record from every thread, the test switches, and the
// environment settings with the lines they put in the trace and failure-record files (the
// environment is read at load, so those run in a child process).
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/xcs/xcs_test.h"

// Exercises trace from both ends. In-process tests make xtr_ calls and take the resulting records
// back from the capture list to compare them field by field. The others start this same executable
// again through runChild, with chosen ZAI_ variables, and read the files the child leaves behind.
// The child's half is a DISABLED_ test, which an ordinary run passes over, and its own failed
// checks reach the parent through the exit status. The trace switches and the capture list outlive
// a single test, so the tests that set them also turn them off.
extern char** environ;

namespace {

using Kind = XcsTraceRecord::Kind;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

class TraceCaptureTest : public testing::Test {
 protected:
  void SetUp() override {
    xcsTestCaptureTrace(true);
    // Drops whatever the list already holds, so that the record counts below cover this test's
    // calls only.
    xcsTestTakeTrace();
  }
  void TearDown() override {
    xcsTestCaptureTrace(false);
    xcsTestTraceOff();
  }
};

// The members follow the order of the brace lists below, which fill them by position; moving one
// changes what every row means.
struct Expected {
  Kind kind;
  int32_t component;
  int32_t function;
  int32_t reason;
  int32_t parmKind;
  std::string text;
  std::vector<unsigned char> data;
};

TEST_F(TraceCaptureTest, KeepsEachKindOfRecord) {
  ASSERT_EQ(xcsInitialize(0, 0, 0, 0, 0), 0);
  xihTHREADBLOCK* tb = xihThreadBlock();
  // xtr_parms takes no component or function argument. It reads these three fields, which is why
  // its record is expected as 25, 152, kind 3, unlike the 25, 93 of the calls around it.
  tb->parmComponent = 25;
  tb->parmFunction = 152;
  tb->parmKind = 3;
  const unsigned char bytes[] = {2, 0, 0, 0, 'A'};

  xtr_FNC_entry(tb, 25, 93);
  xtr_FNC_retcode(tb, 25, 93, 2320);
  xtr_parms("options:%d name:%s", 0, "Q1");
  xtr_text_api("vxCreateBag >>");
  // A null text is not skipped: it must give a record that reads "(null)".
  xtr_text_api(nullptr);
  xtr_data_api(25, 93, bytes, 4);
  xtr_data(25, 94, bytes, 5);
  xtr_data_detail(25, 95, 2, bytes, 1);
  xtr_data(25, 96, nullptr, 8);  // nothing to show, but still a record
  // A negative length counts as no data, so the record is kept with an empty data field.
  xtr_data(25, 97, bytes, -1);

  // One row per call above, in call order; the loop pairs them by index, so a new call needs its
  // row at the same place.
  const Expected expected[] = {
      {Kind::kEntry, 25, 93, 0, 0, "", {}},
      {Kind::kExit, 25, 93, 2320, 0, "", {}},
      {Kind::kParms, 25, 152, 0, 3, "options:0 name:Q1", {}},
      {Kind::kText, 0, 0, 0, 0, "vxCreateBag >>", {}},
      {Kind::kText, 0, 0, 0, 0, "(null)", {}},
      {Kind::kDataApi, 25, 93, 0, 0, "", {2, 0, 0, 0}},
      {Kind::kData, 25, 94, 0, 0, "", {2, 0, 0, 0, 'A'}},
      {Kind::kDataDetail, 25, 95, 0, 0, "", {2}},
      {Kind::kData, 25, 96, 0, 0, "", {}},
      {Kind::kData, 25, 97, 0, 0, "", {}},
  };
  std::vector<XcsTraceRecord> records = xcsTestTakeTrace();
  // Fatal on purpose: with more records than rows, the loop would read past the end of expected.
  ASSERT_EQ(records.size(), std::size(expected));
  for (size_t i = 0; i < records.size(); ++i) {
    const XcsTraceRecord& r = records[i];
    const Expected& e = expected[i];
    SCOPED_TRACE("record " + std::to_string(i));
    EXPECT_EQ(r.kind, e.kind);
    EXPECT_EQ(r.component, e.component);
    EXPECT_EQ(r.function, e.function);
    EXPECT_EQ(r.reason, e.reason);
    EXPECT_EQ(r.parmKind, e.parmKind);
    EXPECT_EQ(r.text, e.text);
    EXPECT_EQ(r.data, e.data);
  }
  // Taking the records also empties the list, which SetUp relies on.
  EXPECT_TRUE(xcsTestTakeTrace().empty());
}

TEST_F(TraceCaptureTest, LongParameterLinesAreCut) {
  std::string longText(10000, 'x');
  xtr_parms("%s", longText.c_str());
  std::vector<XcsTraceRecord> records = xcsTestTakeTrace();
  ASSERT_EQ(records.size(), 1u);
  // The exact cut is left open: any length above 1000 and below the full 10000 passes.
  EXPECT_GT(records[0].text.size(), 1000u);
  EXPECT_LT(records[0].text.size(), longText.size());
}

TEST_F(TraceCaptureTest, KeepsRecordsOfEveryThread) {
  constexpr int kThreads = 4;
  constexpr int kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      // The thread number travels as the component and the count as the function, so each record
      // tells who made it and when. The block is null because these threads never call
      // xcsInitialize; capture must work without one.
      for (int i = 0; i < kEach; ++i) xtr_FNC_entry(nullptr, t, i);
    });
  }
  for (auto& t : threads) t.join();
  // next[c] is the function number due from thread c. Threads may interleave freely, but a record
  // with component 2 and function 5 passes only when next[2] is 5, which then becomes 6.
  std::vector<int> next(kThreads, 0);
  for (const XcsTraceRecord& r : xcsTestTakeTrace()) {
    ASSERT_EQ(r.kind, Kind::kEntry);
    ASSERT_EQ(r.function, next[r.component]++);  // each thread's records in its own order
  }
  // The loop would not notice records missing from a thread's tail; the final counts of 200 do.
  EXPECT_EQ(next, std::vector<int>(kThreads, kEach));
}

TEST_F(TraceCaptureTest, NothingIsKeptWhileCaptureIsOff) {
  xcsTestCaptureTrace(false);
  xtr_text_api("lost");
  xcsTestCaptureTrace(true);
  EXPECT_TRUE(xcsTestTakeTrace().empty());
}

TEST(TraceSwitchTest, SetAndOff) {
  // The first two cases are opposite in every on/off switch, and within each the last two switches
  // differ, so a mix-up between those two would show.
  const XcsTraceSettings cases[] = {
      {true, 0x41, -1, false, true},
      {false, 0xFFFFFFFF, 0, true, false},
      {true, kXihOptDisplay, 100, true, true},
  };
  for (const XcsTraceSettings& s : cases) {
    // A fresh thread has no block of its own yet, so this also checks that xcsTestSetTrace leaves
    // one in place. Joining at once keeps the cases from overlapping on the process-wide switches.
    std::thread([&s] {
      xcsTestSetTrace(s);
      xihTHREADBLOCK* tb = xihThreadBlock();
      // A failure here returns from the lambda only; the join and the remaining cases still run.
      ASSERT_NE(tb, nullptr);
      EXPECT_EQ(tb->traceActive, s.threadActive ? 1 : 0);
      EXPECT_EQ(tb->traceOptions, s.options);
      EXPECT_EQ(xihProcess.traceAll.load(), s.processWide ? 1 : 0);
      EXPECT_EQ(xihProcess.dataTraceLength.load(), s.dataLength);
      EXPECT_EQ(xtrSharedSegment->load(), s.sharedWord ? 1 : 0);

      xcsTestTraceOff();
      EXPECT_EQ(tb->traceActive, 0);
      EXPECT_EQ(tb->traceOptions, 0u);
      EXPECT_EQ(xihProcess.traceAll.load(), 0);
      EXPECT_EQ(xtrSharedSegment->load(), 0);
    }).join();
  }
}

// ---- The environment, in a child process ------------------------------------------------------

// Run only as the child of EnvironmentTest: checks the state the environment should give, then
// writes one record of each kind and a failure record.
TEST(EnvironmentChild, DISABLED_ChecksStateAndWrites) {
  const char* trace = std::getenv("ZAI_TRACE");
  bool traceOn = trace != nullptr;
  const char* options = std::getenv("ZAI_TRACE_OPTIONS");
  // Base 0 accepts the 0x prefix, so "0x41" is read as 65. Without the variable, all option bits
  // are expected.
  uint32_t expectedOptions = options ? std::strtoul(options, nullptr, 0) : 0xFFFFFFFFu;
  const char* data = std::getenv("ZAI_TRACE_DATA");
  const char* all = std::getenv("ZAI_TRACE_ALL");

  EXPECT_EQ(xtrSharedSegment->load() != 0, traceOn);
  EXPECT_EQ(xihProcess.traceAll.load(), all != nullptr ? std::atoi(all) : 0);
  // atoi reads decimal, so "010" must come out as 10, where a base-0 reading would give 8. The
  // default without the variable is -2.
  EXPECT_EQ(xihProcess.dataTraceLength.load(), data != nullptr ? std::atoi(data) : -2);
  ASSERT_EQ(xcsInitialize(0, 0, 0, 0, 0), 0);
  xihTHREADBLOCK* tb = xihThreadBlock();
  EXPECT_EQ(tb->traceActive, traceOn ? 1 : 0);
  EXPECT_EQ(tb->traceOptions, traceOn ? expectedOptions : 0u);
  // A second thread shows that the settings reach each newly prepared block, not just that of the
  // first thread.
  std::thread([&] {
    xcsInitialize(0, 0, 0, 0, 0);
    EXPECT_EQ(xihThreadBlock()->traceActive, traceOn ? 1 : 0);
  }).join();

  tb->parmComponent = 25;
  tb->parmFunction = 152;
  tb->parmKind = 3;
  const unsigned char bytes[] = {2, 0, 0, 0};
  xtr_FNC_entry(tb, 25, 93);
  xtr_parms("options:%d", 0);
  xtr_text_api("vxCreateBag >>");
  xtr_data(25, 93, bytes, sizeof bytes);
  xtr_data_detail(25, 93, 2, nullptr, 0);
  xtr_FNC_retcode(tb, 25, 93, 2320);
  xcsINSERTS inserts{{'X', 'M', 'S', 'A'}, {}, 1, 2, {}};
  xcsDUMPDESC dump;
  xcsBuildDumpPtrFmt(&dump, 1, "item", bytes, sizeof bytes, 0, 0);
  xcsSaveFileContextSccsId("@(#) unit.cpp 1.1", 120);
  // kXcsNoMemory is 0x20806170, the message number the parent searches for, along with probe 12.
  xcsProbeFn(25, 93, 12, kXcsNoMemory, &inserts, &dump, 0, 0);
}

// A file that does not exist reads as an empty string; the callers use that to tell that nothing
// was written there.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the disabled test `test` of this executable in a child process whose environment is this
// one without ZAI_ settings, plus `variables`; its output goes to outputPath.
testing::AssertionResult runChild(const std::string& test, std::vector<std::string> variables,
                                  const std::string& outputPath) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    // Keeps ZAI_ settings of the surrounding run out of the child, so that only the case's
    // variables count.
    if (std::strncmp(*e, "ZAI_", 4) != 0) env.emplace_back(*e);
  }
  env.insert(env.end(), variables.begin(), variables.end());
  std::vector<char*> envp;
  // The pointers lead into the strings of env, so env must not change or go away before
  // posix_spawn returns.
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  // The path is resolved in the new process before it executes anything, where it still names this
  // executable.
  std::string self = "/proc/self/exe";
  std::string filter = "--gtest_filter=" + test;
  std::string alsoDisabled = "--gtest_also_run_disabled_tests";
  char* argv[] = {self.data(), filter.data(), alsoDisabled.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The actions run in the order added: stdout is already the output file here, so stderr joins
  // it. The other way round, stderr would stay on the parent's stdout.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t child = 0;
  int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return testing::AssertionFailure() << "posix_spawn: " << spawned;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return testing::AssertionFailure() << "waitpid";
  // Death by a signal counts as failure just as a non-zero exit does. The child's output becomes
  // the message, so its failed checks appear in the parent's report.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return testing::AssertionFailure() << readFile(outputPath);
  }
  return testing::AssertionSuccess();
}

// The name also becomes part of file names and of the test's name, so it may hold only letters,
// digits and underscores.
struct EnvironmentCase {
  const char* name;
  std::vector<std::string> variables;  // NAME=value; "@trace" and "@records" stand for the files
  bool traceExpected;
};

void PrintTo(const EnvironmentCase& c, std::ostream* out) { *out << c.name; }

class EnvironmentTest : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(EnvironmentTest, ChildWritesWhereTheEnvironmentSays) {
  const EnvironmentCase& c = GetParam();
  // The process id and case name keep runs that go on at the same time out of each other's files.
  std::string dir = testing::TempDir() + "xcs_env_" + std::to_string(getpid()) + "_" + c.name;
  std::string tracePath = dir + ".trace";
  std::string recordsPath = dir + ".records";
  std::string outputPath = dir + ".out";
  // The trace is opened for append, so lines left from an earlier run would be taken for this
  // one's.
  for (const std::string& p : {tracePath, recordsPath, outputPath}) unlink(p.c_str());

  std::vector<std::string> variables;
  for (std::string v : c.variables) {
    for (auto [token, path] : {std::pair{"@trace", tracePath}, {"@records", recordsPath}}) {
      // For example, "ZAI_TRACE=@trace" becomes "ZAI_TRACE=" followed by tracePath; a value
      // without a token passes unchanged.
      if (size_t at = v.find(token); at != std::string::npos) v.replace(at, strlen(token), path);
    }
    variables.push_back(v);
  }
  ASSERT_TRUE(runChild("EnvironmentChild.DISABLED_ChecksStateAndWrites", variables, outputPath));

  std::string traced = readFile(tracePath);
  std::string records = readFile(recordsPath);
  // Failure records go to their own file when one is named, and otherwise share the trace file, as
  // in the TraceFile case.
  std::string failureRecord = c.traceExpected && records.empty() ? traced : records;
  if (c.traceExpected) {
    EXPECT_THAT(traced, ContainsRegex("\\[tid [0-9]+\\] \\{ 25\\.93\n"));
    EXPECT_THAT(traced, HasSubstr("] 25.152 parm 3: options:0\n"));
    EXPECT_THAT(traced, HasSubstr("] api: vxCreateBag >>\n"));
    // The row shows the bytes in hex and then as text; none of the four is printable, hence the
    // four dots.
    EXPECT_THAT(traced, HasSubstr("] data 25.93 (4 bytes):\n  00000000  02 00 00 00 "));
    EXPECT_THAT(traced, HasSubstr("|....|\n"));
    EXPECT_THAT(traced, HasSubstr("] data-detail 2 25.93 (no data)\n"));
    EXPECT_THAT(traced, HasSubstr("] } 25.93 rc=2320\n"));
  } else {
    EXPECT_THAT(traced, Not(HasSubstr("25.93")));
  }
  // With a file of their own, failure records must not appear in the trace as well.
  if (!records.empty()) {
    EXPECT_THAT(traced, Not(HasSubstr("failure record")));
  }
  EXPECT_THAT(failureRecord, ContainsRegex("\\[tid [0-9]+\\] failure record "));
  EXPECT_THAT(failureRecord,
              HasSubstr("probe 12  component 25  function 93  message 0x20806170\n"));
  EXPECT_THAT(failureRecord, HasSubstr("  source @(#) unit.cpp 1.1 line 120\n"));
  EXPECT_THAT(failureRecord, HasSubstr("  inserts 0x1 0x2\n"));
  EXPECT_THAT(failureRecord, HasSubstr("  dump \"item\" (4 bytes):\n  00000000  02 00 00 00 "));
  // Reached only when the child succeeded; after a failed ASSERT the files stay for inspection.
  for (const std::string& p : {tracePath, recordsPath, outputPath}) unlink(p.c_str());
}

// The option value 0x41 has neither kXihOptParms bit, yet that case expects the parameter line
// too: the options are checked in the thread block, not as a filter inside xtr_parms.
INSTANTIATE_TEST_SUITE_P(
    Settings, EnvironmentTest,
    testing::Values(EnvironmentCase{"TraceFile",
                                    {"ZAI_TRACE=@trace", "ZAI_TRACE_OPTIONS=0x41",
                                     "ZAI_TRACE_DATA=7", "ZAI_TRACE_ALL=1"},
                                    true},
                    EnvironmentCase{"TraceAndRecordFiles",
                                    {"ZAI_TRACE=@trace", "ZAI_FAILURE_RECORDS=@records"},
                                    true},
                    EnvironmentCase{"RecordFileOnly", {"ZAI_FAILURE_RECORDS=@records"}, false},
                    // A leading zero is no octal prefix: 10 bytes.
                    EnvironmentCase{"DecimalData", {"ZAI_TRACE=@trace", "ZAI_TRACE_DATA=010"},
                                    true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The size limit, in a child process ---------------------------------------------------------

constexpr int kLimitThreads = 4;
// With five-digit thread ids a record takes 25 or 26 bytes, so 160 of them take 4120. The 790
// bytes of earlier lines bring that to 4910, above the 4096 limit and well below twice that. A
// second switch would replace NAME.1 and lose lines the parent counts.
constexpr int kLimitRecords = 40;  // per thread: with the old lines, past one limit, not two

// Run only as the child of TraceLimitTest: records "rec T-N" from several threads at once.
TEST(TraceLimitChild, DISABLED_WritesNumberedRecords) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kLimitThreads; ++t) {
    threads.emplace_back([t] {
      for (int n = 0; n < kLimitRecords; ++n) {
        xtr_text_api(("rec " + std::to_string(t) + "-" + std::to_string(n)).c_str());
      }
    });
  }
  for (std::thread& th : threads) th.join();
}

// At the limit the file's lines move to NAME.1, replacing an older one, and a new file starts
// with a line that says so; no record of the file being written is lost or split, and each
// thread's records keep their order.
TEST(TraceLimitTest, AFullFileBecomesTheOlderOneAndANewOneStarts) {
  // The expected first line below spells this number out as text, so the two change together.
  constexpr int64_t kLimit = 4096;
  const std::string base = testing::TempDir() + "xcs_limit_" + std::to_string(getpid());
  const std::string tracePath = base + ".trace", olderPath = tracePath + ".1";
  const std::string outputPath = base + ".out";
  std::string earlier;
  for (int i = 0; i < 50; ++i) earlier += "earlier line " + std::to_string(i) + "\n";
  // The unnamed stream closes at the end of the statement, so the lines are in the file before the
  // child starts and measures it.
  std::ofstream(tracePath) << earlier;
  std::ofstream(olderPath) << "stale\n";

  ASSERT_TRUE(runChild("TraceLimitChild.DISABLED_WritesNumberedRecords",
                       {"ZAI_TRACE=" + tracePath, "ZAI_TRACE_LIMIT=" + std::to_string(kLimit)},
                       outputPath));

  const std::string older = readFile(olderPath), current = readFile(tracePath);
  // Searching from position 0 only makes this a test for how the file starts.
  EXPECT_EQ(older.rfind(earlier, 0), 0u) << "the lines already there are counted and kept";
  EXPECT_THAT(older, Not(HasSubstr("stale")));
  EXPECT_LE(older.size(), static_cast<size_t>(kLimit));
  EXPECT_LE(current.size(), static_cast<size_t>(kLimit));
  // Without any newline, npos + 1 wraps to 0 and the substring is empty, which fails the match.
  EXPECT_THAT(current.substr(0, current.find('\n') + 1),
              ContainsRegex("^\\[tid [0-9]+\\] trace continued: the file reached its limit of "
                            "4096 bytes; the lines before this one are in .*\\.trace\\.1\n$"));
  std::vector<int> next(kLimitThreads, 0);
  // The older file comes first, so each thread's numbering runs on across the change of file.
  std::istringstream lines(older + current);
  for (std::string line; std::getline(lines, line);) {
    size_t at = line.find("] api: rec ");
    // Passes over the earlier lines, the "trace continued" line and anything else that is not a
    // numbered record.
    if (at == std::string::npos) continue;
    int t = -1, n = -1;
    ASSERT_EQ(std::sscanf(line.c_str() + at, "] api: rec %d-%d", &t, &n), 2) << line;
    // Fatal because t is about to index next.
    ASSERT_TRUE(t >= 0 && t < kLimitThreads) << line;
    EXPECT_EQ(n, next[t]++) << line;
  }
  // Catches records missing at the end of a thread's run, which leave no gap in the numbers above.
  for (int t = 0; t < kLimitThreads; ++t) EXPECT_EQ(next[t], kLimitRecords) << "thread " << t;
  for (const std::string& p : {tracePath, olderPath, outputPath}) unlink(p.c_str());
}

}  // namespace
