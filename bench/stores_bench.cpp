// The stores side by side: put and get of a 1 KiB message in one process; a request and its reply
// between two parties (two threads on the memory store, which one process holds; two processes on
// the others); and a one-reply zaiVXExecute against a command server in another process. The
// other process is this program again, started with --peer. The PostgreSQL store runs when
// VXIC_BENCH_POSTGRESQL holds the connection URI of a server to run on.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "vxic.h"
#include "zai.h"
#include "zai_server.h"

extern char** environ;

namespace {

constexpr int32_t kLength = 1024;
std::string self;  // this program
std::string folder;

struct Codes {
  int32_t cc = 0;
  int32_t rc = 0;
};

int32_t open(int32_t hconn, const char* name, int32_t options) {
  VXOD od = VXOD_DEFAULT;
  std::memcpy(od.ObjectName, name, strlen(name));
  int32_t hobj = VX_HO_UNUSABLE;
  Codes c;
  VXOPEN(hconn, &od, options, &hobj, &c.cc, &c.rc);
  return hobj;
}

// A new queue manager in a store of that kind, with the queues REQ and REPLY.
int32_t connectFresh(const std::string& kind, std::string* qmgr, std::string* location) {
  static int n = 0;
  *qmgr = "BENCH." + kind + "." + std::to_string(++n);
  *location = kind == "file"       ? "file:" + folder + "/" + *qmgr + ".db"
              : kind == "postgresql" ? std::string(getenv("VXIC_BENCH_POSTGRESQL"))
                                     : "memory";
  *qmgr += "." + std::to_string(getpid());
  Codes c;
  vxicSetQMgrLocation(qmgr->c_str(), location->c_str(), &c.cc, &c.rc);
  int32_t hconn = VX_HCONN_UNUSABLE;
  VXCONN(qmgr->c_str(), &hconn, &c.cc, &c.rc);
  for (const char* name : {"REQ", "REPLY"}) {
    VXQA qa = VXQA_DEFAULT;
    std::memcpy(qa.QueueName, name, strlen(name));
    qa.MaxDepth = VX_MAX_DEPTH_LIMIT;
    vxicDefineQueue(hconn, &qa, VX_QA_MAX_DEPTH, &c.cc, &c.rc);
  }
  return hconn;
}

bool put(int32_t hconn, int32_t hobj, char* data, VXMD* md) {
  VXPMO pmo = VXPMO_DEFAULT;
  Codes c;
  VXPUT(hconn, hobj, md, &pmo, kLength, data, &c.cc, &c.rc);
  return c.cc == VX_CC_OK;
}

bool get(int32_t hconn, int32_t hobj, char* buffer, VXMD* md, int32_t wait) {
  VXGMO gmo = VXGMO_DEFAULT;
  gmo.Options |= VX_GMO_WAIT;
  gmo.WaitInterval = wait;
  int32_t length;
  Codes c;
  VXGET(hconn, hobj, md, &gmo, kLength, buffer, &length, &c.cc, &c.rc);
  return c.cc == VX_CC_OK;
}

// Answers each request on REQ with a reply on REPLY correlated to it, until the connection's
// handle is closed or a get fails.
void echo(int32_t hconn) {
  int32_t in = open(hconn, "REQ", VX_OO_INPUT_SHARED), out = open(hconn, "REPLY", VX_OO_OUTPUT);
  char buffer[kLength];
  for (;;) {
    VXMD md = VXMD_DEFAULT;
    if (!get(hconn, in, buffer, &md, 60000)) return;
    VXMD reply = VXMD_DEFAULT;
    std::memcpy(reply.CorrelId, md.MsgId, sizeof reply.CorrelId);
    if (!put(hconn, out, buffer, &reply)) return;
  }
}

// The other process: `--peer echo|serve LOCATION QMGR`, until SIGTERM.
int peer(char** argv) {
  Codes c;
  vxicSetQMgrLocation(argv[4], argv[3], &c.cc, &c.rc);
  int32_t hconn = VX_HCONN_UNUSABLE;
  VXCONN(argv[4], &hconn, &c.cc, &c.rc);
  if (c.cc != VX_CC_OK) return 1;
  if (std::string(argv[2]) == "echo") {
    echo(hconn);
    return 0;
  }
  zaiSERVER* server = nullptr;
  zaiServerStart(hconn, &server, &c.cc, &c.rc);
  pause();
  return 0;
}

pid_t startPeer(const char* mode, const std::string& location, const std::string& qmgr) {
  std::vector<std::string> args = {self, "--peer", mode, location, qmgr};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ);
  return pid;
}

