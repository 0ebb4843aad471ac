// The administration calls of the queue manager: define, alter, delete and clear local queues,
// inquire a queue or the queue manager, and list queue names.
#include <algorithm>
#include <limits>

#include "platform/vxic/caller_checks.h"
#include "platform/vxic/handles.h"
#include "platform/vxic/names.h"
#include "platform/vxic/records.h"
#include "vxic.h"

namespace vxic {
namespace {

// Narrows a 64-bit count for a 32-bit field: 3,000,000,000 becomes 2,147,483,647 instead of
// wrapping. The lower end is not limited, so the argument must not lie below the range of int32_t.
int32_t saturated(int64_t n) {
  return static_cast<int32_t>(std::min<int64_t>(n, std::numeric_limits<int32_t>::max()));
}

// The attributes named by `fields`, read from the caller's record and checked.
Result settingsFrom(const VXQA& qa, int32_t fields, QueueSettings* s) {
  // A field not named in the mask is neither checked nor stored, so *s keeps what the caller put
  // there. A named value is stored even if its check fails, which is why callers use the settings
  // only after an ok result.
  Result r;
  if ((fields & VX_QA_MAX_DEPTH) != 0) {
    r.failIf(qa.MaxDepth < 0 || qa.MaxDepth > VX_MAX_DEPTH_LIMIT, VX_RC_ATTRIBUTES);
    s->maxDepth = qa.MaxDepth;
  }
  if ((fields & VX_QA_MAX_MSG_LENGTH) != 0) {
    r.failIf(qa.MaxMsgLength < 0 || qa.MaxMsgLength > VX_MAX_MSG_LENGTH_LIMIT, VX_RC_ATTRIBUTES);
    s->maxMsgLength = qa.MaxMsgLength;
  }
  if ((fields & VX_QA_INHIBIT_GET) != 0) {
    r.failIf(qa.InhibitGet != 0 && qa.InhibitGet != 1, VX_RC_ATTRIBUTES);
    // The check above admits just 0 and 1, so comparing with 1 loses nothing; on any other value
    // the result has already failed.
    s->inhibitGet = qa.InhibitGet == 1;
  }
  if ((fields & VX_QA_INHIBIT_PUT) != 0) {
    r.failIf(qa.InhibitPut != 0 && qa.InhibitPut != 1, VX_RC_ATTRIBUTES);
    s->inhibitPut = qa.InhibitPut == 1;
  }
  // Text has no range to check; the size of the field bounds what is read.
  if ((fields & VX_QA_DESCRIPTION) != 0)
    s->description = readField(qa.Description, sizeof qa.Description);
  return r;
}

// The name an administration call reads, kept by the thread so that the next call's name finds
// its room: a call reads one name and is done with it when it returns.
std::string& threadName() {
  // One string for each thread, so no lock is needed. Its content lasts until the next call on the
  // same thread takes its name.
  thread_local std::string name;
  return name;
}

// The connection and the name of the queue an administration call works on.
struct Target {
  Result result;
  // Shared ownership keeps the connection object alive until the call is done, even if its handle
  // is given up meanwhile.
  std::shared_ptr<Connection> conn;
  // A reference to the thread's string, not a copy: two Targets alive on one thread would share
  // one name, and making the second would overwrite the first's.
  std::string& name = threadName();
};

// For the calls that get the name as an argument. Callers may add checks of their own to the
// result, and must see it ok before they use conn, which is null for an unknown handle.
Target target(int32_t hconn, const char* name) {
  Target t;
  t.conn = findConnection(hconn);
  t.result.failIf(t.conn == nullptr, VX_RC_CONNECTION)
      .failIf(!readableName(name), VX_RC_QUEUE_NAME);
  // The string still holds the name of the thread's previous call; without the clear, a call that
  // fails early would go on with that old name.
  t.name.clear();
  // The name is read only once the checks above have passed, since until then its storage is not
  // known to be readable.
  if (t.result.ok()) t.name.assign(fieldText(name, VX_NAME_LENGTH));
  t.result.failIf(!wellFormedName(t.name), VX_RC_QUEUE_NAME);
  return t;
}

// Define and alter: the connection, the record and its fields checked in order.
Target attributeTarget(int32_t hconn, const VXQA* attrs, int32_t fields) {
  // Here the name comes out of the record, so the record has to be found usable before the name
  // can be read. Bits in fields outside VX_QA_ALL are refused with the same reason as a bad
  // record.
  Target t;
  t.conn = findConnection(hconn);
  t.result.failIf(t.conn == nullptr, VX_RC_CONNECTION)
      .failIf(!usableRecord(attrs, "QA  ", kXcsCheckRead) || (fields & ~VX_QA_ALL) != 0,
              VX_RC_ATTRIBUTES);
  t.name.clear();
  if (t.result.ok()) t.name.assign(fieldText(attrs->QueueName, sizeof attrs->QueueName));
  t.result.failIf(!wellFormedName(t.name), VX_RC_QUEUE_NAME);
  return t;
}

// Turns the internal description into the caller's record. The flags become 0 or 1, the same
// values that settingsFrom accepts, so an inquired record can be handed back to an alter.
void fillQueueAttributes(const QueueInfo& q, VXQA* qa) {
  writeField(qa->QueueName, sizeof qa->QueueName, q.name);
  qa->QueueType = q.type;
  qa->DefinitionType = q.definitionType;
  qa->MaxDepth = q.settings.maxDepth;
  qa->MaxMsgLength = q.settings.maxMsgLength;
  qa->CurrentDepth = q.depth;
  qa->OpenInputCount = q.openInput;
  qa->OpenOutputCount = q.openOutput;
  qa->InhibitGet = q.settings.inhibitGet ? 1 : 0;
  qa->InhibitPut = q.settings.inhibitPut ? 1 : 0;
  qa->EnqueueCount = saturated(q.enqueued);
  qa->DequeueCount = saturated(q.dequeued);
  writeField(qa->Description, sizeof qa->Description, q.settings.description);
  // Dates and times are copied at the width of the target fields, without a terminator, so the
  // source arrays must be at least that long.
  memcpy(qa->CreationDate, q.created.date, sizeof qa->CreationDate);
  memcpy(qa->CreationTime, q.created.time, sizeof qa->CreationTime);
  memcpy(qa->AlterationDate, q.altered.date, sizeof qa->AlterationDate);
  memcpy(qa->AlterationTime, q.altered.time, sizeof qa->AlterationTime);
  qa->Reserved1 = 0;
}

}  // namespace
}  // namespace vxic

