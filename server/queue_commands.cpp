// The server's commands: parameters checked against what each command takes, then the queue
// manager's administration calls, then the replies.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <span>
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
  kCreate = 1,
  kChange = 2,
  kDelete = 4,
  kClear = 8,
  kInquire = 16,
  kNames = 32,
  kQmgr = 64,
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
    {ZAIS_SEL_QUEUE_TYPE, ZAI_ITEM_INTEGER, kDefining | kDelete | kInquire | kNames, kDefining,
     false},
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

// An attribute that an inquiry gives: a field of the queue manager's record, an integer or a
// blank-padded text. The replies hold them in table order; the first `always` come unasked.
struct Attr {
  int32_t selector;
  size_t offset;
  size_t length;  // 0: a 32-bit integer
};
#define ZAIS_INT(record, field, selector) \
  { selector, offsetof(record, field), 0 }
#define ZAIS_TEXT(record, field, selector) \
  { selector, offsetof(record, field), sizeof(record::field) }

constexpr Attr kQueueAttrs[] = {
    ZAIS_TEXT(VXQA, QueueName, ZAIS_SEL_QUEUE_NAME),
    ZAIS_INT(VXQA, QueueType, ZAIS_SEL_QUEUE_TYPE),
    ZAIS_INT(VXQA, CurrentDepth, ZAIS_SEL_CURRENT_DEPTH),
    ZAIS_INT(VXQA, MaxDepth, ZAIS_SEL_MAX_DEPTH),
    ZAIS_INT(VXQA, MaxMsgLength, ZAIS_SEL_MAX_MSG_LENGTH),
    ZAIS_INT(VXQA, OpenInputCount, ZAIS_SEL_OPEN_INPUT_COUNT),
    ZAIS_INT(VXQA, OpenOutputCount, ZAIS_SEL_OPEN_OUTPUT_COUNT),
    ZAIS_INT(VXQA, DefinitionType, ZAIS_SEL_DEFINITION_TYPE),
    ZAIS_INT(VXQA, InhibitGet, ZAIS_SEL_INHIBIT_GET),
    ZAIS_INT(VXQA, InhibitPut, ZAIS_SEL_INHIBIT_PUT),
    ZAIS_INT(VXQA, EnqueueCount, ZAIS_SEL_ENQUEUE_COUNT),
    ZAIS_INT(VXQA, DequeueCount, ZAIS_SEL_DEQUEUE_COUNT),
    ZAIS_TEXT(VXQA, Description, ZAIS_SEL_QUEUE_DESC),
    ZAIS_TEXT(VXQA, CreationDate, ZAIS_SEL_CREATION_DATE),
    ZAIS_TEXT(VXQA, CreationTime, ZAIS_SEL_CREATION_TIME),
    ZAIS_TEXT(VXQA, AlterationDate, ZAIS_SEL_ALTERATION_DATE),
    ZAIS_TEXT(VXQA, AlterationTime, ZAIS_SEL_ALTERATION_TIME),
};
constexpr size_t kQueueAlways = 2;

// The queue manager's record with the one attribute the server adds of its own.
struct QmgrRecord {
  VXQMA attrs;
  int32_t commands;
};
constexpr Attr kQmgrAttrs[] = {
    ZAIS_TEXT(QmgrRecord, attrs.QMgrName, ZAIS_SEL_QMGR_NAME),
    ZAIS_INT(QmgrRecord, attrs.QueueCount, ZAIS_SEL_QUEUE_COUNT),
    ZAIS_INT(QmgrRecord, attrs.ConnectionCount, ZAIS_SEL_CONNECTION_COUNT),
    ZAIS_INT(QmgrRecord, commands, ZAIS_SEL_COMMAND_COUNT),
    ZAIS_INT(QmgrRecord, attrs.MaxMsgLength, ZAIS_SEL_MAX_MSG_LENGTH),
    ZAIS_TEXT(QmgrRecord, attrs.CommandQueueName, ZAIS_SEL_COMMAND_QUEUE_NAME),
    ZAIS_TEXT(QmgrRecord, attrs.CreationDate, ZAIS_SEL_CREATION_DATE),
    ZAIS_TEXT(QmgrRecord, attrs.CreationTime, ZAIS_SEL_CREATION_TIME),
};
constexpr size_t kQmgrAlways = 1;
#undef ZAIS_INT
#undef ZAIS_TEXT

