// The messaging calls: each checks its arguments in order, first failure wins, and then calls
// into the queue manager's store.
#include <errno.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

#include "platform/vxic/caller_checks.h"
#include "platform/vxic/handles.h"
#include "platform/vxic/names.h"
#include "platform/vxic/payloads.h"
#include "platform/vxic/records.h"
#include "platform/vxic/test_scripts.h"
#include "vxic.h"
#include "vxic_test.h"

namespace vxic {
namespace {

// Carries out the messaging calls, from connect and open through put, get and inquire to close and
// disconnect. A call checks its handles and arguments, then, except for disconnect, lets a test
// script answer in its place, and only after that works on the connection or queue. Put turns the
// caller's descriptor and buffer into a Message and moves it to the queue; get states what is
// wanted in a GetRequest and copies the outcome back. What is kept here between calls is the
// process's origin, the identifier counter and each thread's id.
constexpr int32_t kOpenOptions =
    VX_OO_INPUT_SHARED | VX_OO_INPUT_EXCLUSIVE | VX_OO_OUTPUT | VX_OO_INQUIRE;
constexpr int32_t kPutOptions = VX_PMO_NO_SYNCPOINT;
constexpr int32_t kGetOptions =
    VX_GMO_WAIT | VX_GMO_NO_SYNCPOINT | VX_GMO_ACCEPT_TRUNCATED | VX_GMO_CONVERT;

// Identifiers are tested at every put and get.
bool allZero(const char* bytes, size_t n) {
  static constexpr char kZero[32] = {};
  return n <= sizeof kZero ? memcmp(bytes, kZero, n) == 0
                           : std::all_of(bytes, bytes + n, [](char c) { return c == 0; });
}

// What every put records of the process it comes from, found once. The process number and the
// start time are taken again in a child made by fork, so that the child's message identifiers
// never repeat its parent's.
struct Origin {
  char user[12];
  char program[28];
  std::atomic<int32_t> pid;
  std::atomic<int64_t> startNanos;
};

int64_t nanosNow() { return std::chrono::system_clock::now().time_since_epoch().count(); }

// Set once the origin is made; the fork handler reaches it here rather than through origin(),
// whose initialisation another thread may have held at the fork.
std::atomic<Origin*> madeOrigin{nullptr};

void renewOriginInChild() {
  Origin* o = madeOrigin.load(std::memory_order_acquire);
  o->pid.store(static_cast<int32_t>(getpid()), std::memory_order_relaxed);
  o->startNanos.store(nanosNow(), std::memory_order_relaxed);
}

Origin& origin() {
  static Origin& o = *[] {
    auto* r = new Origin{};
    std::string user;
    passwd pw{};
    passwd* found = nullptr;
    char buf[1024];
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) == 0 && found != nullptr)
      user = found->pw_name;
    else
      user = std::to_string(geteuid());
    writeField(r->user, sizeof r->user, user);
    writeField(r->program, sizeof r->program, program_invocation_short_name);
    r->pid.store(static_cast<int32_t>(getpid()), std::memory_order_relaxed);
    r->startNanos.store(nanosNow(), std::memory_order_relaxed);
    madeOrigin.store(r, std::memory_order_release);
    pthread_atfork(nullptr, nullptr, renewOriginInChild);
    return r;
  }();
  return o;
}

// A message identifier unique to the process: "VXID", the process, its start and a counter.
void newMsgId(char* id) {
  static std::atomic<uint64_t> counter{0};
  const Origin& o = origin();
  uint64_t n = counter.fetch_add(1, std::memory_order_relaxed) + 1;
  const int32_t pid = o.pid.load(std::memory_order_relaxed);
  const int64_t start = o.startNanos.load(std::memory_order_relaxed);
  memcpy(id, "VXID", 4);
  memcpy(id + 4, &pid, 4);
  memcpy(id + 8, &start, 8);
  memcpy(id + 16, &n, 8);
}

int32_t threadId() {
  thread_local const auto tid = static_cast<int32_t>(syscall(SYS_gettid));
  return tid;
}

// The object handle of a call on an open queue, its connection checked first.
struct Resolved {
  Result result;
  // Shared, so that the handle outlives a close made by another thread while this call still uses
  // it; its closed member then tells of the close.
  std::shared_ptr<ObjectHandle> h;
};

Resolved resolve(int32_t hconn, int32_t hobj) {
  Resolved o;
  o.result = resolveObject(hconn, hobj, &o.h);
  return o;
}

