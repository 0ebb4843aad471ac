// The command server: a small pool of workers, each with its own connection, input handle and
// bags, that get command messages from the command queue into a bag, run them, and put the
// replies on each command's reply-to queue. A command whose replies wait for room on a full queue
// holds up only its own worker.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "commands.h"
#include "queue_replier.h"
#include "vxic.h"
#include "zai.h"
#include "zai_server.h"

namespace zaiserver {
namespace {

// The pauses between gets that failed for a reason that can pass: doubling up to about a second.
constexpr auto kFirstGetPause = std::chrono::milliseconds(1);
constexpr auto kLongestGetPause = std::chrono::milliseconds(1024);
// After this many failed gets in a row, the message that cannot be read is taken off unread.
constexpr int kGetTries = 8;

}  // namespace

struct Worker {
  int32_t hconn = VX_HCONN_UNUSABLE;
  int32_t hobj = VX_HO_UNUSABLE;  // the command queue, as this worker reads it
  // The same handle, claimed by whoever closes it: the worker when its queue is gone, or
  // zaiServerStop to end the worker's wait.
  std::atomic<int32_t> input{VX_HO_UNUSABLE};
  int32_t request = ZAI_NO_BAG;  // each command, as got from the queue
  ReplyBag reply;                // each reply, before it is put
  std::thread thread;

  // Closes the input handle unless it was closed already; the codes of the close.
  void closeInput(int32_t* cc, int32_t* rc) {
    int32_t h = input.exchange(VX_HO_UNUSABLE);
    if (h != VX_HO_UNUSABLE) VXCLOSE(hconn, &h, VX_CO_NONE, cc, rc);
  }

  ~Worker() {
    int32_t cc, rc;
    closeInput(&cc, &rc);
    if (request != ZAI_NO_BAG) zaiVXDeleteBag(&request, &cc, &rc);
    if (reply.handle != ZAI_NO_BAG) zaiVXDeleteBag(&reply.handle, &cc, &rc);
    if (hconn != VX_HCONN_UNUSABLE) VXDISC(&hconn, &cc, &rc);
  }
};

}  // namespace zaiserver

struct zaiSERVER {
  std::atomic<bool> stopping{false};
  zaiServerFailureReport report = nullptr;  // called by the workers after each failed command
  void* context = nullptr;
  std::mutex mutex;  // for the pauses, which zaiServerStop cuts short
  std::condition_variable stopped;
  std::atomic<int64_t> served{0};  // commands taken off the queue, by every worker
  std::vector<std::unique_ptr<zaiserver::Worker>> workers;

  // Waits for `pause` or until stopping; true when stopping.
  bool pauseUnlessStopping(std::chrono::milliseconds pause) {
    std::unique_lock<std::mutex> lock(mutex);
    return stopped.wait_for(lock, pause, [this] { return stopping.load(); });
  }
};

