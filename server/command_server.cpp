// The command server: a thread that gets each command message from the command queue into a bag,
// runs it, and puts the replies on the command's reply-to queue.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "commands.h"
#include "vxic.h"
#include "zai.h"
#include "zai_server.h"

struct zaiSERVER {
  int32_t hconn = 0;
  int32_t hobj = VX_HO_UNUSABLE;    // the command queue, as the server thread reads it
  int32_t closer = VX_HO_UNUSABLE;  // the same handle, closed by zaiServerStop to end the wait
  int32_t request = ZAI_NO_BAG;     // each command, as got from the queue
  int32_t reply = ZAI_NO_BAG;       // each reply, before it is put
  std::atomic<bool> stopping{false};
  std::thread thread;
  zaiServerFailureReport report = nullptr;
  void* context = nullptr;

  ~zaiSERVER() {
    int32_t cc, rc;
    if (request != ZAI_NO_BAG) zaiVXDeleteBag(&request, &cc, &rc);
    if (reply != ZAI_NO_BAG) zaiVXDeleteBag(&reply, &cc, &rc);
  }
};

namespace zaiserver {
namespace {

// A name field of 48 bytes as the queue manager reads it: up to its first null, without
// trailing blanks.
std::string nameOf(const char* field) {
  size_t length = strnlen(field, VX_NAME_LENGTH);
  while (length > 0 && field[length - 1] == ' ') length--;
  return std::string(field, length);
}

// How long a reply waits, at most, for room on a reply-to queue that holds its maximum depth.
constexpr auto kFullQueueWait = std::chrono::seconds(30);
constexpr auto kFirstFullQueuePause = std::chrono::microseconds(50);
constexpr auto kLongestFullQueuePause = std::chrono::milliseconds(5);

// The replies of one command: the reply-to queue opened once, one reply bag reused for each.
class QueueReplier : public Replier {
 public:
  QueueReplier(int32_t hconn, const VXMD& command, int32_t commandNumber, int32_t bag,
               const std::atomic<bool>& stopping)
      : hconn_(hconn),
        command_(command),
        commandNumber_(commandNumber),
        bag_(bag),
        stopping_(stopping) {
    VXOD od = VXOD_DEFAULT;
    std::memcpy(od.ObjectName, command.ReplyToQ, sizeof od.ObjectName);
    // Replies never go back onto the command queue, so that no message can make the server
    // answer itself.
    const std::string name = nameOf(od.ObjectName);
    if (name.empty() || name == VX_COMMAND_QUEUE_NAME) return;
    int32_t cc, rc;
    VXOPEN(hconn_, &od, VX_OO_OUTPUT, &hobj_, &cc, &rc);
    if (cc != VX_CC_OK) {
      hobj_ = VX_HO_UNUSABLE;
    } else if (nameOf(od.ObjectName) != name) {
      // A model queue: the open made a temporary queue; it is deleted again, unanswered.
      VXCLOSE(hconn_, &hobj_, VX_CO_DELETE_PURGE, &cc, &rc);
      hobj_ = VX_HO_UNUSABLE;
    }
  }
  ~QueueReplier() override {
    int32_t cc, rc;
    if (hobj_ != VX_HO_UNUSABLE) VXCLOSE(hconn_, &hobj_, VX_CO_NONE, &cc, &rc);
    if (filling_) emptyBag();
  }

  // The reply bag, without user items: send() empties it again after each put, while the reader
  // of the reply is busy with it, rather than before the next reply is made.
  int32_t next() override {
    if (filling_) emptyBag();
    filling_ = true;
    return bag_;
  }

  void send(int32_t compcode, int32_t reason, bool last) override {
    compcode_ = compcode;
    reason_ = reason;
    const int32_t header[][2] = {{ZAI_SEL_TYPE, 2},
                                 {ZAI_SEL_COMMAND, commandNumber_},
                                 {ZAI_SEL_MSG_SEQ_NUMBER, ++sequence_},
                                 {ZAI_SEL_CONTROL, last ? 1 : 0},
                                 {ZAI_SEL_COMP_CODE, compcode},
                                 {ZAI_SEL_REASON, reason}};
    int32_t cc, rc;
    // The type and the command stay from the command's first reply: nothing else sets them.
    for (size_t i = sequence_ == 1 ? 0 : 2; i < std::size(header); i++) {
      zaiVXSetInteger(bag_, header[i][0], ZAI_INDEX_ONLY, header[i][1], &cc, &rc);
    }
    if (hobj_ == VX_HO_UNUSABLE) return;
    VXMD md = VXMD_DEFAULT;
    md.MsgType = VX_MT_REPLY;
    std::memcpy(md.Format, "VXADMIN ", sizeof md.Format);
    std::memcpy(md.CorrelId, command_.MsgId, sizeof md.CorrelId);
    md.CodedCharSetId = command_.CodedCharSetId;
    put(md);
    emptyBag();
  }