Result checkOpenOptions(int32_t options) {
  const bool bothInputs =
      (options & VX_OO_INPUT_SHARED) != 0 && (options & VX_OO_INPUT_EXCLUSIVE) != 0;
  return Result().failIf(options == 0 || (options & ~kOpenOptions) != 0 || bothInputs,
                         VX_RC_OPEN_OPTIONS);
}

bool openForInput(const ObjectHandle& h) {
  return (h.options & (VX_OO_INPUT_SHARED | VX_OO_INPUT_EXCLUSIVE)) != 0;
}

Result checkPutDescriptor(const VXMD& md) {
  // The special values pass: unlimited expiry, and priority and persistence as the queue has them.
  // Any other expiry must be positive, so 0 is refused.
  return Result()
      .failIf(md.Expiry != VX_EXPIRY_UNLIMITED && md.Expiry <= 0, VX_RC_EXPIRY)
      .failIf(md.Priority < VX_PRIORITY_AS_QUEUE || md.Priority > 9, VX_RC_PRIORITY)
      .failIf(md.Persistence < 0 || md.Persistence > 2, VX_RC_PERSISTENCE);
}

// The message as it goes on the queue; the caller's descriptor receives the put's own fields.
Result buildMessage(VXMD* md, const void* buffer, int32_t length, const std::string& qmgrName,
                    Message* msg) {
  msg->md = *md;
  VXMD& m = msg->md;
  if (allZero(m.MsgId, sizeof m.MsgId)) newMsgId(m.MsgId);
  m.MsgLength = length;
  if (blankField(m.ReplyToQMgr, sizeof m.ReplyToQMgr) && !blankField(m.ReplyToQ, sizeof m.ReplyToQ))
    writeField(m.ReplyToQMgr, sizeof m.ReplyToQMgr, qmgrName);
  const Origin& o = origin();
  memcpy(m.UserIdentifier, o.user, sizeof m.UserIdentifier);
  memcpy(m.PutApplName, o.program, sizeof m.PutApplName);
  putStampNow(m.PutDate, m.PutTime);
  m.PutProcessId = o.pid.load(std::memory_order_relaxed);
  m.PutThreadId = threadId();
  if (m.Priority == VX_PRIORITY_AS_QUEUE) m.Priority = 0;
  if (m.Persistence == VX_PERSISTENCE_AS_QUEUE) m.Persistence = 0;
  if (m.Expiry != VX_EXPIRY_UNLIMITED) {
    msg->expires = true;
    msg->expiresAt = Clock::now() + std::chrono::milliseconds(int64_t{m.Expiry} * 100);
  }
  msg->length = length;
  if (length > 0) {
    if (!allocatePayload(msg, length)) return Result::failed(VX_RC_STORAGE);
    memcpy(msg->data.get(), buffer, length);
  }
  return {};
}

// The caller's descriptor after a put: what the message carries, but its own priority,
// persistence and expiry as it gave them.
void returnPutDescriptor(const VXMD& put, VXMD* md) {
  const int32_t priority = md->Priority;
  const int32_t persistence = md->Persistence;
  const int32_t expiry = md->Expiry;
  *md = put;
  md->Priority = priority;
  md->Persistence = persistence;
  md->Expiry = expiry;
}

GetRequest getRequest(const VXMD& md, const VXGMO& gmo, int32_t bufferLength) {
  GetRequest req;
  memcpy(req.msgId, md.MsgId, sizeof req.msgId);
  memcpy(req.correlId, md.CorrelId, sizeof req.correlId);
  req.byMsgId = !allZero(md.MsgId, sizeof md.MsgId);
  req.byCorrelId = !allZero(md.CorrelId, sizeof md.CorrelId);
  // An interval of 0 counts as no wait. The unlimited flag is set without regard to the wait
  // option, so it has a meaning just together with wait.
  req.wait = (gmo.Options & VX_GMO_WAIT) != 0 && gmo.WaitInterval != 0;
  req.unlimited = gmo.WaitInterval == VX_WAIT_UNLIMITED;
  if (req.wait && !req.unlimited)
    req.deadline = Clock::now() + std::chrono::milliseconds(gmo.WaitInterval);
  req.acceptTruncated = (gmo.Options & VX_GMO_ACCEPT_TRUNCATED) != 0;
  req.bufferLength = bufferLength;
  return req;
}

