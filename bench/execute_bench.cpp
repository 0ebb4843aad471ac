// zaiVXExecute against the command server, side by side with a raw request and reply of the same
// sizes through VXPUT and VXGET against an echoing thread; and inquiries answered by 100 and
// 10,000 replies, whose cost per reply the counter "reply" gives.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <thread>

#include "vxic.h"
#include "zai.h"
#include "zai_server.h"

namespace {

// Measures whole exchanges, from sending a request to having its answer. For the library runs, a
// Server sets up a queue manager with numbered queues, and an Inquiry holds one request bag and
// one response bag that every iteration uses again. The raw run first makes one real inquiry to
// learn the two message lengths, then trades messages of those lengths with a thread of its own.
// Setup stays outside the timed loops, and a failed exchange, or in the library runs a wrong
// number of replies, ends the run with an error.
struct Codes {
  int32_t cc = 0;
  int32_t rc = 0;
};

// The name is copied over the default descriptor without a terminator or a bound, so it must fit
// in ObjectName. The handle starts as unusable rather than as a number that could pass for an open
// queue.
int32_t open(int32_t hconn, const std::string& name, int32_t options) {
  VXOD od = VXOD_DEFAULT;
  std::memcpy(od.ObjectName, name.data(), name.size());
  int32_t hobj = VX_HO_UNUSABLE;
  Codes c;
  VXOPEN(hconn, &od, options, &hobj, &c.cc, &c.rc);
  return hobj;
}

void define(int32_t hconn, const std::string& name) {
  VXQA qa = VXQA_DEFAULT;
  std::memcpy(qa.QueueName, name.data(), name.size());
  Codes c;
  vxicDefineQueue(hconn, &qa, 0, &c.cc, &c.rc);
}

// A queue manager of its own with the command server running, and `queues` queues named
// BENCH.Q.<n>.
class Server {
 public:
  // The queues are defined before the server starts, numbered from 0: with queues = 3 they are
  // BENCH.Q.0 to BENCH.Q.2.
  Server(const std::string& qmgr, int queues) {
    Codes c;
    VXCONN(qmgr.c_str(), &hconn_, &c.cc, &c.rc);
    for (int i = 0; i < queues; i++) define(hconn_, "BENCH.Q." + std::to_string(i));
    zaiServerStart(hconn_, &server_, &c.cc, &c.rc);
  }
  // The server was started on this connection, so it is stopped before the connection ends.
  ~Server() {
    Codes c;
    zaiServerStop(&server_, &c.cc, &c.rc);
    VXDISC(&hconn_, &c.cc, &c.rc);
  }
  int32_t hconn() const { return hconn_; }