namespace zaiserver {
namespace {

// A failed get that reached a message fills in its identifier.
bool messageWasReached(const VXMD& md) {
  static const char kNone[sizeof md.MsgId] = {};
  return std::memcmp(md.MsgId, kNone, sizeof md.MsgId) != 0;
}

// The queue can no longer be read through this handle: the handle was closed (by zaiServerStop)
// or the connection ended. Any other failure may pass.
bool queueGone(int32_t reason) {
  return reason == VX_RC_CONNECTION || reason == VX_RC_OBJECT_HANDLE ||
         reason == VX_RC_OBJECT_CLOSED || reason == VX_RC_QUEUE_DELETED ||
         reason == VX_RC_NOT_OPEN_FOR_INPUT;
}

// A get of the message with the identifiers of `md` (all zero: the first message) into no
// buffer, without waiting: VX_RC_TRUNCATED while it is queued; with `takeOff`, it is removed.
bool getUnread(int32_t hconn, int32_t hobj, VXMD* md, bool takeOff) {
  VXMD found = VXMD_DEFAULT;
  std::memcpy(found.MsgId, md->MsgId, sizeof found.MsgId);
  std::memcpy(found.CorrelId, md->CorrelId, sizeof found.CorrelId);
  VXGMO gmo = VXGMO_DEFAULT;
  gmo.Options = VX_GMO_NO_SYNCPOINT | (takeOff ? VX_GMO_ACCEPT_TRUNCATED : 0);
  int32_t length = 0, cc, rc;
  char none = 0;
  VXGET(hconn, hobj, &found, &gmo, 0, &none, &length, &cc, &rc);
  if (takeOff && (cc == VX_CC_OK || rc == VX_RC_TRUNCATED_ACCEPTED)) *md = found;
  return takeOff ? cc == VX_CC_OK || rc == VX_RC_TRUNCATED_ACCEPTED : rc == VX_RC_TRUNCATED;
}

// Answers the command that was got (or could not be read) into the worker's request bag, whose
// items are read only after a get that succeeded.
void answer(zaiSERVER* server, Worker& w, const VXMD& md, bool read) {
  int32_t type = 0, command = 0, cc = read ? ZAI_CC_OK : ZAI_CC_FAILED, rc;
  if (cc == ZAI_CC_OK)
    zaiVXInquireInteger(w.request, ZAI_SEL_TYPE, ZAI_INDEX_ONLY, &type, &cc, &rc);
  if (cc == ZAI_CC_OK)
    zaiVXInquireInteger(w.request, ZAI_SEL_COMMAND, ZAI_INDEX_ONLY, &command, &cc, &rc);
  // Counted as it is taken, so that a caller who has its last reply finds it counted whichever
  // worker answers the caller's next command.
  const int64_t before = server->served.fetch_add(1);
  QueueReplier replies(w.hconn, md, command, w.reply, server->stopping);
  if (cc != ZAI_CC_OK || type != 1) {
    replies.fail(ZAIS_RC_MESSAGE_NOT_VALID);
  } else {
    runCommand(w.hconn, command, w.request, before, replies);
  }
  if (server->report != nullptr && replies.compcode() != ZAI_CC_OK)
    server->report(server->context, command, replies.compcode(), replies.reason());
  // The command's items stay until the next command is read into the bag, which clears it.
}

void serve(zaiSERVER* server, Worker* worker) {
  Worker& w = *worker;
  auto pause = kFirstGetPause;
  int failures = 0;
  while (!server->stopping.load()) {
    VXMD md = VXMD_DEFAULT;
    VXGMO gmo = VXGMO_DEFAULT;
    gmo.Options = VX_GMO_WAIT | VX_GMO_NO_SYNCPOINT;
    gmo.WaitInterval = VX_WAIT_UNLIMITED;
    int32_t cc, rc;
    zaiVXGetBag(w.hconn, w.hobj, &md, &gmo, w.request, &cc, &rc);
    if (cc == ZAI_CC_OK || messageWasReached(md)) {
      // A message that could not be read and is still queued (too long even for the longest
      // buffer, or no memory for one of its length) is tried again while the failure may pass;
      // then it is taken off unread and answered as a malformed one is.
      const bool queued = cc != ZAI_CC_OK && getUnread(w.hconn, w.hobj, &md, false);
      if (!queued || rc == ZAI_RC_TRUNCATED || ++failures >= kGetTries) {
        if (queued) getUnread(w.hconn, w.hobj, &md, true);
        pause = kFirstGetPause;
        failures = 0;
        answer(server, w, md, cc == ZAI_CC_OK);
        continue;
      }
    } else if (queueGone(rc)) {
      break;
    } else if (++failures >= kGetTries && getUnread(w.hconn, w.hobj, &md, true)) {
      // Failing still with no message reached: the first one is taken off unread, in case it is
      // the one that cannot be read.
      failures = 0;
      answer(server, w, md, false);
      continue;
    }
    if (server->pauseUnlessStopping(pause)) break;
    pause = std::min(pause * 2, kLongestGetPause);
  }
  // Nothing reads through this handle any more: closed, executes find no reader at once rather
  // than wait for replies that never come.
  int32_t cc, rc;
  w.closeInput(&cc, &rc);
  // The worker's bags are left without the items of its last command and reply.
  zaiVXTruncateBag(w.request, 0, &cc, &rc);
  emptyHeld(w.reply);
}

// A worker's connection to the queue manager of `name`, its bags and its input handle.
void prepare(const char* name, Worker* w, int32_t* cc, int32_t* rc) {
  VXCONN(name, &w->hconn, cc, rc);
  if (*cc != VX_CC_OK) {
    w->hconn = VX_HCONN_UNUSABLE;
    return;
  }
  zaiVXCreateBag(ZAI_OPT_NONE, &w->request, cc, rc);
  if (*cc == ZAI_CC_OK) {
    zaiVXCreateBag(ZAI_OPT_LIST_FORM | ZAI_OPT_CHECK_SELECTORS, &w->reply.handle, cc, rc);
  }
  if (*cc != ZAI_CC_OK) return;
  VXOD od = VXOD_DEFAULT;
  std::strncpy(od.ObjectName, VX_COMMAND_QUEUE_NAME, sizeof od.ObjectName);
  VXOPEN(w->hconn, &od, VX_OO_INPUT_SHARED, &w->hobj, cc, rc);
  if (*cc == VX_CC_OK) {
    w->input.store(w->hobj);
  } else if (*cc == VX_CC_WARNING) {
    int32_t c, r;
    VXCLOSE(w->hconn, &w->hobj, VX_CO_NONE, &c, &r);
  }
}

// Ends every worker after the command it is running; the codes of the first close that failed.
void stopWorkers(zaiSERVER* server, int32_t* cc, int32_t* rc) {
  {
    std::lock_guard<std::mutex> lock(server->mutex);
    server->stopping.store(true);
  }
  server->stopped.notify_all();
  for (auto& w : server->workers) {
    int32_t c = VX_CC_OK, r = VX_RC_NONE;
    w->closeInput(&c, &r);
    if (c != VX_CC_OK && *cc == VX_CC_OK) {
      *cc = c;
      *rc = r;
    }
  }
  for (auto& w : server->workers) {
    if (w->thread.joinable()) w->thread.join();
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
  VXQMA qmgr = VXQMA_DEFAULT;
  vxicInquireQMgr(Hconn, &qmgr, Compcode, Reason);
  if (*Compcode != VX_CC_OK) return;
  auto* server = new (std::nothrow) zaiSERVER;
  if (server == nullptr) {
    *Compcode = ZAI_CC_FAILED;
    *Reason = ZAIS_RC_SERVER_START;
    return;
  }
  server->report = Report;
  server->context = Context;
  try {
    for (int i = 0; i < ZAIS_SERVER_WORKERS && *Compcode == ZAI_CC_OK; i++) {
      server->workers.push_back(std::make_unique<zaiserver::Worker>());
      zaiserver::prepare(qmgr.QMgrName, server->workers.back().get(), Compcode, Reason);
    }
    for (auto& w : server->workers) {
      if (*Compcode != ZAI_CC_OK) break;
      w->thread = std::thread(zaiserver::serve, server, w.get());
    }
  } catch (const std::exception&) {  // no memory, or no thread to be had
    *Compcode = ZAI_CC_FAILED;
    *Reason = ZAIS_RC_SERVER_START;
  }
  if (*Compcode != ZAI_CC_OK) {
    int32_t cc = VX_CC_OK, rc = VX_RC_NONE;
    zaiserver::stopWorkers(server, &cc, &rc);
    delete server;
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
  // Closing each handle ends its worker's waiting get; the command it is running runs to its end.
  zaiserver::stopWorkers(server, Compcode, Reason);
  delete server;
  *Server = nullptr;
}
