// Connections and object handles: names, disconnection, and every call's refusal of handles that
// are bad, closed or another connection's, and of handles not open for the operation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vxic_fixture.h"

namespace vxic::test {
namespace {

std::string qmgrOf(int32_t hconn) {
  VXQMA qma = VXQMA_DEFAULT;
  Codes c;
  vxicInquireQMgr(hconn, &qma, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  return fieldText(qma.QMgrName);
}

TEST(ConnectTest, NullEmptyAndBlankNameTheDefaultQueueManager) {
  char blank48[48];
  // Fills the field to its last character with no null byte, so the name is ended by the width of
  // 48 alone.
  memset(blank48, ' ', sizeof blank48);
  const char* names[] = {nullptr, "", "    ", blank48};
  for (const char* name : names) {
    int32_t h = VX_HCONN_UNUSABLE;
    Codes c;
    VXCONN(name, &h, &c.cc, &c.rc);
    ASSERT_EQ(c, kOk);
    EXPECT_GT(h, 0);
    EXPECT_EQ(qmgrOf(h), VX_DEFAULT_QMGR_NAME);
    VXDISC(&h, &c.cc, &c.rc);
    EXPECT_EQ(c, kOk);
    EXPECT_EQ(h, VX_HCONN_UNUSABLE);
  }
}

TEST(ConnectTest, NamesEndAtANullByteOrAtBlanksAndNameOneQueueManager) {
  char padded[48];
  setField(padded, "CONN.PADDED");
  char full[48];
  memset(full, 'Q', sizeof full);  // 48 characters, no null byte
  int32_t a = 0, b = 0, f = 0;
  Codes c;
  VXCONN("CONN.PADDED", &a, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  VXCONN(padded, &b, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  VXCONN(full, &f, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  // Both connections reach the same queue manager, yet each has a handle of its own, so ending one
  // does not end the other.
  EXPECT_NE(a, b);
  EXPECT_EQ(qmgrOf(b), "CONN.PADDED");
  EXPECT_EQ(qmgrOf(f), std::string(48, 'Q'));

  // A queue defined through one connection is seen through the other.
  VXQA qa = VXQA_DEFAULT;
  setField(qa.QueueName, "SHARED.Q");
  vxicDefineQueue(a, &qa, 0, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  // Reads into the record that defined the queue. The check is on the codes: success through b
  // proves that a and b share one set of queues.
  vxicInquireQueue(b, "SHARED.Q", &qa, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  for (int32_t* h : {&a, &b, &f}) VXDISC(h, &c.cc, &c.rc);
}

TEST(ConnectTest, RefusesAMalformedNameAndANullHandleAddress) {
  int32_t h = 0;
  Codes c;
  // A blank may end a name but not stand inside one: characters after it make the name malformed
  // rather than ending it at "BAD".
  VXCONN("BAD NAME", &h, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(VX_RC_QMGR_NAME));
  VXCONN("BAD*", &h, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(VX_RC_QMGR_NAME));
  EXPECT_EQ(h, 0);
  VXCONN("GOOD", nullptr, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(VX_RC_HANDLE_ADDRESS));
  // Without code outputs a call has nowhere to report and does nothing.
  VXCONN("GOOD", &h, nullptr, nullptr);
  EXPECT_EQ(h, 0);
}

TEST(ConnectTest, DisconnectRefusesBadAndEndedConnections) {
  Codes c;
  VXDISC(nullptr, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(VX_RC_CONNECTION));
  for (int32_t bad : {0, -1, 7777777}) {
    int32_t h = bad;
    VXDISC(&h, &c.cc, &c.rc);
    EXPECT_EQ(c, failed(VX_RC_CONNECTION)) << bad;
    EXPECT_EQ(h, bad);
  }
  int32_t h = 0;
  VXCONN("DISC.QM", &h, &c.cc, &c.rc);
  // Keeps the number, because VXDISC overwrites h with VX_HCONN_UNUSABLE. The second VXDISC then
  // shows that the old number itself is refused, and not just the reset variable.
  const int32_t old = h;
  VXDISC(&h, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  int32_t again = old;
  VXDISC(&again, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(VX_RC_CONNECTION));
}

// Every call that takes a connection and an object handle, run with the handles given.
struct HandleCall {
  const char* name;
  Codes (*run)(int32_t hconn, int32_t hobj);
};

Codes putWith(int32_t hconn, int32_t hobj) {
  VXMD md = VXMD_DEFAULT;
  VXPMO pmo = VXPMO_DEFAULT;
  char data[] = "x";
  Codes c;
  VXPUT(hconn, hobj, &md, &pmo, 1, data, &c.cc, &c.rc);
  return c;
}
Codes getWith(int32_t hconn, int32_t hobj) {
  VXMD md = VXMD_DEFAULT;
  VXGMO gmo = VXGMO_DEFAULT;
  char buffer[8];
  int32_t length = 0;
  Codes c;
  VXGET(hconn, hobj, &md, &gmo, sizeof buffer, buffer, &length, &c.cc, &c.rc);
  return c;
}
Codes inqWith(int32_t hconn, int32_t hobj) {
  int32_t selector = VX_SEL_OPEN_INPUT_COUNT, value = 0;
  Codes c;
  VXINQ(hconn, hobj, 1, &selector, 1, &value, 0, nullptr, &c.cc, &c.rc);
  return c;
}
// hobj is passed by value, so a successful close resets this copy and the caller's variable keeps
// the old number.
Codes closeWith(int32_t hconn, int32_t hobj) {
  Codes c;
  VXCLOSE(hconn, &hobj, VX_CO_NONE, &c.cc, &c.rc);
  return c;
}

const HandleCall kHandleCalls[] = {
    {"VXPUT", putWith}, {"VXGET", getWith}, {"VXINQ", inqWith}, {"VXCLOSE", closeWith}};

class HandlesTest : public QueueManagerTest {};

TEST_P(HandlesTest, EveryCallRefusesBadClosedAndOtherConnectionsHandles) {
  define("H.Q");
  const int32_t all = VX_OO_INPUT_SHARED | VX_OO_OUTPUT | VX_OO_INQUIRE;
  int32_t closed = open("H.Q", all);
  ASSERT_EQ(close(&closed), kOk);
  EXPECT_EQ(closed, VX_HO_UNUSABLE);
  int32_t closedValue = closed;
  {
    // The value the handle had before it was closed.
    int32_t h = open("H.Q", all);
    // Saved before the close resets h. `mine` is opened later, so the refusal of closedValue below
    // also shows that a new handle does not take over the number of a closed one.
    closedValue = h;
    ASSERT_EQ(close(&h), kOk);
  }
  int32_t other = connect();
  int32_t othersHandle = open("H.Q", all, nullptr, nullptr, other);
  int32_t mine = open("H.Q", all);
  int32_t disconnected = connect();

  for (const HandleCall& call : kHandleCalls) {
    SCOPED_TRACE(call.name);
    // In turn: two numbers that are no handle, one that was not given out, a closed handle, a
    // connection's handle in place of an object's, and a handle that is good but belongs to the
    // other connection.
    for (int32_t bad : {0, -1, 123456789, closedValue, hconn_, othersHandle})
      EXPECT_EQ(call.run(hconn_, bad), failed(VX_RC_OBJECT_HANDLE)) << bad;
    // A bad connection is reported first, whatever the object handle.
    for (int32_t badConn : {0, -1, mine, 123456789})
      EXPECT_EQ(call.run(badConn, mine), failed(VX_RC_CONNECTION)) << badConn;
    // My handle through the other connection is not the other connection's.
    EXPECT_EQ(call.run(other, mine), failed(VX_RC_OBJECT_HANDLE));
  }
  Codes c;
  // A copy for VXDISC to reset, so that `disconnected` keeps the ended connection's number for the
  // loop below.
  int32_t ended = disconnected;
  VXDISC(&ended, &c.cc, &c.rc);
  for (const HandleCall& call : kHandleCalls)
    EXPECT_EQ(call.run(disconnected, mine), failed(VX_RC_CONNECTION)) << call.name;
  // The handles refused above are still good.
  EXPECT_EQ(putWith(hconn_, mine), kOk);
  // Takes the message just put through `mine`: the queue is shared between the connections
  // although their handles are not.
  EXPECT_EQ(getWith(other, othersHandle), kOk);
  VXDISC(&other, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
}

TEST_P(HandlesTest, CallsRefuseHandlesNotOpenForTheirOperation) {
  define("OPS.Q");
  int32_t in = open("OPS.Q", VX_OO_INPUT_SHARED);
  int32_t out = open("OPS.Q", VX_OO_OUTPUT);
  EXPECT_EQ(putWith(hconn_, in), failed(VX_RC_NOT_OPEN_FOR_OUTPUT));
  EXPECT_EQ(getWith(hconn_, out), failed(VX_RC_NOT_OPEN_FOR_INPUT));
  EXPECT_EQ(inqWith(hconn_, in), failed(VX_RC_NOT_OPEN_FOR_INQUIRE));
  EXPECT_EQ(inqWith(hconn_, out), failed(VX_RC_NOT_OPEN_FOR_INQUIRE));
  // The put has to come before the get, which would otherwise find the queue empty, as the refused
  // put above left nothing there.
  EXPECT_EQ(putWith(hconn_, out), kOk);
  EXPECT_EQ(getWith(hconn_, in), kOk);
}

// Many handles at once, closed in an order that leaves gaps everywhere: every handle still open
// stays good and every closed one is refused, however the table grew and closed up.
TEST_P(HandlesTest, ManyHandlesStayApartThroughGrowthAndCloses) {
  define("MANY.Q");
  std::vector<int32_t> live;
  for (int i = 0; i < 300; i++) live.push_back(open("MANY.Q", VX_OO_INQUIRE));
  std::vector<int32_t> closed;
  // Erasing shifts the later elements down by one, so a stride of 3 closes one handle in four of
  // the original order: indexes 0, 4, 8 and so on. The rounds go 300 - 75 + 40 = 265 live handles,
  // then 265 - 89 + 40 = 216, then 216 - 36 + 40 = 220.
  for (size_t stride : {3u, 2u, 5u}) {
    for (size_t i = 0; i < live.size(); i += stride) {
      int32_t h = live[i];
      ASSERT_EQ(close(&h), kOk);
      closed.push_back(live[i]);
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Opened after the closes so that freed places can be filled again. The new handles must still
    // differ from the closed numbers, as those of all rounds so far are tested for refusal just
    // below.
    for (int i = 0; i < 40; i++) live.push_back(open("MANY.Q", VX_OO_INQUIRE));
    for (int32_t h : live) ASSERT_EQ(inqWith(hconn_, h), kOk) << h;
    for (int32_t h : closed) ASSERT_EQ(inqWith(hconn_, h), failed(VX_RC_OBJECT_HANDLE)) << h;
  }
  // Handles open for inquiry alone do not count as open for input, however many there are.
  EXPECT_EQ(inquire(live[0], VX_SEL_OPEN_INPUT_COUNT), 0);
  for (int32_t& h : live) ASSERT_EQ(close(&h), kOk);
}

TEST_P(HandlesTest, DisconnectClosesTheConnectionsHandles) {
  define("DISC.Q");
  int32_t watch = open("DISC.Q", VX_OO_INQUIRE);
  int32_t other = connect();
  // The returned handles are dropped on purpose: nothing but the end of the connection can close
  // them.
  open("DISC.Q", VX_OO_INPUT_SHARED, nullptr, nullptr, other);
  open("DISC.Q", VX_OO_OUTPUT, nullptr, nullptr, other);
  EXPECT_EQ(inquire(watch, VX_SEL_OPEN_INPUT_COUNT), 1);
  EXPECT_EQ(inquire(watch, VX_SEL_OPEN_OUTPUT_COUNT), 1);
  Codes c;
  VXDISC(&other, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  EXPECT_EQ(inquire(watch, VX_SEL_OPEN_INPUT_COUNT), 0);
  EXPECT_EQ(inquire(watch, VX_SEL_OPEN_OUTPUT_COUNT), 0);
}

// ---- VXOPEN and VXCLOSE arguments --------------------------------------------------------------

struct OpenCase {
  const char* what;
  // Spoils one thing in a descriptor and options that are otherwise valid. Null for the cases that
  // pass a null address instead.
  void (*change)(VXOD* od, int32_t* options);
  bool nullDescriptor;
  bool nullHandle;
  int32_t reason;
};

VXIC_STORE_CASES(HandlesTest);

// Each case has one fault, so the reason is not in doubt. The two long names carry their bad
// character at positions 7 and 24, which needs a check of the whole name and not just of its
// start.
const OpenCase kOpenCases[] = {
    {"null descriptor", nullptr, true, false, VX_RC_OBJECT_DESCRIPTOR},
    {"eye-catcher", [](VXOD* od, int32_t*) { od->StrucId[0] = 'X'; }, false, false,
     VX_RC_OBJECT_DESCRIPTOR},
    {"version 0", [](VXOD* od, int32_t*) { od->Version = 0; }, false, false,
     VX_RC_OBJECT_DESCRIPTOR},
    {"version 2", [](VXOD* od, int32_t*) { od->Version = 2; }, false, false,
     VX_RC_OBJECT_DESCRIPTOR},
    {"object type", [](VXOD* od, int32_t*) { od->ObjectType = 5; }, false, false,
     VX_RC_OBJECT_TYPE},
    {"no options", [](VXOD*, int32_t* o) { *o = 0; }, false, false, VX_RC_OPEN_OPTIONS},
    {"unknown option", [](VXOD*, int32_t* o) { *o |= 8; }, false, false, VX_RC_OPEN_OPTIONS},
    {"both input options",
     [](VXOD*, int32_t* o) { *o = VX_OO_INPUT_SHARED | VX_OO_INPUT_EXCLUSIVE; }, false, false,
     VX_RC_OPEN_OPTIONS},
    {"null handle address", nullptr, false, true, VX_RC_HANDLE_ADDRESS},
    {"another queue manager", [](VXOD* od, int32_t*) { setField(od->ObjectQMgrName, "ELSE"); },
     false, false, VX_RC_QMGR_NAME},
    {"empty name", [](VXOD* od, int32_t*) { memset(od->ObjectName, 0, 48); }, false, false,
     VX_RC_QUEUE_NAME},
    {"blank name", [](VXOD* od, int32_t*) { setField(od->ObjectName, ""); }, false, false,
     VX_RC_QUEUE_NAME},
    {"malformed name", [](VXOD* od, int32_t*) { setField(od->ObjectName, "A B"); }, false, false,
     VX_RC_QUEUE_NAME},
    {"long name, bad first eight",
     [](VXOD* od, int32_t*) { setField(od->ObjectName, "APP.QU#UE.NAMED.LONG"); }, false, false,
     VX_RC_QUEUE_NAME},
    {"long name, bad after sixteen",
     [](VXOD* od, int32_t*) { setField(od->ObjectName, "APP.QUEUE.NAMED.LONG.ON-E"); }, false,
     false, VX_RC_QUEUE_NAME},
    {"unknown queue", [](VXOD* od, int32_t*) { setField(od->ObjectName, "NO.SUCH.Q"); }, false,
     false, VX_RC_UNKNOWN_QUEUE},
};

TEST_P(HandlesTest, OpenRefusesBadArguments) {
  define("OPEN.Q");
  for (const OpenCase& k : kOpenCases) {
    SCOPED_TRACE(k.what);
    VXOD od = VXOD_DEFAULT;
    setField(od.ObjectName, "OPEN.Q");
    int32_t options = VX_OO_OUTPUT;
    if (k.change != nullptr) k.change(&od, &options);
    // A starting value that is no handle: a refused open must leave it as it is.
    int32_t h = -5;
    Codes c;
    VXOPEN(hconn_, k.nullDescriptor ? nullptr : &od, options, k.nullHandle ? nullptr : &h, &c.cc,
           &c.rc);
    EXPECT_EQ(c, failed(k.reason));
    EXPECT_EQ(h, -5);
  }
  // The connected queue manager's own name is accepted, padded or ended by a null byte.
  VXOD od = VXOD_DEFAULT;
  setField(od.ObjectName, "OPEN.Q");
  setField(od.ObjectQMgrName, qmgr_);
  EXPECT_GT(open("OPEN.Q", VX_OO_OUTPUT, nullptr, &od), 0);
}

TEST_P(HandlesTest, CloseRefusesBadArgumentsAndLeavesTheHandleOpen) {
  define("CLOSE.Q");
  int32_t h = open("CLOSE.Q", VX_OO_OUTPUT);
  const int32_t kept = h;
  Codes c;
  VXCLOSE(hconn_, nullptr, VX_CO_NONE, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(VX_RC_HANDLE_ADDRESS));
  for (int32_t options : {1, 3, -1}) {
    VXCLOSE(hconn_, &h, options, &c.cc, &c.rc);
    EXPECT_EQ(c, failed(VX_RC_CLOSE_OPTIONS)) << options;
  }
  // Purging is for the handle that made a temporary queue.
  VXCLOSE(hconn_, &h, VX_CO_DELETE_PURGE, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(VX_RC_CLOSE_OPTIONS));
  EXPECT_EQ(h, kept);
  // A put that works proves the handle is still open after the refusals, where the check above
  // covers just the variable.
  EXPECT_EQ(putWith(hconn_, h), kOk);
  EXPECT_EQ(close(&h), kOk);
  // Puts the old number back, since the close has reset h; closing it a second time must be
  // refused.
  h = kept;
  EXPECT_EQ(close(&h), failed(VX_RC_OBJECT_HANDLE));
}

// ---- VXINQ -----------------------------------------------------------------------------------

TEST_P(HandlesTest, InquireGivesIntegersAndPaddedStringsInSelectorOrder) {
  VXQA qa = VXQA_DEFAULT;
  setField(qa.QueueName, "INQ.Q");
  setField(qa.Description, "inquired");
  qa.MaxDepth = 7;
  Codes c;
  vxicDefineQueue(hconn_, &qa, VX_QA_MAX_DEPTH | VX_QA_DESCRIPTION, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  int32_t h = open("INQ.Q", VX_OO_INQUIRE | VX_OO_OUTPUT);
  ASSERT_EQ(put(h, "one"), kOk);
  // String and integer selectors are mixed on purpose. Each kind fills its own area in the order
  // it appears here, so the 2 strings and 9 integers are packed without gaps.
  int32_t selectors[] = {VX_SEL_QUEUE_NAME,  VX_SEL_OPEN_INPUT_COUNT, VX_SEL_CURRENT_DEPTH,
                         VX_SEL_QUEUE_DESC,  VX_SEL_MAX_DEPTH,        VX_SEL_OPEN_OUTPUT_COUNT,
                         VX_SEL_QUEUE_TYPE,  VX_SEL_DEFINITION_TYPE,  VX_SEL_MAX_MSG_LENGTH,
                         VX_SEL_INHIBIT_GET, VX_SEL_INHIBIT_PUT};
  int32_t ints[9];
  // The extra byte holds a '#' past the length given to VXINQ, so a write beyond the area would
  // show.
  char chars[VX_NAME_LENGTH + VX_DESC_LENGTH + 1];
  chars[sizeof chars - 1] = '#';
  VXINQ(hconn_, h, 11, selectors, 9, ints, VX_NAME_LENGTH + VX_DESC_LENGTH, chars, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  EXPECT_EQ(std::string(chars, 48), "INQ.Q" + std::string(43, ' '));
  EXPECT_EQ(std::string(chars + 48, 64), "inquired" + std::string(56, ' '));
  EXPECT_EQ(chars[sizeof chars - 1], '#');
  // Follows the integer selectors above with the strings left out: no input handle, 1 message, the
  // maximum depth of 7, and 1 output handle, which is h itself.
  const int32_t expected[] = {0, 1, 7, 1, VX_QT_LOCAL, VX_QDT_PREDEFINED, VX_DEFAULT_MAX_MSG_LENGTH,
                              0, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(ints[i], expected[i]) << i;
}

TEST_P(HandlesTest, InquireRefusesBadCountsSelectorsAndAreas) {
  define("INQB.Q");
  int32_t h = open("INQB.Q", VX_OO_INQUIRE);
  int32_t sel[2] = {VX_SEL_OPEN_INPUT_COUNT, VX_SEL_QUEUE_NAME};
  int32_t ints[2];
  char chars[48];
  struct Case {
    const char* what;
    int32_t count;
    int32_t* selectors;
    int32_t intCount;
    int32_t* intAttrs;
    int32_t charLength;
    char* charAttrs;
    int32_t reason;
  };
  int32_t unknown[1] = {9999};
  // Each row spoils one argument. The "too many" row claims more selectors than sel holds, so the
  // count must be refused before the array is read. In "short char area" 47 characters are offered
  // where the queue name needs 48.
  const Case cases[] = {
      {"negative count", -1, sel, 2, ints, 48, chars, VX_RC_SELECTOR_COUNT},
      {"too many", VX_MAX_SELECTORS + 1, sel, 2, ints, 48, chars, VX_RC_SELECTOR_COUNT},
      {"null selectors", 2, nullptr, 2, ints, 48, chars, VX_RC_SELECTOR},
      {"unknown selector", 1, unknown, 2, ints, 48, chars, VX_RC_SELECTOR},
      {"negative int count", 2, sel, -1, ints, 48, chars, VX_RC_INT_ATTR_COUNT},
      {"no room for the integer", 2, sel, 0, ints, 48, chars, VX_RC_INT_ATTR_COUNT},
      {"null integers", 2, sel, 2, nullptr, 48, chars, VX_RC_INT_ATTR_COUNT},
      {"negative char length", 2, sel, 2, ints, -1, chars, VX_RC_CHAR_ATTR_LENGTH},
      {"short char area", 2, sel, 2, ints, 47, chars, VX_RC_CHAR_ATTR_LENGTH},
      {"null char area", 2, sel, 2, ints, 48, nullptr, VX_RC_CHAR_ATTR_LENGTH},
  };
  for (const Case& k : cases) {
    Codes c;
    VXINQ(hconn_, h, k.count, k.selectors, k.intCount, k.intAttrs, k.charLength, k.charAttrs, &c.cc,
          &c.rc);
    EXPECT_EQ(c, failed(k.reason)) << k.what;
  }
  Codes c;
  // With counts and length of 0 the three null addresses are accepted, though each is refused
  // above when its count is above 0.
  VXINQ(hconn_, h, 0, nullptr, 0, nullptr, 0, nullptr, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk) << "no selectors at all";
}

}  // namespace
}  // namespace vxic::test
