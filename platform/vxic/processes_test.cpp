// A file store shared by processes: a get woken by a put of another process, the counts and
// temporary queues of a killed process, a message that outlives its writer, and processes
// putting and getting on one queue, each message delivered once.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "vxic_fixture.h"

extern char** environ;

namespace vxic::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

class ProcessesTest : public QueueManagerTest {
 protected:
  void SetUp() override {
    QueueManagerTest::SetUp();
    if (IsSkipped()) return;
    location_ = GetParam() == "file" ? "file:" + storeFolder() + "/" + qmgr_ + ".db"
                                     : testServerUri();
    define("P.Q", VX_MAX_DEPTH_LIMIT);
  }
  // Starts the peer with these arguments after its location and queue manager; its standard
  // output goes to the file `out`.
  pid_t spawn(std::vector<std::string> args, const std::string& out) {
    args.insert(args.begin(), {VXIC_STORE_PEER, location_, qmgr_});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, VXIC_STORE_PEER, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  // The exit status of a peer, or -1 when it did not exit normally.
  static int exitOf(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
  std::string output(const std::string& name) { return slurp(file(name)); }
  std::string file(const std::string& name) { return storeFolder() + "/" + qmgr_ + "." + name; }
  static std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string location_;
};

TEST_P(ProcessesTest, AGetWaitingInOneProcessIsWokenByAPutFromAnother) {
  pid_t getter = spawn({"get", "P.Q", "60000"}, file("get"));
  // The getter is waiting once it counts as a reader of the queue.
  int32_t in = open("P.Q", VX_OO_INQUIRE);
  for (int i = 0; i < 1000 && inquire(in, VX_SEL_OPEN_INPUT_COUNT) == 0; ++i)
    std::this_thread::sleep_for(milliseconds(10));
  std::this_thread::sleep_for(milliseconds(100));
  int32_t out = open("P.Q", VX_OO_OUTPUT);
  auto put_at = steady_clock::now();
  ASSERT_EQ(put(out, "wake up"), kOk);
  EXPECT_EQ(exitOf(getter), 0);
  // Woken by the put, not by the once-a-second look of a get that sleeps.
  EXPECT_LT(steady_clock::now() - put_at, milliseconds(900));
  EXPECT_EQ(output("get"), "wake up");
}

TEST_P(ProcessesTest, AKilledProcessNoLongerCountsAndItsTemporaryQueueGoes) {
  pid_t holder = spawn({"hold", "P.Q"}, file("hold"));
  std::string made;
  for (int i = 0; i < 1000 && made.find('\n') == std::string::npos; ++i) {
    std::this_thread::sleep_for(milliseconds(10));
    made = output("hold");
  }
  made = made.substr(0, made.find_first_of(" \n"));
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(attributes("P.Q").OpenInputCount, 1);
  EXPECT_EQ(attributes(made).OpenInputCount, 1);
  VXQMA qma = VXQMA_DEFAULT;
  Codes c;
  vxicInquireQMgr(hconn_, &qma, &c.cc, &c.rc);
  EXPECT_EQ(qma.ConnectionCount, 2);

  kill(holder, SIGKILL);
  EXPECT_EQ(exitOf(holder), -1);
  // A server notices the end of its client's session a moment after the process ends.
  for (int i = 0; i < 100 && attributes("P.Q").OpenInputCount != 0; ++i)
    std::this_thread::sleep_for(milliseconds(10));
  EXPECT_EQ(attributes("P.Q").OpenInputCount, 0);
  VXQA qa = VXQA_DEFAULT;
  vxicInquireQueue(hconn_, made.c_str(), &qa, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(VX_RC_UNKNOWN_QUEUE));
  vxicInquireQMgr(hconn_, &qma, &c.cc, &c.rc);
  EXPECT_EQ(qma.ConnectionCount, 1);
}

TEST_P(ProcessesTest, AMessageIsReadByANewProcessAfterItsWriterEnded) {
  for (const char* persistence : {"0", "1"}) {
    ASSERT_EQ(exitOf(spawn({"put", "P.Q", std::string("kept ") + persistence, persistence},
                           file("put"))),
              0);
    ASSERT_EQ(exitOf(spawn({"get", "P.Q", "0"}, file("get"))), 0);
    EXPECT_EQ(output("get"), std::string("kept ") + persistence);
  }
  EXPECT_EQ(exitOf(spawn({"get", "P.Q", "0"}, file("get"))), 3);
}

TEST_P(ProcessesTest, ProcessesPuttingAndGettingDeliverEveryMessageOnce) {
  constexpr int kProcesses = 4, kEach = 5000;
  std::vector<pid_t> getters, putters;
  for (int i = 0; i < kProcesses; ++i)
    getters.push_back(spawn({"get-until-stop", "P.Q"}, file("got" + std::to_string(i))));
  for (int i = 0; i < kProcesses; ++i)
    putters.push_back(spawn({"put-many", "P.Q", std::to_string(i * kEach), std::to_string(kEach)},
                            file("put" + std::to_string(i))));
  for (pid_t p : putters) EXPECT_EQ(exitOf(p), 0);
  int32_t out = open("P.Q", VX_OO_OUTPUT);
  for (int i = 0; i < kProcesses; ++i) ASSERT_EQ(put(out, "STOP"), kOk);
  for (pid_t p : getters) EXPECT_EQ(exitOf(p), 0);

  std::multiset<int> got;
  for (int i = 0; i < kProcesses; ++i) {
    std::istringstream lines(output("got" + std::to_string(i)));
    for (std::string line; std::getline(lines, line);) got.insert(std::stoi(line));
  }
  ASSERT_EQ(got.size(), size_t{kProcesses * kEach});
  for (int n = 0; n < kProcesses * kEach; ++n) EXPECT_EQ(got.count(n), 1u) << n;
  EXPECT_EQ(attributes("P.Q").CurrentDepth, 0);
}

// Stores that processes share.
INSTANTIATE_TEST_SUITE_P(Stores, ProcessesTest, ::testing::Values("file", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace vxic::test