// Fills the caller's descriptor, buffer and data length from the message got (or left queued).
void returnGot(const Message& msg, const std::string& queueName, VXMD* md, VXGMO* gmo,
               int32_t bufferLength, void* buffer, int32_t* dataLength) {
  const int32_t askedEncoding = md->Encoding;
  const int32_t askedCcsid = md->CodedCharSetId;
  *md = msg.md;
  if (msg.expires) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(msg.expiresAt - Clock::now());
    // Rounded up to tenths: 250 ms left gives (250 + 99) / 100 = 3. At least 1 is returned,
    // because 0 would be refused if the caller put the message on with this descriptor.
    md->Expiry = static_cast<int32_t>(std::max<int64_t>(1, (left.count() + 99) / 100));
  }
  // The data are kept as they were put: conversion reports the form asked for.
  if ((gmo->Options & VX_GMO_CONVERT) != 0) {
    md->Encoding = askedEncoding;
    md->CodedCharSetId = askedCcsid;
  }
  // A 25-byte message and a 10-byte buffer copy 10 bytes, while the data length says 25. With
  // nothing to copy the buffer may be null, so memcpy is skipped.
  int32_t n = std::min(bufferLength, msg.length);
  if (n > 0) memcpy(buffer, msg.data.get(), n);
  *dataLength = msg.length;
  writeField(gmo->ResolvedQName, sizeof gmo->ResolvedQName, queueName);
  gmo->MsgLength = msg.length;
}

// One VXINQ selector: an integer, or a string of `length` characters.
struct SelectorInfo {
  bool known = false;
  bool integer = false;
  int32_t length = 0;
};

SelectorInfo selectorInfo(int32_t selector) {
  switch (selector) {
    case VX_SEL_CURRENT_DEPTH:
    case VX_SEL_DEFINITION_TYPE:
    case VX_SEL_INHIBIT_GET:
    case VX_SEL_INHIBIT_PUT:
    case VX_SEL_MAX_MSG_LENGTH:
    case VX_SEL_MAX_DEPTH:
    case VX_SEL_OPEN_INPUT_COUNT:
    case VX_SEL_OPEN_OUTPUT_COUNT:
    case VX_SEL_QUEUE_TYPE:
      return {true, true, 0};
    case VX_SEL_QUEUE_DESC:
      return {true, false, VX_DESC_LENGTH};
    case VX_SEL_QUEUE_NAME:
      return {true, false, VX_NAME_LENGTH};
    default:
      return {};
  }
}

int32_t integerAttribute(const QueueInfo& q, int32_t selector) {
  switch (selector) {
    case VX_SEL_CURRENT_DEPTH:
      return q.depth;
    case VX_SEL_DEFINITION_TYPE:
      return q.definitionType;
    case VX_SEL_INHIBIT_GET:
      return q.settings.inhibitGet ? 1 : 0;
    case VX_SEL_INHIBIT_PUT:
      return q.settings.inhibitPut ? 1 : 0;
    case VX_SEL_MAX_MSG_LENGTH:
      return q.settings.maxMsgLength;
    case VX_SEL_MAX_DEPTH:
      return q.settings.maxDepth;
    case VX_SEL_OPEN_INPUT_COUNT:
      return q.openInput;
    case VX_SEL_OPEN_OUTPUT_COUNT:
      return q.openOutput;
    default:
      return q.type;
  }
}

}  // namespace
}  // namespace vxic

using namespace vxic;

