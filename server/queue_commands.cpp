// The server's commands: parameters checked against what each command takes, then the queue
// manager's administration calls, then the replies.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "commands.h"
#include "vxic.h"
#include "zai.h"
#include "zai_server.h"

namespace zaiserver {
namespace {

// Commands as bits, for the table of the parameters each takes.
enum : unsigned {
  kCreate = 1, kChange = 2, kDelete = 4, kClear = 8, kInquire = 16, kNames = 32, kQmgr = 64,
  kQueueCommands = kCreate | kChange | kDelete | kClear | kInquire | kNames,
  kDefining = kCreate | kChange,
};

struct Rule {
  int32_t selector;
  int32_t itemType;
  unsigned takenBy;
  unsigned requiredBy;
  bool repeatable;
};

// The inquiry items arrive under the command's list selector (1002 for queues, 1001 for the
// queue manager), or as ZAI_SEL_INQUIRY when the request bag had no list form.
constexpr int32_t kQueueAttrList = 1002;
constexpr int32_t kQmgrAttrList = 1001;

constexpr Rule kRules[] = {
    {ZAIS_SEL_QUEUE_NAME, ZAI_ITEM_STRING, kQueueCommands, kQueueCommands, false},
    {ZAIS_SEL_QUEUE_TYPE, ZAI_ITEM_INTEGER, kDefining | kDelete | kInquire | kNames, kDefining, false},
    {ZAIS_SEL_MAX_DEPTH, ZAI_ITEM_INTEGER, kDefining, 0, false},
    {ZAIS_SEL_MAX_MSG_LENGTH, ZAI_ITEM_INTEGER, kDefining, 0, false},
    {ZAIS_SEL_QUEUE_DESC, ZAI_ITEM_STRING, kDefining, 0, false},
    {ZAIS_SEL_INHIBIT_GET, ZAI_ITEM_INTEGER, kDefining, 0, false},
    {ZAIS_SEL_INHIBIT_PUT, ZAI_ITEM_INTEGER, kDefining, 0, false},
    {ZAIS_SEL_PURGE, ZAI_ITEM_INTEGER, kDelete, 0, false},
    {kQueueAttrList, ZAI_ITEM_INTEGER, kInquire, 0, true},
    {kQmgrAttrList, ZAI_ITEM_INTEGER, kQmgr, 0, true},
    {ZAI_SEL_INQUIRY, ZAI_ITEM_INTEGER, kInquire | kQmgr, 0, true},
};

// The attributes each inquiry can give, in the order of its replies; the first two always come.
constexpr int32_t kQueueAttrs[] = {
    ZAIS_SEL_QUEUE_NAME,       ZAIS_SEL_QUEUE_TYPE,       ZAIS_SEL_CURRENT_DEPTH,
    ZAIS_SEL_MAX_DEPTH,        ZAIS_SEL_MAX_MSG_LENGTH,   ZAIS_SEL_OPEN_INPUT_COUNT,
    ZAIS_SEL_OPEN_OUTPUT_COUNT, ZAIS_SEL_DEFINITION_TYPE, ZAIS_SEL_INHIBIT_GET,
    ZAIS_SEL_INHIBIT_PUT,      ZAIS_SEL_ENQUEUE_COUNT,    ZAIS_SEL_DEQUEUE_COUNT,
    ZAIS_SEL_QUEUE_DESC,       ZAIS_SEL_CREATION_DATE,    ZAIS_SEL_CREATION_TIME,
    ZAIS_SEL_ALTERATION_DATE,  ZAIS_SEL_ALTERATION_TIME};
constexpr int32_t kQmgrAttrs[] = {
    ZAIS_SEL_QMGR_NAME,     ZAIS_SEL_QUEUE_COUNT,         ZAIS_SEL_CONNECTION_COUNT,
    ZAIS_SEL_COMMAND_COUNT, ZAIS_SEL_MAX_MSG_LENGTH,      ZAIS_SEL_COMMAND_QUEUE_NAME,
    ZAIS_SEL_CREATION_DATE, ZAIS_SEL_CREATION_TIME};
constexpr size_t kAlwaysGiven = 2;

struct Args {
  std::string name;
  bool hasType = false;
  VXQA attrs = VXQA_DEFAULT;  // the queue type and the VX_QA_ fields to define or change
  int32_t fields = 0;
  int32_t purge = 0;
  std::vector<int32_t> wanted;  // the attributes asked for; none: all
};

// A fixed-length field of the queue manager without its trailing blanks and nulls.
std::string trimmed(const char* field, size_t length) {
  while (length > 0 && (field[length - 1] == ' ' || field[length - 1] == '\0')) length--;
  return std::string(field, length);
}

void addString(int32_t bag, int32_t selector, const std::string& value) {
  int32_t cc, rc;
  zaiVXAddString(bag, selector, static_cast<int32_t>(value.size()), value.data(), &cc, &rc);
}

void addInteger(int32_t bag, int32_t selector, int32_t value) {
  int32_t cc, rc;
  zaiVXAddInteger(bag, selector, value, &cc, &rc);
}

bool inRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// Reads the request's parameters into *args; on a fault sends the failed reply and returns false.
bool readArgs(int32_t request, unsigned command, const int32_t* attrs, size_t attrCount,
              Args* args, Replier& replies) {
  int32_t count = 0, cc, rc;
  zaiVXCountItems(request, ZAI_SEL_ALL_USER, &count, &cc, &rc);
  std::vector<int32_t> seen;
  for (int32_t i = 0; i < count; i++) {
    int32_t selector = 0, type = 0, value = 0, length = 0, ccsid = 0;
    zaiVXInquireItemInfo(request, ZAI_SEL_ALL_USER, i, &selector, &type, &cc, &rc);
    const Rule* rule = nullptr;
    for (const Rule& r : kRules) {
      if (r.selector == selector && (r.takenBy & command) != 0) rule = &r;
    }
    if (rule == nullptr) return replies.fail(ZAIS_RC_PARAMETER_UNKNOWN, selector);
    if (type != rule->itemType) return replies.fail(ZAIS_RC_PARAMETER_TYPE, selector);
    for (int32_t s : seen) {
      if (s == selector && !rule->repeatable) {
        return replies.fail(ZAIS_RC_PARAMETER_REPEATED, selector);
      }
    }
    seen.push_back(selector);
    char text[VX_DESC_LENGTH + 1];
    if (type == ZAI_ITEM_STRING) {
      zaiVXInquireString(request, ZAI_SEL_ALL_USER, i, sizeof text, text, &length, &ccsid, &cc, &rc);
      size_t limit = selector == ZAIS_SEL_QUEUE_NAME ? VX_NAME_LENGTH : VX_DESC_LENGTH;
      if (cc != ZAI_CC_OK || length > static_cast<int32_t>(limit) ||
          (selector == ZAIS_SEL_QUEUE_NAME && length == 0)) {
        return replies.fail(ZAIS_RC_PARAMETER_VALUE, selector);
      }
    } else {
      zaiVXInquireInteger(request, ZAI_SEL_ALL_USER, i, &value, &cc, &rc);
    }
    bool valid = true;
    switch (selector) {
      case ZAIS_SEL_QUEUE_NAME:
        args->name.assign(text, static_cast<size_t>(length));
        std::memcpy(args->attrs.QueueName, text, static_cast<size_t>(length));
        break;
      case ZAIS_SEL_QUEUE_DESC:
        std::memset(args->attrs.Description, ' ', sizeof args->attrs.Description);
        std::memcpy(args->attrs.Description, text, static_cast<size_t>(length));
        args->fields |= VX_QA_DESCRIPTION;
        break;
      case ZAIS_SEL_QUEUE_TYPE:
        valid = value == ZAIS_QT_LOCAL || value == ZAIS_QT_MODEL;
        args->attrs.QueueType = value;
        args->hasType = true;
        break;
      case ZAIS_SEL_MAX_DEPTH:
        valid = inRange(value, 0, VX_MAX_DEPTH_LIMIT);
        args->attrs.MaxDepth = value;
        args->fields |= VX_QA_MAX_DEPTH;
        break;
      case ZAIS_SEL_MAX_MSG_LENGTH:
        valid = inRange(value, 0, VX_MAX_MSG_LENGTH_LIMIT);
        args->attrs.MaxMsgLength = value;
        args->fields |= VX_QA_MAX_MSG_LENGTH;
        break;
      case ZAIS_SEL_INHIBIT_GET:
      case ZAIS_SEL_INHIBIT_PUT:
        valid = inRange(value, 0, 1);
        (selector == ZAIS_SEL_INHIBIT_GET ? args->attrs.InhibitGet : args->attrs.InhibitPut) = value;
        args->fields |= selector == ZAIS_SEL_INHIBIT_GET ? VX_QA_INHIBIT_GET : VX_QA_INHIBIT_PUT;
        break;
      case ZAIS_SEL_PURGE:
        valid = inRange(value, 0, 1);
        args->purge = value;
        break;
      default: {  // an attribute asked for
        valid = false;
        for (size_t a = 0; a < attrCount; a++) valid = valid || attrs[a] == value;
        if (!valid) return replies.fail(ZAIS_RC_PARAMETER_VALUE, value);
        args->wanted.push_back(value);
      }
    }
    if (!valid) return replies.fail(ZAIS_RC_PARAMETER_VALUE, selector);
  }
  for (const Rule& r : kRules) {
    bool present = false;
    for (int32_t s : seen) present = present || s == r.selector;
    if ((r.requiredBy & command) != 0 && !present) {
      return replies.fail(ZAIS_RC_PARAMETER_MISSING, r.selector);
    }
  }
  return true;
}

// A failure of the queue manager, as the reply's reason, naming the parameter concerned.
bool failFromQmgr(Replier& replies, int32_t qmgrReason, int32_t selector) {
  int32_t reason = ZAIS_RC_QMGR_ERROR;
  switch (qmgrReason) {
    case VX_RC_UNKNOWN_QUEUE: reason = ZAIS_RC_UNKNOWN_QUEUE; break;
    case VX_RC_QUEUE_EXISTS: reason = ZAIS_RC_QUEUE_EXISTS; break;
    case VX_RC_QUEUE_IN_USE: reason = ZAIS_RC_QUEUE_IN_USE; break;
    case VX_RC_QUEUE_NOT_EMPTY: reason = ZAIS_RC_QUEUE_NOT_EMPTY; break;
    case VX_RC_QUEUE_TYPE: reason = ZAIS_RC_QUEUE_TYPE; break;
    case VX_RC_QUEUE_NAME: reason = ZAIS_RC_PARAMETER_VALUE; break;
    case VX_RC_ATTRIBUTES: reason = ZAIS_RC_PARAMETER_VALUE; selector = 0; break;
  }
  return replies.fail(reason, selector, qmgrReason);
}

bool wants(const Args& args, int32_t selector, size_t position) {
  if (args.wanted.empty() || position < kAlwaysGiven) return true;
  for (int32_t w : args.wanted) {
    if (w == selector) return true;
  }
  return false;
}

void addQueueAttrs(int32_t bag, const VXQA& q, const Args& args) {
  for (size_t i = 0; i < std::size(kQueueAttrs); i++) {
    int32_t s = kQueueAttrs[i];
    if (!wants(args, s, i)) continue;
    switch (s) {
      case ZAIS_SEL_QUEUE_NAME: addString(bag, s, trimmed(q.QueueName, sizeof q.QueueName)); break;
      case ZAIS_SEL_QUEUE_TYPE: addInteger(bag, s, q.QueueType); break;
      case ZAIS_SEL_CURRENT_DEPTH: addInteger(bag, s, q.CurrentDepth); break;
      case ZAIS_SEL_MAX_DEPTH: addInteger(bag, s, q.MaxDepth); break;
      case ZAIS_SEL_MAX_MSG_LENGTH: addInteger(bag, s, q.MaxMsgLength); break;
      case ZAIS_SEL_OPEN_INPUT_COUNT: addInteger(bag, s, q.OpenInputCount); break;
      case ZAIS_SEL_OPEN_OUTPUT_COUNT: addInteger(bag, s, q.OpenOutputCount); break;
      case ZAIS_SEL_DEFINITION_TYPE: addInteger(bag, s, q.DefinitionType); break;
      case ZAIS_SEL_INHIBIT_GET: addInteger(bag, s, q.InhibitGet); break;
      case ZAIS_SEL_INHIBIT_PUT: addInteger(bag, s, q.InhibitPut); break;
      case ZAIS_SEL_ENQUEUE_COUNT: addInteger(bag, s, q.EnqueueCount); break;
      case ZAIS_SEL_DEQUEUE_COUNT: addInteger(bag, s, q.DequeueCount); break;
      case ZAIS_SEL_QUEUE_DESC: addString(bag, s, trimmed(q.Description, sizeof q.Description)); break;
      case ZAIS_SEL_CREATION_DATE: addString(bag, s, trimmed(q.CreationDate, sizeof q.CreationDate)); break;
      case ZAIS_SEL_CREATION_TIME: addString(bag, s, trimmed(q.CreationTime, sizeof q.CreationTime)); break;
      case ZAIS_SEL_ALTERATION_DATE: addString(bag, s, trimmed(q.AlterationDate, sizeof q.AlterationDate)); break;
      case ZAIS_SEL_ALTERATION_TIME: addString(bag, s, trimmed(q.AlterationTime, sizeof q.AlterationTime)); break;
    }
  }
}

void addQmgrAttrs(int32_t bag, const VXQMA& m, int64_t served, const Args& args) {
  for (size_t i = 0; i < std::size(kQmgrAttrs); i++) {
    int32_t s = kQmgrAttrs[i];
    if (!wants(args, s, i == 0 ? 0 : kAlwaysGiven)) continue;
    switch (s) {
      case ZAIS_SEL_QMGR_NAME: addString(bag, s, trimmed(m.QMgrName, sizeof m.QMgrName)); break;
      case ZAIS_SEL_QUEUE_COUNT: addInteger(bag, s, m.QueueCount); break;
      case ZAIS_SEL_CONNECTION_COUNT: addInteger(bag, s, m.ConnectionCount); break;
      case ZAIS_SEL_COMMAND_COUNT: addInteger(bag, s, static_cast<int32_t>(served + 1)); break;
      case ZAIS_SEL_MAX_MSG_LENGTH: addInteger(bag, s, m.MaxMsgLength); break;
      case ZAIS_SEL_COMMAND_QUEUE_NAME: addString(bag, s, trimmed(m.CommandQueueName, sizeof m.CommandQueueName)); break;
      case ZAIS_SEL_CREATION_DATE: addString(bag, s, trimmed(m.CreationDate, sizeof m.CreationDate)); break;
      case ZAIS_SEL_CREATION_TIME: addString(bag, s, trimmed(m.CreationTime, sizeof m.CreationTime)); break;
    }
  }
}

// The queues that match a name or pattern (and the type, when given), with their attributes.
bool matchingQueues(int32_t hconn, const Args& args, std::vector<VXQA>* queues, Replier& replies) {
  std::vector<std::string> names;
  int32_t cc = VX_CC_OK, rc = VX_RC_NONE;
  if (args.name.back() != '*') {
    names.push_back(args.name);  // a name alone needs no list
  } else {
    std::vector<char> area;
    int32_t total = 0;
    do {
      area.resize(static_cast<size_t>(total) * VX_NAME_LENGTH + 1);
      vxicListQueues(hconn, args.name.c_str(), total, area.data(), &total, &cc, &rc);
    } while (cc == VX_CC_WARNING && rc == VX_RC_NAMES_TRUNCATED);
    if (cc != VX_CC_OK) return failFromQmgr(replies, rc, ZAIS_SEL_QUEUE_NAME);
    for (int32_t i = 0; i < total; i++) {
      names.push_back(trimmed(&area[static_cast<size_t>(i) * VX_NAME_LENGTH], VX_NAME_LENGTH));
    }
  }
  for (const std::string& name : names) {
    VXQA q = VXQA_DEFAULT;
    vxicInquireQueue(hconn, name.c_str(), &q, &cc, &rc);
    // A queue deleted since the list was taken is passed over.
    if (cc == VX_CC_OK && (!args.hasType || q.QueueType == args.attrs.QueueType)) queues->push_back(q);
  }
  return true;
}

// A queue named by a command must exist and, when the command gives a type, be of that type.
bool checkQueue(int32_t hconn, const Args& args, Replier& replies) {
  VXQA q = VXQA_DEFAULT;
  int32_t cc, rc;
  vxicInquireQueue(hconn, args.name.c_str(), &q, &cc, &rc);
  if (cc != VX_CC_OK) return failFromQmgr(replies, rc, ZAIS_SEL_QUEUE_NAME);
  if (args.hasType && q.QueueType != args.attrs.QueueType) {
    return replies.fail(ZAIS_RC_QUEUE_TYPE, ZAIS_SEL_QUEUE_TYPE);
  }
  return true;
}

// The one reply of a command that changes a queue.
void done(int32_t cc, int32_t rc, Replier& replies) {
  if (cc != VX_CC_OK) {
    failFromQmgr(replies, rc, ZAIS_SEL_QUEUE_NAME);
    return;
  }
  replies.next();
  replies.send(ZAI_CC_OK, ZAI_RC_NONE, true);
}

}  // namespace

void runCommand(int32_t hconn, int32_t command, int32_t request, int64_t served, Replier& replies) {
  static const struct {
    int32_t command;
    unsigned bit;
  } kCommands[] = {{ZAIS_CMD_CREATE_QUEUE, kCreate}, {ZAIS_CMD_CHANGE_QUEUE, kChange},
                   {ZAIS_CMD_DELETE_QUEUE, kDelete}, {ZAIS_CMD_CLEAR_QUEUE, kClear},
                   {ZAIS_CMD_INQUIRE_QUEUE, kInquire}, {ZAIS_CMD_INQUIRE_QUEUE_NAMES, kNames},
                   {ZAIS_CMD_INQUIRE_QMGR, kQmgr}};
  unsigned bit = 0;
  for (const auto& c : kCommands) {
    if (c.command == command) bit = c.bit;
  }
  if (bit == 0) {
    replies.fail(ZAIS_RC_UNKNOWN_COMMAND);
    return;
  }
  const bool qmgr = bit == kQmgr;
  Args args;
  if (!readArgs(request, bit, qmgr ? kQmgrAttrs : kQueueAttrs,
                qmgr ? std::size(kQmgrAttrs) : std::size(kQueueAttrs), &args, replies)) {
    return;
  }
  int32_t cc = VX_CC_OK, rc = VX_RC_NONE;
  switch (bit) {
    case kCreate:
      if (args.attrs.QueueType != ZAIS_QT_LOCAL) {
        replies.fail(ZAIS_RC_QUEUE_TYPE, ZAIS_SEL_QUEUE_TYPE);
        return;
      }
      vxicDefineQueue(hconn, &args.attrs, args.fields, &cc, &rc);
      return done(cc, rc, replies);
    case kChange:
      if (!checkQueue(hconn, args, replies)) return;
      vxicAlterQueue(hconn, &args.attrs, args.fields, &cc, &rc);
      return done(cc, rc, replies);
    case kDelete:
      if (!checkQueue(hconn, args, replies)) return;
      vxicDeleteQueue(hconn, args.name.c_str(), args.purge ? VX_DQ_PURGE : VX_DQ_NONE, &cc, &rc);
      return done(cc, rc, replies);
    case kClear:
      vxicClearQueue(hconn, args.name.c_str(), nullptr, &cc, &rc);
      return done(cc, rc, replies);
    case kQmgr: {
      VXQMA m = VXQMA_DEFAULT;
      vxicInquireQMgr(hconn, &m, &cc, &rc);
      if (cc != VX_CC_OK) {
        failFromQmgr(replies, rc, 0);
        return;
      }
      addQmgrAttrs(replies.next(), m, served, args);
      return replies.send(ZAI_CC_OK, ZAI_RC_NONE, true);
    }
  }
  std::vector<VXQA> queues;
  if (!matchingQueues(hconn, args, &queues, replies)) return;
  if (bit == kNames) {
    // One string list: the names blank-padded to the longest, as list elements share a length.
    size_t longest = 0;
    for (const VXQA& q : queues) longest = std::max(longest, trimmed(q.QueueName, sizeof q.QueueName).size());
    int32_t bag = replies.next();
    for (const VXQA& q : queues) {
      std::string name = trimmed(q.QueueName, sizeof q.QueueName);
      addString(bag, ZAIS_SEL_QUEUE_NAMES, name.append(longest - name.size(), ' '));
    }
    return replies.send(ZAI_CC_OK, ZAI_RC_NONE, true);
  }
  if (queues.empty()) {
    replies.fail(ZAIS_RC_UNKNOWN_QUEUE, ZAIS_SEL_QUEUE_NAME);
    return;
  }
  for (size_t i = 0; i < queues.size(); i++) {
    addQueueAttrs(replies.next(), queues[i], args);
    replies.send(ZAI_CC_OK, ZAI_RC_NONE, i + 1 == queues.size());
  }
}

}  // namespace zaiserver
