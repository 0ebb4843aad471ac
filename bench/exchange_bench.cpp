// The exchange of an execute without a command server: executes per second of a command answered
// by one reply from a bare answering thread on the same queue manager, side by side with a raw
// request and reply of the same sizes through VXPUT and VXGET against the same thread. With 0 for
// both queues the execute opens the command queue and a temporary reply queue for every call; a
// run with the caller's queues shows what that costs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>
#include <vector>

#include "vxic.h"
#include "zai.h"

namespace {

constexpr int32_t kCommand = 13;  // inquire queues: one required string, 2016

void setName(char* area, const char* name) {
  std::memset(area, 0, VX_NAME_LENGTH);
  std::memcpy(area, name, std::strlen(name));
}

// One reply of 36 bytes: header type 2, control 1.
std::vector<unsigned char> replyMessage() {
  std::vector<unsigned char> m(36, 0);
  const int32_t fields[] = {2, 36, 1, kCommand, 1, 1, 0, 0, 0};
  std::memcpy(m.data(), fields, sizeof fields);
  return m;
}

// Answers every message on the command queue with one reply to its reply-to queue, correlated
// to its message identifier, until its input handle is closed.
class Answerer {
 public:
  explicit Answerer(const char* qmgr) {
    int32_t cc = 0, rc = 0;
    VXCONN(qmgr, &hconn_, &cc, &rc);
    VXOD od = VXOD_DEFAULT;
    setName(od.ObjectName, VX_COMMAND_QUEUE_NAME);
    VXOPEN(hconn_, &od, VX_OO_INPUT_SHARED, &input_, &cc, &rc);
    thread_ = std::thread([this] { run(); });
  }
  ~Answerer() {
    int32_t cc = 0, rc = 0;
    int32_t input = input_;
    VXCLOSE(hconn_, &input, VX_CO_NONE, &cc, &rc);
    thread_.join();
    VXDISC(&hconn_, &cc, &rc);
  }

 private:
  void run() {
    std::vector<unsigned char> buffer(65536);
    std::vector<unsigned char> reply = replyMessage();
    for (;;) {
      VXMD md = VXMD_DEFAULT;
      VXGMO gmo = VXGMO_DEFAULT;
      gmo.Options = VX_GMO_WAIT | VX_GMO_NO_SYNCPOINT;
      int32_t length = 0, cc = 0, rc = 0;
      VXGET(hconn_, input_, &md, &gmo, static_cast<int32_t>(buffer.size()), buffer.data(), &length,
            &cc, &rc);
      if (cc == VX_CC_FAILED) return;
      VXOD od = VXOD_DEFAULT;
      std::memcpy(od.ObjectName, md.ReplyToQ, sizeof od.ObjectName);
      int32_t out = 0;
      VXOPEN(hconn_, &od, VX_OO_OUTPUT, &out, &cc, &rc);
      if (cc != 0) continue;
      VXMD rmd = VXMD_DEFAULT;
      rmd.MsgType = VX_MT_REPLY;
      std::memcpy(rmd.Format, "VXADMIN ", 8);
      std::memcpy(rmd.CorrelId, md.MsgId, sizeof rmd.CorrelId);
      VXPMO pmo = VXPMO_DEFAULT;
      VXPUT(hconn_, out, &rmd, &pmo, static_cast<int32_t>(reply.size()), reply.data(), &cc, &rc);
      VXCLOSE(hconn_, &out, VX_CO_NONE, &cc, &rc);
    }
  }

  int32_t hconn_ = 0;
  int32_t input_ = 0;
  std::thread thread_;
};

// A connection beside an answering thread, with the queues a caller would open once.
struct Client {
  int32_t hconn = 0;
  Answerer answerer{"QM.EXECUTE.BENCH"};
  VXOD replyQueue = VXOD_DEFAULT;