extern "C" {

void VXCONN(const char* QMgrName, int32_t* Hconn, int32_t* Compcode, int32_t* Reason) {
  runCall(Compcode, Reason, [&] {
    const bool readable = QMgrName == nullptr || readableName(QMgrName);
    std::string name = readable ? qmgrNameOf(QMgrName) : std::string();
    Result r = Result()
                   .failIf(!readable || !wellFormedName(name), VX_RC_QMGR_NAME)
                   .failIf(!usable(Hconn, sizeof *Hconn, kXcsCheckWrite), VX_RC_HANDLE_ADDRESS);
    int32_t ignored;
    if (r.ok() && scripted(VXIC_TEST_CONN, &r, &ignored)) return r;
    return r.ok() ? connect(name, Hconn) : r;
  });
}

void VXDISC(int32_t* Hconn, int32_t* Compcode, int32_t* Reason) {
  runCall(Compcode, Reason, [&] {
    if (!usable(Hconn, sizeof *Hconn, kXcsCheckReadWrite)) return Result::failed(VX_RC_CONNECTION);
    Result r = disconnect(*Hconn);
    if (r.ok()) *Hconn = VX_HCONN_UNUSABLE;
    return r;
  });
}

void VXOPEN(int32_t Hconn, VXOD* ObjDesc, int32_t Options, int32_t* Hobj, int32_t* Compcode,
            int32_t* Reason) {
  runCall(Compcode, Reason, [&] {
    auto conn = findConnection(Hconn);
    Result r =
        Result()
            .failIf(conn == nullptr, VX_RC_CONNECTION)
            .failIf(!usableRecord(ObjDesc, "OD  ", kXcsCheckReadWrite), VX_RC_OBJECT_DESCRIPTOR);
    if (!r.ok()) return r;
    r.failIf(ObjDesc->ObjectType != VX_OT_QUEUE, VX_RC_OBJECT_TYPE);
    if (r.ok()) r = checkOpenOptions(Options);
    r.failIf(!usable(Hobj, sizeof *Hobj, kXcsCheckWrite), VX_RC_HANDLE_ADDRESS);
    const std::string_view qmgr =
        fieldText(ObjDesc->ObjectQMgrName, sizeof ObjDesc->ObjectQMgrName);
    r.failIf(!qmgr.empty() && qmgr != conn->store->name, VX_RC_QMGR_NAME);
    const std::string_view name = fieldText(ObjDesc->ObjectName, sizeof ObjDesc->ObjectName);
    r.failIf(!wellFormedName(name), VX_RC_QUEUE_NAME);
    int32_t ignored;
    if (!r.ok() || scripted(VXIC_TEST_OPEN, &r, &ignored)) return r;
    // The names are read in place; the made name goes into the descriptor once the open is done
    // with them.
    return openObject(*conn, name, Options,
                      fieldText(ObjDesc->DynamicQName, sizeof ObjDesc->DynamicQName), Hobj,
                      ObjDesc->ObjectName);
  });
}

void VXCLOSE(int32_t Hconn, int32_t* Hobj, int32_t Options, int32_t* Compcode, int32_t* Reason) {
  runCall(Compcode, Reason, [&] {
    // Checked after the connection, which the close finds together with the handle.
    const Result checks =
        Result()
            .failIf(!usable(Hobj, sizeof *Hobj, kXcsCheckReadWrite), VX_RC_HANDLE_ADDRESS)
            .failIf(Options != VX_CO_NONE && Options != VX_CO_DELETE_PURGE, VX_RC_CLOSE_OPTIONS);
    bool closed = false;
    Result r = closeObject(Hconn, Hobj, Options == VX_CO_DELETE_PURGE, checks, &closed);
    if (closed) *Hobj = VX_HO_UNUSABLE;
    return r;
  });
}

void VXPUT(int32_t Hconn, int32_t Hobj, VXMD* MsgDesc, VXPMO* PutMsgOpts, int32_t BufferLength,
           void* Buffer, int32_t* Compcode, int32_t* Reason) {
  runCall(Compcode, Reason, [&] {
    auto [r, h] = resolve(Hconn, Hobj);
    r.failIf(!usableRecord(MsgDesc, "MD  ", kXcsCheckReadWrite), VX_RC_MSG_DESCRIPTOR)
        .failIf(!usableRecord(PutMsgOpts, "PMO ", kXcsCheckReadWrite), VX_RC_PUT_OPTIONS);
    if (!r.ok()) return r;
    r.failIf((PutMsgOpts->Options & ~kPutOptions) != 0, VX_RC_PUT_OPTIONS)
        .failIf(BufferLength < 0, VX_RC_BUFFER_LENGTH)
        .failIf(!usableArea(Buffer, BufferLength, 1, kXcsCheckRead), VX_RC_BUFFER_ADDRESS)
        .failIf((h->options & VX_OO_OUTPUT) == 0, VX_RC_NOT_OPEN_FOR_OUTPUT);
    if (r.ok()) r = checkPutDescriptor(*MsgDesc);
    r.failIf(BufferLength > VX_MAX_MSG_LENGTH_LIMIT, VX_RC_MSG_TOO_BIG_FOR_Q);
    int32_t ignored;
    if (!r.ok() || scripted(VXIC_TEST_PUT, &r, &ignored)) return r;
    Message msg;
    r = buildMessage(MsgDesc, Buffer, BufferLength, *h->qmgrName, &msg);
    if (!r.ok()) return r;
    r = h->queue->put(std::move(msg));
    if (r.ok()) {
      // The move into the queue copies the descriptor, a plain record, and leaves it in msg.
      returnPutDescriptor(msg.md, MsgDesc);
      writeField(PutMsgOpts->ResolvedQName, sizeof PutMsgOpts->ResolvedQName,
                 h->queue->queueName());
    }
    return r;
  });
}

void VXGET(int32_t Hconn, int32_t Hobj, VXMD* MsgDesc, VXGMO* GetMsgOpts, int32_t BufferLength,
           void* Buffer, int32_t* DataLength, int32_t* Compcode, int32_t* Reason) {
  runCall(Compcode, Reason, [&] {
    auto [r, h] = resolve(Hconn, Hobj);
    r.failIf(!usableRecord(MsgDesc, "MD  ", kXcsCheckReadWrite), VX_RC_MSG_DESCRIPTOR)
        .failIf(!usableRecord(GetMsgOpts, "GMO ", kXcsCheckReadWrite), VX_RC_GET_OPTIONS);
    if (!r.ok()) return r;
    const bool wait = (GetMsgOpts->Options & VX_GMO_WAIT) != 0;
    r.failIf((GetMsgOpts->Options & ~kGetOptions) != 0, VX_RC_GET_OPTIONS)
        .failIf(BufferLength < 0, VX_RC_BUFFER_LENGTH)
        .failIf(!usableArea(Buffer, BufferLength, 1, kXcsCheckWrite), VX_RC_BUFFER_ADDRESS)
        .failIf(!usable(DataLength, sizeof *DataLength, kXcsCheckWrite), VX_RC_DATA_LENGTH_ADDRESS)
        .failIf(wait && GetMsgOpts->WaitInterval < VX_WAIT_UNLIMITED, VX_RC_WAIT_INTERVAL)
        .failIf(!openForInput(*h), VX_RC_NOT_OPEN_FOR_INPUT);
    int32_t scriptedLength = -1;
    if (!r.ok()) return r;
    if (scripted(VXIC_TEST_GET, &r, &scriptedLength)) {
      if (scriptedLength >= 0) *DataLength = scriptedLength;
      return r;
    }
    GetOutcome got = h->queue->get(getRequest(*MsgDesc, *GetMsgOpts, BufferLength));
    if (got.result.ok() || got.result.rc == VX_RC_TRUNCATED ||
        got.result.rc == VX_RC_TRUNCATED_ACCEPTED)
      returnGot(got.msg, h->queue->queueName(), MsgDesc, GetMsgOpts, BufferLength, Buffer,
                DataLength);
    releasePayload(&got.msg);
    return got.result;
  });
}

void VXINQ(int32_t Hconn, int32_t Hobj, int32_t SelectorCount, int32_t* Selectors,
           int32_t IntAttrCount, int32_t* IntAttrs, int32_t CharAttrLength, char* CharAttrs,
           int32_t* Compcode, int32_t* Reason) {
  runCall(Compcode, Reason, [&] {
    auto [r, h] = resolve(Hconn, Hobj);
    r.failIf(SelectorCount < 0 || SelectorCount > VX_MAX_SELECTORS, VX_RC_SELECTOR_COUNT)
        .failIf(!usableArea(Selectors, SelectorCount, sizeof *Selectors, kXcsCheckRead),
                VX_RC_SELECTOR)
        .failIf(IntAttrCount < 0, VX_RC_INT_ATTR_COUNT)
        .failIf(CharAttrLength < 0, VX_RC_CHAR_ATTR_LENGTH);
    if (!r.ok()) return r;
    r.failIf((h->options & VX_OO_INQUIRE) == 0, VX_RC_NOT_OPEN_FOR_INQUIRE);
    int32_t ints = 0, chars = 0;
    for (int32_t i = 0; r.ok() && i < SelectorCount; ++i) {
      SelectorInfo info = selectorInfo(Selectors[i]);
      r.failIf(!info.known, VX_RC_SELECTOR);
      (info.integer ? ints : chars) += info.integer ? 1 : info.length;
    }
    r.failIf(ints > IntAttrCount || !usableArea(IntAttrs, ints, sizeof *IntAttrs, kXcsCheckWrite),
             VX_RC_INT_ATTR_COUNT)
        .failIf(chars > CharAttrLength || !usableArea(CharAttrs, chars, 1, kXcsCheckWrite),
                VX_RC_CHAR_ATTR_LENGTH);
    int32_t ignored;
    if (!r.ok() || scripted(VXIC_TEST_INQ, &r, &ignored)) return r;
    // Kept by the thread, so that the strings of the next inquiry find their room.
    thread_local QueueInfo q;
    r = h->queue->inquire(&q);
    if (!r.ok()) return r;
    int32_t* nextInt = IntAttrs;
    char* nextChar = CharAttrs;
    for (int32_t i = 0; i < SelectorCount; ++i) {
      SelectorInfo info = selectorInfo(Selectors[i]);
      if (info.integer) {
        *nextInt++ = integerAttribute(q, Selectors[i]);
      } else {
        writeField(nextChar, info.length,
                   Selectors[i] == VX_SEL_QUEUE_NAME ? q.name : q.settings.description);
        nextChar += info.length;
      }
    }
    return r;
  });
}

}  // extern "C"