  // The codes of the last reply sent.
  int32_t compcode() const { return compcode_; }
  int32_t reason() const { return reason_; }

 private:
  // Removing the user items costs less than clearing the bag, which also makes its system items
  // again; send() sets every header item.
  void emptyBag() {
    int32_t cc, rc;
    zaiVXTruncateBag(bag_, 0, &cc, &rc);
    filling_ = false;
  }

  // Puts the reply bag. A reply-to queue at its maximum depth is waited on for its reader to
  // make room. A reply that cannot be put ends the command's replies: its reader then sees an
  // exchange cut short, never one with a reply missing from its middle.
  void put(const VXMD& reply) {
    const auto deadline = std::chrono::steady_clock::now() + kFullQueueWait;
    auto pause = std::chrono::duration_cast<std::chrono::microseconds>(kFirstFullQueuePause);
    int32_t cc, rc;
    for (;;) {
      VXMD md = reply;
      VXPMO pmo = VXPMO_DEFAULT;
      zaiVXPutBag(hconn_, hobj_, &md, &pmo, bag_, &cc, &rc);
      if (cc == ZAI_CC_OK) return;
      if (rc != VX_RC_QUEUE_FULL || stopping_.load() ||
          std::chrono::steady_clock::now() >= deadline) {
        break;
      }
      std::this_thread::sleep_for(pause);
      pause = std::min<std::chrono::microseconds>(pause * 2, kLongestFullQueuePause);
    }
    VXCLOSE(hconn_, &hobj_, VX_CO_NONE, &cc, &rc);
    hobj_ = VX_HO_UNUSABLE;
  }

  int32_t hconn_;
  const VXMD& command_;
  int32_t commandNumber_;
  int32_t bag_;
  const std::atomic<bool>& stopping_;
  int32_t hobj_ = VX_HO_UNUSABLE;
  int32_t sequence_ = 0;
  int32_t compcode_ = ZAI_CC_OK;
  int32_t reason_ = ZAI_RC_NONE;
  bool filling_ = false;  // next() has given out the bag, and send() has not emptied it yet
};

// A failed get that removed no message means the queue cannot be read any more: the handle was
// closed by zaiServerStop, or the connection ended.
bool messageWasRemoved(const VXMD& md) {
  static const char kNone[sizeof md.MsgId] = {};
  return std::memcmp(md.MsgId, kNone, sizeof md.MsgId) != 0;
}

void serve(zaiSERVER* server) {
  const int32_t request = server->request;
  int32_t cc, rc;
  int64_t served = 0;
  while (!server->stopping.load()) {
    VXMD md = VXMD_DEFAULT;
    VXGMO gmo = VXGMO_DEFAULT;
    gmo.Options = VX_GMO_WAIT | VX_GMO_NO_SYNCPOINT;
    gmo.WaitInterval = VX_WAIT_UNLIMITED;
    zaiVXGetBag(server->hconn, server->hobj, &md, &gmo, request, &cc, &rc);
    if (cc != ZAI_CC_OK && !messageWasRemoved(md)) break;
    if (rc == ZAI_RC_TRUNCATED) {
      // Still too long after the retries, and still queued: take it off unread.
      VXMD same = md;
      VXGMO now = VXGMO_DEFAULT;
      int32_t dc, dr;
      zaiVXGetBag(server->hconn, server->hobj, &same, &now, ZAI_NO_BAG, &dc, &dr);
    }
    int32_t type = 0, command = 0;
    if (cc == ZAI_CC_OK)
      zaiVXInquireInteger(request, ZAI_SEL_TYPE, ZAI_INDEX_ONLY, &type, &cc, &rc);
    if (cc == ZAI_CC_OK)
      zaiVXInquireInteger(request, ZAI_SEL_COMMAND, ZAI_INDEX_ONLY, &command, &cc, &rc);
    QueueReplier replies(server->hconn, md, command, server->reply, server->stopping);
    if (cc != ZAI_CC_OK || type != 1) {
      replies.fail(ZAIS_RC_MESSAGE_NOT_VALID);
    } else {
      runCommand(server->hconn, command, request, served, replies);
    }
    if (server->report != nullptr && replies.compcode() != ZAI_CC_OK)
      server->report(server->context, command, replies.compcode(), replies.reason());
    served++;
    // The command's items go now, while its caller reads the replies, rather than when the next
    // command is read into the bag.
    zaiVXTruncateBag(request, 0, &cc, &rc);
  }
}

}  // namespace

bool Replier::fail(int32_t reason, int32_t errorSelector, int32_t qmgrReason) {
  int32_t bag = next(), cc, rc;
  if (errorSelector != 0) zaiVXAddInteger(bag, ZAIS_SEL_ERROR_SELECTOR, errorSelector, &cc, &rc);
  if (qmgrReason != 0) zaiVXAddInteger(bag, ZAIS_SEL_ERROR_REASON, qmgrReason, &cc, &rc);
  send(ZAI_CC_FAILED, reason, true);
  return false;
}

}  // namespace zaiserver

