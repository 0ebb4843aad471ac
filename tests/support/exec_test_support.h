// For the tests of put, get and execute: a queue manager of each test's own, a local queue open
// for input and output, and a command server that answers every command from a script, on a
// thread and a connection of its own. Replies are written byte by byte, so a script can also
// send long or malformed ones.
#ifndef ZAI_TESTS_SUPPORT_EXEC_TEST_SUPPORT_H
#define ZAI_TESTS_SUPPORT_EXEC_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pcf/format.h"
#include "vxic.h"

namespace zai::test {

// The name in a 48-byte area, without its blank or zero padding.
inline std::string queueName(const char* area) {
  std::string name(area, VX_NAME_LENGTH);
  size_t end = name.find_last_not_of(std::string(" \0", 2));
  return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

// Writes name into a 48-byte area, zero bytes after it.
inline void setName(char* area, const std::string& name) {
  std::memset(area, 0, VX_NAME_LENGTH);
  std::memcpy(area, name.data(), name.size() < VX_NAME_LENGTH ? name.size() : VX_NAME_LENGTH);
}

// A connection to a queue manager of the test's own, so that no test sees another's queues.
class QueueManager {
 public:
  QueueManager() {
    static std::atomic<int> next{0};
    name_ = "QM.EXEC." + std::to_string(next++);
    int32_t cc = 0, rc = 0;
    VXCONN(name_.c_str(), &hconn_, &cc, &rc);
    EXPECT_EQ(cc, 0) << "connecting, reason " << rc;
  }
  ~QueueManager() {
    int32_t cc = 0, rc = 0;
    VXDISC(&hconn_, &cc, &rc);
  }
  QueueManager(const QueueManager&) = delete;
  QueueManager& operator=(const QueueManager&) = delete;
  const char* name() const { return name_.c_str(); }
  int32_t hconn() const { return hconn_; }

  bool queueExists(const std::string& queue) const {
    VXQA qa = VXQA_DEFAULT;
    int32_t cc = 0, rc = 0;
    vxicInquireQueue(hconn_, queue.c_str(), &qa, &cc, &rc);
    return cc == 0;
  }
  int32_t depth(const std::string& queue) const { return attributes(queue).CurrentDepth; }
  // The number of queues whose names match pattern (a name, or a prefix ended by '*').
  int32_t countQueues(const char* pattern) const {
    int32_t total = -1, cc = 0, rc = 0;
    vxicListQueues(hconn_, pattern, 0, nullptr, &total, &cc, &rc);
    return total;
  }
  VXQA attributes(const std::string& queue) const {
    VXQA qa = VXQA_DEFAULT;
    int32_t cc = 0, rc = 0;
    vxicInquireQueue(hconn_, queue.c_str(), &qa, &cc, &rc);
    EXPECT_EQ(cc, 0) << queue << ", reason " << rc;
    return qa;
  }

 private:
  std::string name_;
  int32_t hconn_ = 0;
};

// A local queue defined on the queue manager and opened twice: for output, and for input and
// inquire.
class LocalQueue {
 public:
  LocalQueue(const QueueManager& qm, const char* name, int32_t maxMsgLength = 0)
      : hconn_(qm.hconn()), name_(name) {
    VXQA qa = VXQA_DEFAULT;
    setName(qa.QueueName, name);
    qa.MaxMsgLength = maxMsgLength;
    int32_t cc = 0, rc = 0;
    vxicDefineQueue(hconn_, &qa, maxMsgLength > 0 ? VX_QA_MAX_MSG_LENGTH : 0, &cc, &rc);
    EXPECT_EQ(cc, 0) << "defining " << name << ", reason " << rc;
    output_ = open(VX_OO_OUTPUT);
    input_ = open(VX_OO_INPUT_SHARED | VX_OO_INQUIRE);
  }
  ~LocalQueue() {
    int32_t cc = 0, rc = 0;
    VXCLOSE(hconn_, &output_, VX_CO_NONE, &cc, &rc);
    VXCLOSE(hconn_, &input_, VX_CO_NONE, &cc, &rc);
  }
  LocalQueue(const LocalQueue&) = delete;
  LocalQueue& operator=(const LocalQueue&) = delete;
  int32_t output() const { return output_; }
  int32_t input() const { return input_; }
  const std::string& name() const { return name_; }

  // Puts length bytes with the descriptor given (a PCF administration message by default).
  void putRaw(const void* data, int32_t length, VXMD md) const {
    VXPMO pmo = VXPMO_DEFAULT;
    int32_t cc = 0, rc = 0;
    VXPUT(hconn_, output_, &md, &pmo, length, const_cast<void*>(data), &cc, &rc);
    EXPECT_EQ(cc, 0) << "put, reason " << rc;
  }

 private:
  int32_t open(int32_t options) const {
    VXOD od = VXOD_DEFAULT;
    setName(od.ObjectName, name_);
    int32_t h = 0, cc = 0, rc = 0;
    VXOPEN(hconn_, &od, options, &h, &cc, &rc);
    EXPECT_EQ(cc, 0) << "opening " << name_ << ", reason " << rc;
    return h;
  }

  int32_t hconn_;
  std::string name_;
  int32_t output_ = 0;
  int32_t input_ = 0;
};

// A descriptor for a PCF message of the given format.
inline VXMD pcfDescriptor(const char* format = kPcfFormatAdmin) {
  VXMD md = VXMD_DEFAULT;
  std::memcpy(md.Format, format, sizeof md.Format);
  return md;
}

struct ScriptedReply {
  int32_t compcode = 0;
  int32_t reason = 0;
  int32_t control = 1;     // 1 marks the last reply
  int32_t textLength = 0;  // > 0: a string parameter 3001 of that many bytes
  bool malformed = false;  // a header the reader refuses (structure length 40)
};

// One reply message: header type 2 with the command and the scripted outcome, sequence number
// seq, and the optional string parameter.
inline std::vector<unsigned char> replyMessage(int32_t command, int32_t seq,
                                               const ScriptedReply& r) {
  const int32_t text = r.textLength;
  const int32_t stringLength = text > 0 ? 20 + static_cast<int32_t>(up4(text)) : 0;
  std::vector<unsigned char> m(static_cast<size_t>(kPcfHeaderLength + stringLength), 0);
  unsigned char* p = m.data();
  store32(p + PcfHeaderLayout::kType, PCF_RESPONSE);
  store32(p + PcfHeaderLayout::kLength, r.malformed ? 40 : kPcfHeaderLength);
  store32(p + PcfHeaderLayout::kVersion, 1);
  store32(p + PcfHeaderLayout::kCommand, command);
  store32(p + PcfHeaderLayout::kMsgSeqNumber, seq);
  store32(p + PcfHeaderLayout::kControl, r.control);
  store32(p + PcfHeaderLayout::kCompCode, r.compcode);
  store32(p + PcfHeaderLayout::kReason, r.reason);
  store32(p + PcfHeaderLayout::kParameterCount, text > 0 ? 1 : 0);
  if (text > 0) {
    unsigned char* s = p + kPcfHeaderLength;
    store32(s, PCF_STRING);
    store32(s + 4, stringLength);
    store32(s + 8, 3001);
    store32(s + 12, 0);
    store32(s + 16, text);
    std::memset(s + 20, 'x', static_cast<size_t>(text));
  }
  return m;
}

class ScriptedResponder {
 public:
  // Connects to qmgr and opens the command queue for input before returning, so that the
  // queue's input count is 1 from then on.
  ScriptedResponder(const char* qmgr, std::vector<ScriptedReply> script)
      : script_(std::move(script)) {
    int32_t cc = 0, rc = 0;
    VXCONN(qmgr, &hconn_, &cc, &rc);
    EXPECT_EQ(cc, 0) << "responder connection, reason " << rc;
    VXOD od = VXOD_DEFAULT;
    setName(od.ObjectName, VX_COMMAND_QUEUE_NAME);
    VXOPEN(hconn_, &od, VX_OO_INPUT_SHARED, &input_, &cc, &rc);
    EXPECT_EQ(cc, 0) << "responder open, reason " << rc;
    thread_ = std::thread([this] { run(); });
  }
  ~ScriptedResponder() {
    stop_ = true;
    thread_.join();
    int32_t cc = 0, rc = 0;
    VXCLOSE(hconn_, &input_, VX_CO_NONE, &cc, &rc);
    VXDISC(&hconn_, &cc, &rc);
  }
  ScriptedResponder(const ScriptedResponder&) = delete;
  ScriptedResponder& operator=(const ScriptedResponder&) = delete;

  // The commands answered so far, and the descriptor and bytes of the last one.
  int commands() {
    std::lock_guard lock(mutex_);
    return commands_;
  }
  VXMD lastDescriptor() {
    std::lock_guard lock(mutex_);
    return last_;
  }
  // Waits (up to 10 s) until n commands have come; false if they did not.
  bool awaitCommands(int n) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return commands_ >= n; });
  }
  std::vector<unsigned char> lastMessage() {
    std::lock_guard lock(mutex_);
    return lastMessage_;
  }
  // The reply-to queue of the last command, without its padding.
  std::string lastReplyQueue() { return queueName(lastDescriptor().ReplyToQ); }

 private:
  void run() {
    std::vector<unsigned char> buffer(65536);
    while (!stop_) {
      VXMD md = VXMD_DEFAULT;
      VXGMO gmo = VXGMO_DEFAULT;
      gmo.Options = VX_GMO_WAIT | VX_GMO_NO_SYNCPOINT;
      gmo.WaitInterval = 10;
      int32_t length = 0, cc = 0, rc = 0;
      VXGET(hconn_, input_, &md, &gmo, static_cast<int32_t>(buffer.size()), buffer.data(), &length,
            &cc, &rc);
      if (cc != 0) continue;
      {
        std::lock_guard lock(mutex_);
        commands_++;
        last_ = md;
        lastMessage_.assign(buffer.begin(), buffer.begin() + length);
      }
      arrived_.notify_all();
      int32_t command =
          length >= kPcfHeaderLength ? load32(buffer.data() + PcfHeaderLayout::kCommand) : 0;
      answer(md, command);
    }
  }

  void answer(const VXMD& command, int32_t commandNumber) {
    VXOD od = VXOD_DEFAULT;
    std::memcpy(od.ObjectName, command.ReplyToQ, sizeof od.ObjectName);
    int32_t out = 0, cc = 0, rc = 0;
    VXOPEN(hconn_, &od, VX_OO_OUTPUT, &out, &cc, &rc);
    if (cc != 0) return;
    int32_t seq = 1;
    for (const ScriptedReply& r : script_) {
      std::vector<unsigned char> m = replyMessage(commandNumber, seq++, r);
      VXMD md = pcfDescriptor();
      md.MsgType = VX_MT_REPLY;
      std::memcpy(md.CorrelId, command.MsgId, sizeof md.CorrelId);
      VXPMO pmo = VXPMO_DEFAULT;
      VXPUT(hconn_, out, &md, &pmo, static_cast<int32_t>(m.size()), m.data(), &cc, &rc);
    }
    VXCLOSE(hconn_, &out, VX_CO_NONE, &cc, &rc);
  }

  std::vector<ScriptedReply> script_;
  int32_t hconn_ = 0;
  int32_t input_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  int commands_ = 0;
  VXMD last_ = VXMD_DEFAULT;
  std::vector<unsigned char> lastMessage_;
};

}  // namespace zai::test

#endif  // ZAI_TESTS_SUPPORT_EXEC_TEST_SUPPORT_H