  Client() {
    int32_t cc = 0, rc = 0;
    VXCONN("QM.EXECUTE.BENCH", &hconn, &cc, &rc);
  }
  ~Client() {
    int32_t cc = 0, rc = 0;
    VXDISC(&hconn, &cc, &rc);
  }
  int32_t openCommandQueue() {
    VXOD od = VXOD_DEFAULT;
    setName(od.ObjectName, VX_COMMAND_QUEUE_NAME);
    int32_t h = 0, cc = 0, rc = 0;
    VXOPEN(hconn, &od, VX_OO_OUTPUT, &h, &cc, &rc);
    return h;
  }
  int32_t openReplyQueue() {
    setName(replyQueue.ObjectName, VX_MODEL_QUEUE_NAME);
    setName(replyQueue.DynamicQName, "BENCH.REPLY.*");
    int32_t h = 0, cc = 0, rc = 0;
    VXOPEN(hconn, &replyQueue, VX_OO_INPUT_EXCLUSIVE | VX_OO_INQUIRE, &h, &cc, &rc);
    return h;
  }
};

// Executes of the inquiry, with the queues given (0: the library's own for each call).
void runExecutes(benchmark::State& state, Client& client, int32_t requestq, int32_t replyq) {
  int32_t request = ZAI_NO_BAG, response = ZAI_NO_BAG, cc = 0, rc = 0;
  zaiVXCreateBag(ZAI_OPT_ADMIN_BAG, &request, &cc, &rc);
  zaiVXCreateBag(ZAI_OPT_ADMIN_BAG, &response, &cc, &rc);
  zaiVXAddString(request, 2016, -1, "APP.*", &cc, &rc);
  for (auto _ : state) {
    zaiVXExecute(client.hconn, kCommand, ZAI_NO_BAG, request, response, requestq, replyq, &cc, &rc);
    if (cc != 0) state.SkipWithError("execute failed");
  }
  state.counters["per_s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  zaiVXDeleteBag(&request, &cc, &rc);
  zaiVXDeleteBag(&response, &cc, &rc);
}

void BM_ExecuteOneReply(benchmark::State& state) {
  Client client;
  runExecutes(state, client, 0, 0);
}

// The caller's queues, opened once: what the queues of every call cost.
void BM_ExecuteCallersQueues(benchmark::State& state) {
  Client client;
  int32_t commands = client.openCommandQueue();
  int32_t replies = client.openReplyQueue();
  runExecutes(state, client, commands, replies);
}

// The same exchange without the library, on queues opened once: a request of the command's
// length put, its reply got by correlation identifier.
void BM_RawRequestReply(benchmark::State& state) {
  Client client;
  int32_t commands = client.openCommandQueue();
  int32_t replies = client.openReplyQueue();
  std::vector<unsigned char> request(56, 0);  // the header and the string "APP.*", as written
  std::vector<unsigned char> buffer(4096);
  int32_t cc = 0, rc = 0;
  for (auto _ : state) {
    VXMD md = VXMD_DEFAULT;
    md.MsgType = VX_MT_REQUEST;
    std::memcpy(md.Format, "VXADMIN ", 8);
    std::memcpy(md.ReplyToQ, client.replyQueue.ObjectName, sizeof md.ReplyToQ);
    VXPMO pmo = VXPMO_DEFAULT;
    VXPUT(client.hconn, commands, &md, &pmo, static_cast<int32_t>(request.size()), request.data(),
          &cc, &rc);
    VXMD rmd = VXMD_DEFAULT;
    std::memcpy(rmd.CorrelId, md.MsgId, sizeof rmd.CorrelId);
    VXGMO gmo = VXGMO_DEFAULT;
    gmo.Options = VX_GMO_WAIT | VX_GMO_NO_SYNCPOINT | VX_GMO_CONVERT;
    gmo.WaitInterval = 30000;
    int32_t length = 0;
    VXGET(client.hconn, replies, &rmd, &gmo, static_cast<int32_t>(buffer.size()), buffer.data(),
          &length, &cc, &rc);
    if (cc != 0) state.SkipWithError("raw get failed");
  }
  state.counters["per_s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_ExecuteOneReply)->UseRealTime();
BENCHMARK(BM_ExecuteCallersQueues)->UseRealTime();
BENCHMARK(BM_RawRequestReply)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