extern "C" void zaiServerStart(int32_t Hconn, zaiSERVER** Server, int32_t* Compcode,
                               int32_t* Reason) {
  zaiServerStartReporting(Hconn, nullptr, nullptr, Server, Compcode, Reason);
}

extern "C" void zaiServerStartReporting(int32_t Hconn, zaiServerFailureReport Report,
                                        void* Context, zaiSERVER** Server, int32_t* Compcode,
                                        int32_t* Reason) {
  *Compcode = ZAI_CC_FAILED;
  *Reason = ZAIS_RC_SERVER_HANDLE;
  if (Server == nullptr) return;
  *Server = nullptr;
  auto* server = new (std::nothrow) zaiSERVER;
  if (server == nullptr) {
    *Reason = ZAIS_RC_SERVER_START;
    return;
  }
  server->hconn = Hconn;
  server->report = Report;
  server->context = Context;
  zaiVXCreateBag(ZAI_OPT_NONE, &server->request, Compcode, Reason);
  if (*Compcode == ZAI_CC_OK) {
    zaiVXCreateBag(ZAI_OPT_LIST_FORM | ZAI_OPT_CHECK_SELECTORS, &server->reply, Compcode, Reason);
  }
  if (*Compcode != ZAI_CC_OK) {
    delete server;
    return;
  }
  VXOD od = VXOD_DEFAULT;
  std::strncpy(od.ObjectName, VX_COMMAND_QUEUE_NAME, sizeof od.ObjectName);
  VXOPEN(Hconn, &od, VX_OO_INPUT_SHARED, &server->hobj, Compcode, Reason);
  if (*Compcode != VX_CC_OK) {
    int32_t cc, rc;
    if (*Compcode == VX_CC_WARNING) VXCLOSE(Hconn, &server->hobj, VX_CO_NONE, &cc, &rc);
    delete server;
    return;
  }
  server->closer = server->hobj;
  try {
    server->thread = std::thread(zaiserver::serve, server);
  } catch (const std::system_error&) {
    int32_t cc, rc;
    VXCLOSE(Hconn, &server->closer, VX_CO_NONE, &cc, &rc);
    delete server;
    *Compcode = ZAI_CC_FAILED;
    *Reason = ZAIS_RC_SERVER_START;
    return;
  }
  *Server = server;
}

extern "C" void zaiServerStop(zaiSERVER** Server, int32_t* Compcode, int32_t* Reason) {
  *Compcode = ZAI_CC_OK;
  *Reason = ZAI_RC_NONE;
  if (Server == nullptr || *Server == nullptr) {
    *Compcode = ZAI_CC_FAILED;
    *Reason = ZAIS_RC_SERVER_HANDLE;
    return;
  }
  zaiSERVER* server = *Server;
  server->stopping.store(true);
  // Closing the handle ends the thread's waiting get; the command it is running runs to its end.
  VXCLOSE(server->hconn, &server->closer, VX_CO_NONE, Compcode, Reason);
  server->thread.join();
  delete server;
  *Server = nullptr;
}