 private:
  int32_t hconn_ = VX_HCONN_UNUSABLE;
  zaiSERVER* server_ = nullptr;
};

// An inquiry of three attributes of the queues matching `name`, and a response bag.
struct Inquiry {
  int32_t request = ZAI_NO_BAG;
  int32_t response = ZAI_NO_BAG;
  // The length -1 goes with a name that is passed as a null-terminated string.
  explicit Inquiry(const char* name) {
    Codes c;
    zaiVXCreateBag(ZAI_OPT_ADMIN_BAG, &request, &c.cc, &c.rc);
    zaiVXCreateBag(ZAI_OPT_ADMIN_BAG, &response, &c.cc, &c.rc);
    zaiVXAddString(request, ZAIS_SEL_QUEUE_NAME, -1, name, &c.cc, &c.rc);
    zaiVXAddInquiry(request, ZAIS_SEL_CURRENT_DEPTH, &c.cc, &c.rc);
    zaiVXAddInquiry(request, ZAIS_SEL_MAX_DEPTH, &c.cc, &c.rc);
    zaiVXAddInquiry(request, ZAIS_SEL_OPEN_INPUT_COUNT, &c.cc, &c.rc);
  }
  ~Inquiry() {
    Codes c;
    zaiVXDeleteBag(&request, &c.cc, &c.rc);
    zaiVXDeleteBag(&response, &c.cc, &c.rc);
  }
  Codes execute(int32_t hconn) const {
    Codes c;
    zaiVXExecute(hconn, ZAIS_CMD_INQUIRE_QUEUE, ZAI_NO_BAG, request, response, 0, 0, &c.cc, &c.rc);
    return c;
  }
  // The response holds one nested bag for each reply, so counting the items under this selector
  // counts the replies.
  int32_t replies() const {
    Codes c;
    int32_t n = 0;
    zaiVXCountItems(response, ZAI_SEL_REPLY_BAG, &n, &c.cc, &c.rc);
    return n;
  }
};

// Writes the command into the bag before converting it, so the length is that of a message
// carrying the command; the bag keeps the change. The message must fit in the 4096 bytes of the
// buffer.
int32_t messageLength(int32_t bag, int32_t command) {
  Codes c;
  int32_t length = 0;
  char buffer[4096];
  zaiVXSetInteger(bag, ZAI_SEL_COMMAND, ZAI_INDEX_ONLY, command, &c.cc, &c.rc);
  zaiVXBagToBuffer(ZAI_NO_BAG, bag, sizeof buffer, buffer, &length, &c.cc, &c.rc);
  return length;
}

void BM_ExecuteOneReply(benchmark::State& state) {
  Server server("QM.EXECUTE.1", 1);
  Inquiry inquiry("BENCH.Q.0");
  for (auto _ : state) {
    Codes c = inquiry.execute(server.hconn());
    if (c.cc != ZAI_CC_OK || inquiry.replies() != 1) {
      state.SkipWithError("the inquiry failed");
      break;
    }
  }
  state.counters["executes"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Real time, because part of each exchange is spent waiting for the other side, which the CPU time
// of this thread would leave out.
BENCHMARK(BM_ExecuteOneReply)->UseRealTime();

// The same exchange without the library: a request of the command's length put on a queue, an
// echoing thread answering with a message of the reply's length correlated to it, the reply got
// by its correlation identifier.
void BM_RawRequestReply(benchmark::State& state) {
  int32_t requestLength = 0, replyLength = 0;
  {
    Server server("QM.EXECUTE.SIZES", 1);
    Inquiry inquiry("BENCH.Q.0");
    inquiry.execute(server.hconn());
    int32_t reply = ZAI_NO_BAG;
    Codes c;
    zaiVXInquireBag(inquiry.response, ZAI_SEL_REPLY_BAG, 0, &reply, &c.cc, &c.rc);
    requestLength = messageLength(inquiry.request, ZAIS_CMD_INQUIRE_QUEUE);
    std::string bytes(4096, '\0');
    int32_t length = 0;
    zaiVXBagToBuffer(ZAI_NO_BAG, reply, 4096, bytes.data(), &length, &c.cc, &c.rc);
    replyLength = length;
  }
  Codes c;
  int32_t hconn = VX_HCONN_UNUSABLE;
  VXCONN("QM.RAW", &hconn, &c.cc, &c.rc);
  define(hconn, "RAW.REQUEST");
  define(hconn, "RAW.REPLY");
  int32_t echoIn = open(hconn, "RAW.REQUEST", VX_OO_INPUT_SHARED);
  // VXCLOSE takes the address of the handle, so it is given a copy; the echoing thread holds its
  // own by value.
  int32_t echoStop = echoIn;
  std::thread echo([hconn, echoIn, replyLength] {
    int32_t out = open(hconn, "RAW.REPLY", VX_OO_OUTPUT);
    std::string buffer(4096, '\0'), reply(static_cast<size_t>(replyLength), 'r');
    for (;;) {
      VXMD md = VXMD_DEFAULT;
      VXGMO gmo = VXGMO_DEFAULT;
      gmo.Options = VX_GMO_WAIT | VX_GMO_NO_SYNCPOINT;
      int32_t length = 0, cc, rc;
      VXGET(hconn, echoIn, &md, &gmo, 4096, buffer.data(), &length, &cc, &rc);
      // The way out of the loop: once the main thread closes the input handle, the get no longer
      // succeeds and the thread returns.
      if (cc != VX_CC_OK) return;
      VXMD answer = VXMD_DEFAULT;
      answer.MsgType = VX_MT_REPLY;
      std::memcpy(answer.CorrelId, md.MsgId, sizeof answer.CorrelId);
      VXPMO pmo = VXPMO_DEFAULT;
      VXPUT(hconn, out, &answer, &pmo, replyLength, reply.data(), &cc, &rc);
    }
  });
  int32_t requests = open(hconn, "RAW.REQUEST", VX_OO_OUTPUT);
  int32_t replies = open(hconn, "RAW.REPLY", VX_OO_INPUT_SHARED);
  std::string request(static_cast<size_t>(requestLength), 'q'), buffer(4096, '\0');
  for (auto _ : state) {
    VXMD md = VXMD_DEFAULT;
    md.MsgType = VX_MT_REQUEST;
    VXPMO pmo = VXPMO_DEFAULT;
    VXPUT(hconn, requests, &md, &pmo, requestLength, request.data(), &c.cc, &c.rc);
    VXMD got = VXMD_DEFAULT;
    // The put has filled in md.MsgId, so this copy must come after it. The echoing thread sends
    // the same identifier back as CorrelId, which ties the reply to this request.
    std::memcpy(got.CorrelId, md.MsgId, sizeof got.CorrelId);
    VXGMO gmo = VXGMO_DEFAULT;
    gmo.Options = VX_GMO_WAIT | VX_GMO_NO_SYNCPOINT;
    // Bounds the wait, so a lost reply ends the run with an error instead of hanging it.
    gmo.WaitInterval = 30000;
    int32_t length = 0;
    VXGET(hconn, replies, &got, &gmo, 4096, buffer.data(), &length, &c.cc, &c.rc);
    if (c.cc != VX_CC_OK) {
      state.SkipWithError("no reply");
      break;
    }
  }
  // The order matters: the close ends the thread's waiting get, the join then returns, and only
  // after that is the connection that the thread was using given up.
  VXCLOSE(hconn, &echoStop, VX_CO_NONE, &c.cc, &c.rc);
  echo.join();
  VXDISC(&hconn, &c.cc, &c.rc);
  state.counters["exchanges"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["request_bytes"] = requestLength;
  state.counters["reply_bytes"] = replyLength;
}
BENCHMARK(BM_RawRequestReply)->UseRealTime();

// One inquiry answered by as many replies as there are queues.
void BM_ExecuteManyReplies(benchmark::State& state) {
  const int queues = static_cast<int>(state.range(0));
  // Each argument gets a queue manager of its own, so BENCH.Q.* matches exactly the queues defined
  // for this run and the expected number of replies holds.
  Server server("QM.EXECUTE." + std::to_string(queues), queues);
  Inquiry inquiry("BENCH.Q.*");
  for (auto _ : state) {
    Codes c = inquiry.execute(server.hconn());
    if (c.cc != ZAI_CC_OK || inquiry.replies() != queues) {
      state.SkipWithError("the inquiry failed");
      break;
    }
  }
  // Inverting the rate gives seconds per reply: 10 inquiries of 100 replies in 0.5 s are 2,000
  // replies per second, shown as 0.0005 s.
  state.counters["reply"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * queues,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExecuteManyReplies)
    ->Arg(100)
    ->Arg(10000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