using namespace vxic;

extern "C" {

void vxicDefineQueue(int32_t Hconn, const VXQA* Attrs, int32_t Fields, int32_t* Compcode,
                     int32_t* Reason) {
  runCall(Compcode, Reason, [&] {
    Target t = attributeTarget(Hconn, Attrs, Fields);
    if (!t.result.ok()) return t.result;
    // Starts from the defaults of QueueSettings, which therefore apply to each attribute that
    // Fields does not name.
    QueueSettings settings;
    // The queue type is checked whatever Fields says, and before the attributes, so a wrong type
    // is what gets reported when both are bad.
    Result r = Result().failIf(Attrs->QueueType != VX_QT_LOCAL, VX_RC_QUEUE_TYPE);
    if (r.ok()) r = settingsFrom(*Attrs, Fields, &settings);
    return r.ok() ? t.conn->link->define(t.name, settings) : r;
  });
}

void vxicAlterQueue(int32_t Hconn, const VXQA* Attrs, int32_t Fields, int32_t* Compcode,
                    int32_t* Reason) {
  runCall(Compcode, Reason, [&] {
    Target t = attributeTarget(Hconn, Attrs, Fields);
    if (!t.result.ok()) return t.result;
    QueueSettings settings;
    Result r = settingsFrom(*Attrs, Fields, &settings);
    // Fields goes along with the settings because those not named hold mere defaults here; without
    // the mask they could not be told from values the caller chose.
    return r.ok() ? t.conn->link->alter(t.name, Fields, settings) : r;
  });
}

void vxicDeleteQueue(int32_t Hconn, const char* QName, int32_t Options, int32_t* Compcode,
                     int32_t* Reason) {
  runCall(Compcode, Reason, [&] {
    Target t = target(Hconn, QName);
    // An unknown option bit refuses the call before anything is deleted.
    t.result.failIf((Options & ~VX_DQ_PURGE) != 0, VX_RC_ADMIN_OPTIONS);
    if (!t.result.ok()) return t.result;
    return t.conn->link->remove(t.name, (Options & VX_DQ_PURGE) != 0);
  });
}

void vxicClearQueue(int32_t Hconn, const char* QName, int32_t* Cleared, int32_t* Compcode,
                    int32_t* Reason) {
  runCall(Compcode, Reason, [&] {
    Target t = target(Hconn, QName);
    // The count is optional, so null passes. An address that cannot be written is refused before
    // the clear, so the messages are not removed by a call that then fails to report their number.
    t.result.failIf(Cleared != nullptr && !usable(Cleared, sizeof *Cleared, kXcsCheckWrite),
                    VX_RC_DATA_LENGTH_ADDRESS);
    return t.result.ok() ? t.conn->link->clear(t.name, Cleared) : t.result;
  });
}

void vxicInquireQueue(int32_t Hconn, const char* QName, VXQA* Attrs, int32_t* Compcode,
                      int32_t* Reason) {
  runCall(Compcode, Reason, [&] {
    Target t = target(Hconn, QName);
    t.result.failIf(!usableRecord(Attrs, "QA  ", kXcsCheckReadWrite), VX_RC_ATTRIBUTES);
    if (!t.result.ok()) return t.result;
    // Kept by the thread, so that the strings of the next inquiry find their room.
    thread_local QueueInfo q;
    Result r = t.conn->link->inquireQueue(t.name, &q);
    // The record is filled only on success: after a failure q may still hold the queue of an
    // earlier inquiry on this thread.
    if (r.ok()) fillQueueAttributes(q, Attrs);
    return r;
  });
}

void vxicListQueues(int32_t Hconn, const char* Pattern, int32_t NameCount, char* Names,
                    int32_t* Total, int32_t* Compcode, int32_t* Reason) {
  runCall(Compcode, Reason, [&] {
    auto conn = findConnection(Hconn);
    // A null pattern is allowed and stands for the empty one; an unreadable one also leaves the
    // string empty but is refused by the checks below.
    const bool readable = Pattern == nullptr || readableName(Pattern);
    std::string pattern =
        readable && Pattern != nullptr ? readField(Pattern, VX_NAME_LENGTH) : std::string();
    Result r =
        Result()
            .failIf(conn == nullptr, VX_RC_CONNECTION)
            .failIf(!readable || !wellFormedPattern(pattern), VX_RC_QUEUE_NAME)
            .failIf(NameCount < 0, VX_RC_BUFFER_LENGTH)
            .failIf(!usableArea(Names, NameCount, VX_NAME_LENGTH, kXcsCheckWrite),
                    VX_RC_BUFFER_ADDRESS)
            .failIf(!usable(Total, sizeof *Total, kXcsCheckWrite), VX_RC_DATA_LENGTH_ADDRESS);
    if (!r.ok()) return r;
    std::vector<std::string> names;
    r = conn->link->list(pattern, &names);
    if (!r.ok()) return r;
    auto total = static_cast<int32_t>(names.size());
    // At most NameCount names are stored, each in its own slot of VX_NAME_LENGTH bytes; the offset
    // is computed in 64 bits so that a large count cannot overflow it.
    for (int32_t i = 0; i < std::min(total, NameCount); ++i)
      writeField(Names + int64_t{i} * VX_NAME_LENGTH, VX_NAME_LENGTH, names[i]);
    *Total = total;
    // With 5 matching names and room for 3, three are stored, Total is 5 and the call ends with a
    // warning, so the caller can come back with a larger area.
    return total > NameCount ? Result::warning(VX_RC_NAMES_TRUNCATED) : Result();
  });
}

void vxicInquireQMgr(int32_t Hconn, VXQMA* Attrs, int32_t* Compcode, int32_t* Reason) {
  runCall(Compcode, Reason, [&] {
    auto conn = findConnection(Hconn);
    Result r = Result()
                   .failIf(conn == nullptr, VX_RC_CONNECTION)
                   .failIf(!usableRecord(Attrs, "QMA ", kXcsCheckReadWrite), VX_RC_ATTRIBUTES);
    if (!r.ok()) return r;
    QMgrInfo qm;
    // The record is not written until this has succeeded, so a failed inquiry leaves it as the
    // caller passed it.
    r = conn->link->inquireQMgr(&qm);
    if (!r.ok()) return r;
    // The name comes from the connection's store and the counts from the inquiry, while the
    // message length limit and the command queue name are constants.
    writeField(Attrs->QMgrName, sizeof Attrs->QMgrName, conn->store->name);
    Attrs->QueueCount = qm.queueCount;
    Attrs->ConnectionCount = qm.connectionCount;
    Attrs->MaxMsgLength = VX_MAX_MSG_LENGTH_LIMIT;
    writeField(Attrs->CommandQueueName, sizeof Attrs->CommandQueueName, VX_COMMAND_QUEUE_NAME);
    memcpy(Attrs->CreationDate, qm.created.date, sizeof Attrs->CreationDate);
    memcpy(Attrs->CreationTime, qm.created.time, sizeof Attrs->CreationTime);
    return r;
  });
}

}  // extern "C"
