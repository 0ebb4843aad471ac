// The exchange of an execute without the library: a request put on a queue, an echoing thread
// answering with a message of the reply's length correlated to it, the reply got by its
// correlation identifier, on queues opened once. execute_bench times it beside zaiVXExecute and
// count_instructions.sh counts it (the echoing thread's loop as well).
#ifndef ZAI_BENCH_RAW_EXCHANGE_H
#define ZAI_BENCH_RAW_EXCHANGE_H

#include <cstring>
#include <string>
#include <thread>

#include "vxic.h"
#include "zai.h"

namespace zaibench {

// The lengths of an executed command's exchange: its request bag written as the command's
// message, and the first reply bag of its response.
inline void exchangeLengths(int32_t request, int32_t command, int32_t response,
                            int32_t* requestLength, int32_t* replyLength) {
  char buffer[4096];
  int32_t reply = ZAI_NO_BAG, cc, rc;
  zaiVXSetInteger(request, ZAI_SEL_COMMAND, ZAI_INDEX_ONLY, command, &cc, &rc);
  zaiVXBagToBuffer(ZAI_NO_BAG, request, sizeof buffer, buffer, requestLength, &cc, &rc);
  zaiVXInquireBag(response, ZAI_SEL_REPLY_BAG, 0, &reply, &cc, &rc);
  zaiVXBagToBuffer(ZAI_NO_BAG, reply, sizeof buffer, buffer, replyLength, &cc, &rc);
}

class RawExchange {
 public:
  // Connects to qmgr and defines its two queues there; the echoing thread runs until the end.
  RawExchange(const char* qmgr, int32_t requestLength, int32_t replyLength)
      : request_(static_cast<size_t>(requestLength), 'q'), buffer_(4096, '\0') {
    int32_t cc, rc;
    VXCONN(qmgr, &hconn_, &cc, &rc);
    define("RAW.REQUEST");
    define("RAW.REPLY");
    echoIn_ = open("RAW.REQUEST", VX_OO_INPUT_SHARED);
    echo_ = std::thread([this, replyLength] { echo(replyLength); });
    requests_ = open("RAW.REQUEST", VX_OO_OUTPUT);
    replies_ = open("RAW.REPLY", VX_OO_INPUT_SHARED);
  }
  ~RawExchange() {
    int32_t cc, rc, echoIn = echoIn_;
    VXCLOSE(hconn_, &echoIn, VX_CO_NONE, &cc, &rc);
    echo_.join();
    VXDISC(&hconn_, &cc, &rc);
  }
  RawExchange(const RawExchange&) = delete;
  RawExchange& operator=(const RawExchange&) = delete;

  // One request and its reply; false when no reply came.
  bool exchange() {
    int32_t cc, rc;
    VXMD md = VXMD_DEFAULT;
    md.MsgType = VX_MT_REQUEST;
    VXPMO pmo = VXPMO_DEFAULT;
    VXPUT(hconn_, requests_, &md, &pmo, static_cast<int32_t>(request_.size()), request_.data(),
          &cc, &rc);
    VXMD got = VXMD_DEFAULT;
    std::memcpy(got.CorrelId, md.MsgId, sizeof got.CorrelId);
    VXGMO gmo = VXGMO_DEFAULT;
    gmo.Options = VX_GMO_WAIT | VX_GMO_NO_SYNCPOINT;
    gmo.WaitInterval = 30000;
    int32_t length = 0;
    VXGET(hconn_, replies_, &got, &gmo, static_cast<int32_t>(buffer_.size()), buffer_.data(),
          &length, &cc, &rc);
    return cc == VX_CC_OK;
  }

 private:
  int32_t open(const char* name, int32_t options) {
    VXOD od = VXOD_DEFAULT;
    std::memcpy(od.ObjectName, name, std::strlen(name));
    int32_t hobj = VX_HO_UNUSABLE, cc, rc;
    VXOPEN(hconn_, &od, options, &hobj, &cc, &rc);
    return hobj;
  }
  void define(const char* name) {
    VXQA qa = VXQA_DEFAULT;
    std::memcpy(qa.QueueName, name, std::strlen(name));
    int32_t cc, rc;
    vxicDefineQueue(hconn_, &qa, 0, &cc, &rc);
  }

  // Answers every request until its input handle is closed. Not inlined: callgrind collects it
  // by name.
  __attribute__((noinline)) void echo(int32_t replyLength) {
    int32_t out = open("RAW.REPLY", VX_OO_OUTPUT);
    std::string buffer(4096, '\0'), reply(static_cast<size_t>(replyLength), 'r');
    for (;;) {
      VXMD md = VXMD_DEFAULT;
      VXGMO gmo = VXGMO_DEFAULT;
      gmo.Options = VX_GMO_WAIT | VX_GMO_NO_SYNCPOINT;
      int32_t length = 0, cc, rc;
      VXGET(hconn_, echoIn_, &md, &gmo, 4096, buffer.data(), &length, &cc, &rc);
      if (cc != VX_CC_OK) return;
      VXMD answer = VXMD_DEFAULT;
      answer.MsgType = VX_MT_REPLY;
      std::memcpy(answer.CorrelId, md.MsgId, sizeof answer.CorrelId);
      VXPMO pmo = VXPMO_DEFAULT;
      VXPUT(hconn_, out, &answer, &pmo, replyLength, reply.data(), &cc, &rc);
    }
  }

  int32_t hconn_ = VX_HCONN_UNUSABLE;
  int32_t echoIn_ = VX_HO_UNUSABLE;
  int32_t requests_ = VX_HO_UNUSABLE;
  int32_t replies_ = VX_HO_UNUSABLE;
  std::string request_;
  std::string buffer_;
  std::thread echo_;
};

}  // namespace zaibench

#endif  // ZAI_BENCH_RAW_EXCHANGE_H