void stopPeer(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

void putGet(benchmark::State& state, const std::string& kind) {
  std::string qmgr, location;
  int32_t hconn = connectFresh(kind, &qmgr, &location);
  int32_t out = open(hconn, "REQ", VX_OO_OUTPUT), in = open(hconn, "REQ", VX_OO_INPUT_SHARED);
  char data[kLength], buffer[kLength];
  memset(data, 'm', sizeof data);
  for (auto _ : state) {
    VXMD md = VXMD_DEFAULT, got = VXMD_DEFAULT;
    if (!put(hconn, out, data, &md) || !get(hconn, in, buffer, &got, 0)) {
      state.SkipWithError("put or get failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  Codes c;
  VXDISC(&hconn, &c.cc, &c.rc);
}

void requestReply(benchmark::State& state, const std::string& kind) {
  std::string qmgr, location;
  int32_t hconn = connectFresh(kind, &qmgr, &location);
  std::thread thread;
  pid_t pid = -1;
  int32_t other = VX_HCONN_UNUSABLE;
  Codes c;
  if (kind == "memory") {
    VXCONN(qmgr.c_str(), &other, &c.cc, &c.rc);
    thread = std::thread(echo, other);
  } else {
    pid = startPeer("echo", location, qmgr);
  }
  int32_t out = open(hconn, "REQ", VX_OO_OUTPUT), in = open(hconn, "REPLY", VX_OO_INPUT_SHARED);
  char data[kLength], buffer[kLength];
  memset(data, 'r', sizeof data);
  for (auto _ : state) {
    VXMD md = VXMD_DEFAULT;
    if (!put(hconn, out, data, &md)) {
      state.SkipWithError("put failed");
      break;
    }
    VXMD reply = VXMD_DEFAULT;
    std::memcpy(reply.CorrelId, md.MsgId, sizeof reply.CorrelId);
    if (!get(hconn, in, buffer, &reply, 10000)) {
      state.SkipWithError("no reply");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  if (thread.joinable()) {
    VXDISC(&other, &c.cc, &c.rc);
    thread.join();
  }
  if (pid > 0) stopPeer(pid);
  VXDISC(&hconn, &c.cc, &c.rc);
}

// An inquiry of the queue manager: one reply.
void executeAgainstServer(benchmark::State& state, const std::string& kind) {
  std::string qmgr, location;
  int32_t hconn = connectFresh(kind, &qmgr, &location);
  pid_t pid = startPeer("serve", location, qmgr);
  int32_t request = ZAI_NO_BAG, response = ZAI_NO_BAG;
  Codes c;
  zaiVXCreateBag(ZAI_OPT_ADMIN_BAG, &request, &c.cc, &c.rc);
  zaiVXCreateBag(ZAI_OPT_ADMIN_BAG, &response, &c.cc, &c.rc);
  // Until the server reads its queue, an execute fails at once.
  for (int i = 0; i < 500; ++i) {
    zaiVXExecute(hconn, ZAIS_CMD_INQUIRE_QMGR, ZAI_NO_BAG, request, response, 0, 0, &c.cc, &c.rc);
    if (c.cc == ZAI_CC_OK) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (auto _ : state) {
    zaiVXExecute(hconn, ZAIS_CMD_INQUIRE_QMGR, ZAI_NO_BAG, request, response, 0, 0, &c.cc, &c.rc);
    if (c.cc != ZAI_CC_OK) {
      state.SkipWithError("execute failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  zaiVXDeleteBag(&request, &c.cc, &c.rc);
  zaiVXDeleteBag(&response, &c.cc, &c.rc);
  stopPeer(pid);
  VXDISC(&hconn, &c.cc, &c.rc);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--peer") return peer(argv);
  self = std::filesystem::canonical("/proc/self/exe").string();
  // On the disk the file store would use, not in a memory file system.
  std::string pattern = std::filesystem::current_path() / "stores_bench.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  folder = pattern;
  std::vector<const char*> kinds = {"memory", "file"};
  if (getenv("VXIC_BENCH_POSTGRESQL") != nullptr) kinds.push_back("postgresql");
  for (const char* kind : kinds) {
    benchmark::RegisterBenchmark((std::string("PutGet1KiB/") + kind).c_str(), putGet, kind);
    benchmark::RegisterBenchmark((std::string("RequestReply1KiB/") + kind).c_str(), requestReply,
                                 kind)
        ->UseRealTime();
  }
  for (size_t i = 1; i < kinds.size(); ++i)
    benchmark::RegisterBenchmark((std::string("ExecuteOneReply/") + kinds[i]).c_str(),
                                 executeAgainstServer, kinds[i])
        ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder);
  return 0;
}