struct Args {
  std::string name;
  bool hasType = false;
  VXQA attrs = VXQA_DEFAULT;  // the queue type and the VX_QA_ fields to define or change
  int32_t fields = 0;
  int32_t purge = 0;
  uint32_t wanted = 0;  // the attributes asked for, as bits of their table indexes; none: all
};
static_assert(std::size(kQueueAttrs) <= 32 && std::size(kQmgrAttrs) <= 32);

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
bool readArgs(int32_t request, unsigned command, const Attr* attrs, size_t attrCount, Args* args,
              Replier& replies) {
  int32_t count = 0, cc, rc;
  zaiVXCountItems(request, ZAI_SEL_ALL_USER, &count, &cc, &rc);
  // Each selector that may occur once is kept at most once: a second one ends the reading.
  int32_t seen[std::size(kRules)];
  size_t seenCount = 0;
  for (int32_t i = 0; i < count; i++) {
    int32_t selector = 0, type = 0, value = 0, length = 0, ccsid = 0;
    zaiVXInquireItemInfo(request, ZAI_SEL_ALL_USER, i, &selector, &type, &cc, &rc);
    const Rule* rule = nullptr;
    for (const Rule& r : kRules) {
      if (r.selector == selector && (r.takenBy & command) != 0) rule = &r;
    }
    if (rule == nullptr) return replies.fail(ZAIS_RC_PARAMETER_UNKNOWN, selector);
    if (type != rule->itemType) return replies.fail(ZAIS_RC_PARAMETER_TYPE, selector);
    // Only the few selectors that may occur once are kept, so that a command with any number of
    // inquiry items is read in one pass.
    if (!rule->repeatable) {
      for (size_t k = 0; k < seenCount; k++) {
        if (seen[k] == selector) return replies.fail(ZAIS_RC_PARAMETER_REPEATED, selector);
      }
      seen[seenCount++] = selector;
    }
    char text[VX_DESC_LENGTH + 1];
    if (type == ZAI_ITEM_STRING) {
      zaiVXInquireString(request, ZAI_SEL_ALL_USER, i, sizeof text, text, &length, &ccsid, &cc,
                         &rc);
      size_t limit = selector == ZAIS_SEL_QUEUE_NAME ? VX_NAME_LENGTH : VX_DESC_LENGTH;
      // A name must not end early at a null byte: the queue manager would take another queue.
      bool badName =
          selector == ZAIS_SEL_QUEUE_NAME &&
          (length == 0 || std::memchr(text, '\0', static_cast<size_t>(length)) != nullptr);
      if (cc != ZAI_CC_OK || length > static_cast<int32_t>(limit) || badName) {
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
        (selector == ZAIS_SEL_INHIBIT_GET ? args->attrs.InhibitGet : args->attrs.InhibitPut) =
            value;
        args->fields |= selector == ZAIS_SEL_INHIBIT_GET ? VX_QA_INHIBIT_GET : VX_QA_INHIBIT_PUT;
        break;
      case ZAIS_SEL_PURGE:
        valid = inRange(value, 0, 1);
        args->purge = value;
        break;
      default: {  // an attribute asked for
        size_t a = 0;
        while (a < attrCount && attrs[a].selector != value) a++;
        if (a == attrCount) return replies.fail(ZAIS_RC_PARAMETER_VALUE, value);
        args->wanted |= uint32_t{1} << a;
      }
    }
    if (!valid) return replies.fail(ZAIS_RC_PARAMETER_VALUE, selector);
  }
  for (const Rule& r : kRules) {
    bool present = false;
    for (size_t k = 0; k < seenCount; k++) present = present || seen[k] == r.selector;
    if ((r.requiredBy & command) != 0 && !present) {
      return replies.fail(ZAIS_RC_PARAMETER_MISSING, r.selector);
    }
  }
  return true;
}

// A failure of the queue manager, as the reply's reason, naming the parameter concerned.
bool failFromQmgr(Replier& replies, int32_t qmgrReason, int32_t selector) {
  static const int32_t kReasons[][2] = {{VX_RC_UNKNOWN_QUEUE, ZAIS_RC_UNKNOWN_QUEUE},
                                        {VX_RC_QUEUE_EXISTS, ZAIS_RC_QUEUE_EXISTS},
                                        {VX_RC_QUEUE_IN_USE, ZAIS_RC_QUEUE_IN_USE},
                                        {VX_RC_QUEUE_NOT_EMPTY, ZAIS_RC_QUEUE_NOT_EMPTY},
                                        {VX_RC_QUEUE_TYPE, ZAIS_RC_QUEUE_TYPE},
                                        {VX_RC_QUEUE_NAME, ZAIS_RC_PARAMETER_VALUE},
                                        {VX_RC_ATTRIBUTES, ZAIS_RC_PARAMETER_VALUE}};
  int32_t reason = ZAIS_RC_QMGR_ERROR;
  for (const auto& r : kReasons) {
    if (r[0] == qmgrReason) reason = r[1];
  }
  // Which attribute was out of range the queue manager does not say.
  if (qmgrReason == VX_RC_ATTRIBUTES) selector = 0;
  return replies.fail(reason, selector, qmgrReason);
}

// Adds the attributes `included` names (bits of table indexes) from a record of the queue
// manager, or with `held` (the record the bag's items were made from) sets those whose bytes
// differ; false when a set failed.
bool putAttrs(int32_t bag, const void* record, const Attr* attrs, size_t count, uint32_t included,
              const char* held) {
  const char* base = static_cast<const char*>(record);
  for (size_t i = 0; i < count; i++) {
    if ((included >> i & 1) == 0) continue;
    const Attr& a = attrs[i];
    const size_t bytes = a.length > 0 ? a.length : sizeof(int32_t);
    if (held != nullptr && std::memcmp(base + a.offset, held + a.offset, bytes) == 0) continue;
    int32_t cc = ZAI_CC_OK, rc;
    if (a.length > 0) {
      const std::string value = trimmed(base + a.offset, a.length);
      if (held == nullptr) {
        addString(bag, a.selector, value);
        continue;
      }
      zaiVXSetString(bag, a.selector, 0, static_cast<int32_t>(value.size()), value.data(), &cc,
                     &rc);
    } else {
      int32_t value;
      std::memcpy(&value, base + a.offset, sizeof value);
      if (held == nullptr) {
        addInteger(bag, a.selector, value);
        continue;
      }
      zaiVXSetInteger(bag, a.selector, 0, value, &cc, &rc);
    }
    if (cc != ZAI_CC_OK) return false;
  }
  return true;
}

// Fills the next reply with the attributes asked for (all when none was) from a record of the
// queue manager of the table `table` names (1 queues, 2 the queue manager). A reply like the one
// before sets those of that reply's items whose values changed.
void replyAttrs(Replier& replies, uint64_t table, const void* record, size_t size,
                const Attr* attrs, size_t count, size_t always, const Args& args) {
  uint32_t included = 0;
  for (size_t i = 0; i < count; i++) {
    if (args.wanted == 0 || i < always || (args.wanted >> i & 1) != 0) included |= uint32_t{1} << i;
  }
  const char* held = nullptr;
  int32_t bag = replies.nextLike(table << 32 | included, record, size, &held);
  if (held != nullptr && putAttrs(bag, record, attrs, count, included, held)) return;
  if (held != nullptr) bag = replies.next();  // a set failed: the items are made afresh
  putAttrs(bag, record, attrs, count, included, nullptr);
}

// A queue name handed to the messaging layer from this thread's stack, whose addresses the
// layer's pointer check answers without a system call (a worker's heap may lie in an arena the
// check does not know). A name too long for a field is handed over as it is, to be refused.
class NameOnStack {
 public:
  explicit NameOnStack(const std::string& name) : name_(name.c_str()) {
    if (name.size() <= VX_NAME_LENGTH) {
      std::memcpy(field_, name.c_str(), name.size() + 1);
      name_ = field_;
    }
  }
  const char* get() const { return name_; }

 private:
  char field_[VX_NAME_LENGTH + 1];
  const char* name_;
};

// The queues that match a name or pattern (and the type, when given), with their attributes.
// For a name alone the queue's record is `one`, and no list is made.
bool matchingQueues(int32_t hconn, const Args& args, VXQA* one, std::vector<VXQA>* many,
                    std::span<const VXQA>* found, Replier& replies) {
  int32_t cc = VX_CC_OK, rc = VX_RC_NONE;
  // Whether the queue of that name is there, into *q, and of the type asked for.
  auto take = [&](const std::string& name, VXQA* q) {
    *q = VXQA_DEFAULT;
    vxicInquireQueue(hconn, NameOnStack(name).get(), q, &cc, &rc);
    return cc == VX_CC_OK && (!args.hasType || q->QueueType == args.attrs.QueueType);
  };
  if (args.name.back() != '*') {
    *found = std::span<const VXQA>(one, take(args.name, one) ? 1 : 0);
    return true;
  }
  std::vector<char> area;
  int32_t total = 0;
  do {
    area.resize(static_cast<size_t>(total) * VX_NAME_LENGTH + 1);
    vxicListQueues(hconn, NameOnStack(args.name).get(), total, area.data(), &total, &cc, &rc);
  } while (cc == VX_CC_WARNING && rc == VX_RC_NAMES_TRUNCATED);
  if (cc != VX_CC_OK) return failFromQmgr(replies, rc, ZAIS_SEL_QUEUE_NAME);
  std::vector<std::string> names;
  for (int32_t i = 0; i < total; i++) {
    names.push_back(trimmed(&area[static_cast<size_t>(i) * VX_NAME_LENGTH], VX_NAME_LENGTH));
  }
  // A queue deleted since the list was taken is passed over.
  for (const std::string& name : names) {
    if (take(name, one)) many->push_back(*one);
  }
  *found = *many;
  return true;
}

// A queue named by a command must exist and, when the command gives a type, be of that type.
bool checkQueue(int32_t hconn, const Args& args, Replier& replies) {
  VXQA q = VXQA_DEFAULT;
  int32_t cc, rc;
  vxicInquireQueue(hconn, NameOnStack(args.name).get(), &q, &cc, &rc);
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
  } kCommands[] = {{ZAIS_CMD_CREATE_QUEUE, kCreate},   {ZAIS_CMD_CHANGE_QUEUE, kChange},
                   {ZAIS_CMD_DELETE_QUEUE, kDelete},   {ZAIS_CMD_CLEAR_QUEUE, kClear},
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
      // The server's own queue: a change that could keep commands from reaching it (or it from
      // reading them) would leave nothing to undo it with. Only its description changes.
      if (args.name == VX_COMMAND_QUEUE_NAME && (args.fields & ~VX_QA_DESCRIPTION) != 0) {
        replies.fail(ZAIS_RC_QUEUE_IN_USE, ZAIS_SEL_QUEUE_NAME);
        return;
      }
      vxicAlterQueue(hconn, &args.attrs, args.fields, &cc, &rc);
      return done(cc, rc, replies);
    case kDelete:
      if (!checkQueue(hconn, args, replies)) return;
      vxicDeleteQueue(hconn, NameOnStack(args.name).get(), args.purge ? VX_DQ_PURGE : VX_DQ_NONE,
                      &cc, &rc);
      return done(cc, rc, replies);
    case kClear:
      vxicClearQueue(hconn, NameOnStack(args.name).get(), nullptr, &cc, &rc);
      return done(cc, rc, replies);
    case kQmgr: {
      QmgrRecord m{VXQMA_DEFAULT, static_cast<int32_t>(served + 1)};
      vxicInquireQMgr(hconn, &m.attrs, &cc, &rc);
      if (cc != VX_CC_OK) {
        failFromQmgr(replies, rc, 0);
        return;
      }
      replyAttrs(replies, 2, &m, sizeof m, kQmgrAttrs, std::size(kQmgrAttrs), kQmgrAlways, args);
      return replies.send(ZAI_CC_OK, ZAI_RC_NONE, true);
    }
  }
  VXQA one;
  std::vector<VXQA> many;
  std::span<const VXQA> queues;
  if (!matchingQueues(hconn, args, &one, &many, &queues, replies)) return;
  if (bit == kNames) {
    // One string list: the names blank-padded to the longest, as list elements share a length.
    size_t longest = 0;
    for (const VXQA& q : queues)
      longest = std::max(longest, trimmed(q.QueueName, sizeof q.QueueName).size());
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
    replyAttrs(replies, 1, &queues[i], sizeof queues[i], kQueueAttrs, std::size(kQueueAttrs),
               kQueueAlways, args);
    replies.send(ZAI_CC_OK, ZAI_RC_NONE, i + 1 == queues.size());
  }
}

}  // namespace zaiserver
