// Execute against a scripted command server: expiry, the queues, the outcomes of an exchange,
// long replies, the caller's reply queue, clean-up on every path, and a second execute on the same
// response bag.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "exec_test_support.h"
#include "exec/queues.h"
#include "platform/vxic/vxic_test.h"
#include "test_support.h"
#include "vxic.h"
#include "zai.h"

namespace zai::test {
namespace {

// Runs the exported execute call against an embedded queue manager and a responder that answers
// commands with a scripted list of replies. The fixture holds the queue manager and the request,
// response and options bags, which stay the same through a test, so a second execute starts from
// the response bag the first one left. Tests then read the nested reply bags, the responder's
// record of the command, the trace or the queue manager's counts. Failures are scripted in the
// messaging layer or injected into allocations and lock requests, and expectCleanedUp then shows
// whether a queue was left behind.
constexpr int32_t kInquireQueues = 13;
// Milliseconds for each reply get, so a test whose last reply never comes ends soon. The command's
// expiry becomes 150 / 100 = 1 tenth of a second.
constexpr int32_t kShortWait = 150;

// The bag, emptied, with one wait-interval item.
int32_t bagWithWait(ScopedBag& bag, int32_t wait) {
  Codes c;
  // Clearing first keeps a reused bag at one wait item; two of them would end the execute with
  // ZAI_RC_WAIT_INTERVAL.
  zaiVXClearBag(bag, &c.cc, &c.rc);
  zaiVXAddInteger(bag, ZAI_SEL_WAIT_INTERVAL, wait, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  return bag;
}

int32_t count(int32_t bag, int32_t selector) {
  Codes c;
  // Starts at -1 so that a count that was never written cannot pass for an empty result.
  int32_t n = -1;
  zaiVXCountItems(bag, selector, &n, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  return n;
}

// The default index asks for the single item of that selector. Nested reply bags are read with it
// too, since the handles from replyBags work like any other for inquiries.
int32_t integer(int32_t bag, int32_t selector, int32_t index = ZAI_INDEX_ONLY) {
  Codes c;
  int32_t v = -99;
  zaiVXInquireInteger(bag, selector, index, &v, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk) << "selector " << selector;
  return v;
}

// The reply bags nested in a response bag, in order.
std::vector<int32_t> replyBags(int32_t response) {
  std::vector<int32_t> bags;
  // The count is asked for again on each turn; if it fails, n stays -1 and the loop ends.
  for (int32_t i = 0; i < count(response, ZAI_SEL_REPLY_BAG); i++) {
    Codes c;
    int32_t h = 0;
    zaiVXInquireBag(response, ZAI_SEL_REPLY_BAG, i, &h, &c.cc, &c.rc);
    EXPECT_EQ(c, kOk);
    // The handles still belong to the response bag: the next execute on that bag frees them, so
    // they must not be used after it.
    bags.push_back(h);
  }
  return bags;
}

class ExecuteTest : public ::testing::Test {
 protected:
  // The request has to be an administration bag, since zaiExecute refuses any other type with
  // ZAI_RC_NOT_A_COMMAND. Its one string parameter stays in place for all executes of a test.
  ExecuteTest() : request_(ZAI_OPT_ADMIN_BAG), response_(ZAI_OPT_ADMIN_BAG), options_() {
    Codes c;
    zaiVXAddString(request_, 2016, -1, "*", &c.cc, &c.rc);
    EXPECT_EQ(c, kOk);
  }
  // Returns the codes unchecked so that tests can expect failures. A queue of 0 makes the library
  // open its own and close it again.
  Codes execute(int32_t options, int32_t requestq = 0, int32_t replyq = 0) {
    Codes c;
    zaiVXExecute(qm_.hconn(), kInquireQueues, options, request_, response_, requestq, replyq, &c.cc,
                 &c.rc);
    return c;
  }
  // Refills options_, so an interval set earlier in the test is replaced.
  Codes executeShort() { return execute(bagWithWait(options_, kShortWait)); }
  // Nothing the call opened is left: no temporary reply queue, and no handle open for output on
  // the command queue.
  void expectCleanedUp() {
    EXPECT_EQ(qm_.countQueues("VXAI.REPLY.*"), 0);
    EXPECT_EQ(qm_.attributes(VX_COMMAND_QUEUE_NAME).OpenOutputCount, 0);
  }

  // Declared first and so destroyed last, after the three bags.
  QueueManager qm_;
  ScopedBag request_;
  ScopedBag response_;
  ScopedBag options_;
};

// ---- Options and expiry ----------------------------------------------------------------------

struct ExpiryCase {
  int32_t wait;
  int32_t expiry;
};

// Joins the fixture with a parameter, so each interval runs with a queue manager and bags of its
// own.
class ExecuteExpiry : public ExecuteTest, public ::testing::WithParamInterface<ExpiryCase> {};

// The command message carries the expiry; a negative wait interval reaches the reply get as it
// is, where the messaging layer refuses it.
TEST_P(ExecuteExpiry, ComesFromTheWaitInterval) {
  ScriptedResponder responder(qm_.name(), {ScriptedReply{}});
  Codes c = execute(bagWithWait(options_, GetParam().wait));
  // The execute can return before the responder has read the command, as with -50, where the reply
  // get is refused at once. Without this wait the descriptor could be read too early.
  ASSERT_TRUE(responder.awaitCommands(1));
  EXPECT_EQ(responder.lastDescriptor().Expiry, GetParam().expiry);
  // -1 is the unlimited wait and valid. Below it the command has already been sent when the get
  // refuses the interval, so the expiry can still be checked.
  if (GetParam().wait >= -1) {
    EXPECT_EQ(c, kOk);
  } else {
    EXPECT_EQ(c, failed(VX_RC_WAIT_INTERVAL));
  }
  expectCleanedUp();
}

// By commandExpiry, 250 / 100 gives 2 and 30000 gives 300; 50 and -50 both divide to 0 and are
// raised to 1; -1 passes through as no expiry.
INSTANTIATE_TEST_SUITE_P(Waits, ExecuteExpiry,
                         ::testing::Values(ExpiryCase{50, 1}, ExpiryCase{250, 2},
                                           ExpiryCase{-1, -1}, ExpiryCase{30000, 300},
                                           ExpiryCase{-50, 1}));

// ---- Queues ----------------------------------------------------------------------------------

TEST_F(ExecuteTest, NoCommandServerIsRefusedAndTheQueueClosedAgain) {
  zai::Codes codes;
  // An arbitrary value that must survive the failed open, to show that the output is written on
  // success alone.
  int32_t h = 12345;
  zaiOpenSysAdminCmdQueue(qm_.hconn(), &h, codes);
  EXPECT_EQ(codes.cc, ZAI_CC_FAILED);
  EXPECT_EQ(codes.rc, ZAI_RC_NO_COMMAND_SERVER);
  EXPECT_EQ(h, 12345) << "no handle is given out";
  // The caller got no handle to close, so the function must itself have closed the queue it opened
  // to inquire about its readers.
  EXPECT_EQ(qm_.attributes(VX_COMMAND_QUEUE_NAME).OpenOutputCount, 0);
  EXPECT_EQ(execute(ZAI_NO_BAG), failed(ZAI_RC_NO_COMMAND_SERVER));
  EXPECT_EQ(qm_.attributes(VX_COMMAND_QUEUE_NAME).OpenOutputCount, 0);
}

TEST_F(ExecuteTest, CommandQueueOpensWithAReader) {
  // A responder without replies still reads the command queue, which is all that this open asks
  // for.
  ScriptedResponder responder(qm_.name(), {});
  zai::Codes codes;
  int32_t h = 0;
  zaiOpenSysAdminCmdQueue(qm_.hconn(), &h, codes);
  ASSERT_TRUE(codes.ok()) << codes.rc;
  EXPECT_NE(h, 0);
  zaiCloseSysAdminCmdQueue(qm_.hconn(), &h, codes);
  EXPECT_TRUE(codes.ok()) << codes.rc;
}

TEST_F(ExecuteTest, TemporaryReplyQueueIsNamedFromThePatternAndDeletedWithItsMessages) {
  zai::Codes codes;
  int32_t h = 0;
  char name[kQueueNameBytes];
  // The filler makes a name that was never written fail the prefix check below.
  std::memset(name, '#', sizeof name);
  zaiOpenTempReplyQueue(qm_.hconn(), &h, name, codes);
  ASSERT_TRUE(codes.ok()) << codes.rc;
  std::string queue = queueName(name);
  EXPECT_EQ(queue.rfind("VXAI.REPLY.", 0), 0u) << queue;
  // Longer than the prefix, so a generated part follows it and the pattern itself was not handed
  // back.
  EXPECT_GT(queue.size(), std::strlen("VXAI.REPLY."));

  // A message left on it goes with it.
  VXOD od = VXOD_DEFAULT;
  // Opens the same queue a second time by its generated name, to get a handle for output through
  // which a message can be put.
  std::memcpy(od.ObjectName, name, sizeof od.ObjectName);
  int32_t out = 0, cc = 0, rc = 0;
  VXOPEN(qm_.hconn(), &od, VX_OO_OUTPUT, &out, &cc, &rc);
  ASSERT_EQ(cc, 0) << rc;
  VXMD md = VXMD_DEFAULT;
  VXPMO pmo = VXPMO_DEFAULT;
  char left[] = "left";
  VXPUT(qm_.hconn(), out, &md, &pmo, 4, left, &cc, &rc);
  EXPECT_EQ(cc, 0) << rc;
  // Closed first, so that this handle is not still open on the queue when zaiCloseTempReplyQueue
  // deletes it.
  VXCLOSE(qm_.hconn(), &out, VX_CO_NONE, &cc, &rc);
  zaiCloseTempReplyQueue(qm_.hconn(), &h, codes);
  EXPECT_TRUE(codes.ok()) << codes.rc;
  EXPECT_FALSE(qm_.queueExists(queue));
}

// ---- Bag checks ------------------------------------------------------------------------------

TEST_F(ExecuteTest, BagsAreCheckedBeforeAnyQueueIsOpened) {
  // The responder is ready to answer, so a command count of 0 at the end shows that none of the
  // refused calls sent anything.
  ScriptedResponder responder(qm_.name(), {ScriptedReply{}});
  ScopedBag user;
  ScopedBag group(ZAI_OPT_GROUP_BAG);
  Codes c;
  // A bag with default options passes the handle checks and is refused later, by the type test in
  // zaiExecute; the group bags below already fail in checkCommandBag.
  zaiVXExecute(qm_.hconn(), kInquireQueues, ZAI_NO_BAG, user, response_, 0, 0, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_NOT_A_COMMAND));
  zaiVXExecute(qm_.hconn(), kInquireQueues, ZAI_NO_BAG, group, response_, 0, 0, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_BAG_KIND));
  zaiVXExecute(qm_.hconn(), kInquireQueues, ZAI_NO_BAG, request_, group, 0, 0, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_BAG_KIND));
  zaiVXExecute(qm_.hconn(), kInquireQueues, ZAI_NO_BAG, request_, ZAI_NO_BAG, 0, 0, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_BAG_HANDLE));
  // A bad options handle is an error and not treated as absent; ZAI_NO_BAG alone means no options.
  zaiVXExecute(qm_.hconn(), kInquireQueues, 3, request_, response_, 0, 0, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_BAG_HANDLE));
  // Its one user item is not a wait interval: 0 wait items found against 1 user item gives
  // ZAI_RC_OPTIONS.
  ScopedBag twoItems;
  zaiVXAddInteger(twoItems, 1000, 1, &c.cc, &c.rc);
  EXPECT_EQ(execute(twoItems), failed(ZAI_RC_OPTIONS));
  EXPECT_EQ(responder.commands(), 0);
  expectCleanedUp();
}

// A failing call of the messaging layer at each step: its codes are the result, and whatever the
// execute had opened is closed again.
TEST_F(ExecuteTest, LayerFailuresAtEveryStepLeaveNothingOpen) {
  struct Case {
    const char* what;
    int32_t call;
    // Calls let through before the failing one. The execute opens the command queue first and the
    // reply queue second, so a skip of 1 hits the reply queue.
    int32_t skip;
  } cases[] = {
      {"opening the command queue", VXIC_TEST_OPEN, 0},
      {"inquiring its readers", VXIC_TEST_INQ, 0},
      {"creating the reply queue", VXIC_TEST_OPEN, 1},
      {"putting the command", VXIC_TEST_PUT, 0},
  };
  ScriptedResponder responder(qm_.name(), {ScriptedReply{}});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // One call is scripted to fail, so the closes that follow run against the real layer and can
    // be judged by expectCleanedUp.
    vxicTestScript(k.call, k.skip, 1, VX_CC_FAILED, VX_RC_UNEXPECTED, -1);
    EXPECT_EQ(executeShort(), failed(VX_RC_UNEXPECTED));
    // Removes the script before the next case, so that it cannot fail a call there.
    vxicTestClearScripts();
    expectCleanedUp();
  }
  // The last case gets as far as the put and fails in it, so no command has reached the responder;
  // the execute after it shows that the same bags and connection still work.
  EXPECT_EQ(responder.commands(), 0);
  EXPECT_EQ(executeShort(), kOk);
}

TEST_F(ExecuteTest, SystemBagAsResponseBagIsAccepted) {
  ScriptedResponder responder(qm_.name(), {ScriptedReply{}});
  // Callers may not change a system bag through the exported calls, but the execute fills its
  // response bag through the internal functions, so it has to accept one.
  ScopedSystemBag response(ZAI_OPT_ADMIN_BAG);
  Codes c;
  zaiVXExecute(qm_.hconn(), kInquireQueues, bagWithWait(options_, kShortWait), request_, response,
               0, 0, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  EXPECT_EQ(count(response, ZAI_SEL_REPLY_BAG), 1);
}

// ---- The exchange ----------------------------------------------------------------------------

TEST_F(ExecuteTest, OneReplyIsNestedAndTheCommandWentAsAnAdministrationMessage) {
  ScriptedResponder responder(qm_.name(), {ScriptedReply{}});
  EXPECT_EQ(execute(ZAI_NO_BAG), kOk);
  VXMD md = responder.lastDescriptor();
  EXPECT_EQ(md.MsgType, 1);
  // The format is a field of 8 characters padded with a blank and has no terminator, hence the
  // comparison by length.
  EXPECT_EQ(std::memcmp(md.Format, "VXADMIN ", 8), 0);
  // Without an options bag the wait is 30000 ms, and 30000 / 100 = 300 tenths of a second.
  EXPECT_EQ(md.Expiry, 300);
  EXPECT_EQ(responder.lastReplyQueue().rfind("VXAI.REPLY.", 0), 0u);
  std::vector<unsigned char> m = responder.lastMessage();
  // Ends the test on a message that is too short before load32 reads from its header.
  ASSERT_GE(m.size(), 36u);
  EXPECT_EQ(load32(m.data() + PcfHeaderLayout::kCommand), kInquireQueues);

  std::vector<int32_t> replies = replyBags(response_);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(integer(replies[0], ZAI_SEL_TYPE), PCF_RESPONSE);
  // Masks the two options that zaiProcessPCFReplyMsg gives its bags, so that other option bits do
  // not disturb the comparison.
  EXPECT_EQ(
      integer(replies[0], ZAI_SEL_BAG_OPTIONS) & (ZAI_OPT_SYSTEM_BAG | ZAI_OPT_CHECK_SELECTORS),
      ZAI_OPT_SYSTEM_BAG | ZAI_OPT_CHECK_SELECTORS);
  EXPECT_EQ(integer(response_, ZAI_SEL_COMP_CODE), 0);
  expectCleanedUp();
}

TEST_F(ExecuteTest, TraceShowsTheCallItsRepliesAndTheResponseBag) {
  ScriptedReply failing;
  failing.compcode = 2;
  failing.reason = 4001;
  ScriptedResponder responder(qm_.name(), {failing});
  std::vector<XcsTraceRecord> records;
  {
    // The capture lasts for this block alone, so the records are taken out before it ends and
    // checked afterwards.
    TraceCapture trace;
    // The one reply has completion code 2, so failed replies equal all replies and the call fails
    // rather than warns.
    EXPECT_EQ(execute(ZAI_NO_BAG), failed(ZAI_RC_COMMAND_FAILED));
    records = trace.take();
  }
  std::vector<std::string> texts;
  std::vector<std::string> replyLines;
  bool displayed = false;
  for (const XcsTraceRecord& r : records) {
    if (r.kind == XcsTraceRecord::Kind::kText) texts.push_back(r.text);
    if (r.kind != XcsTraceRecord::Kind::kParms) continue;
    // Function 151 is zaiProcessPCFReplyMsg, which traces one line per reply; 132 is
    // zaiSendReceivePCFMsg, under which finishResponse displays the response bag.
    if (r.function == 151) {
      replyLines.push_back(r.text);
      EXPECT_EQ(r.parmKind, 0);
    }
    if (r.function == 132 && r.text.rfind("Bag Details", 0) == 0) displayed = true;
  }
  const std::vector<std::string> entry = {"vxExecute >>",
                                          "Hconn:",
                                          "Command:",
                                          "OptionsBag:",
                                          "RequestBag:",
                                          "ReplyBag:",
                                          "Requestq:",
                                          "Replyq:",
                                          "Compcode      : Output Parm",
                                          "Reason        : Output Parm"};
  const std::vector<std::string> exit = {"vxExecute <<",
                                         "Hconn         : Input  Parm",
                                         "Command       : Input  Parm",
                                         "OptionsBag    : Input  Parm",
                                         "RequestBag    : Input  Parm",
                                         "ReplyBag      : Input  Parm",
                                         "Requestq      : Input  Parm",
                                         "Replyq        : Input  Parm",
                                         "Compcode:",
                                         "Reason:"};
  // Checked with ASSERT because the iterators below split the lines at 10 and would run past the
  // end of a shorter list.
  ASSERT_EQ(texts.size(), entry.size() + exit.size());
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 10), entry);
  EXPECT_EQ(std::vector<std::string>(texts.begin() + 10, texts.end()), exit);
  ASSERT_EQ(replyLines.size(), 1u);
  EXPECT_EQ(replyLines[0].rfind("pBag:", 0), 0u);
  EXPECT_NE(replyLines[0].find(", BagControl:1  BagCompCode:2, BagReason: 4001"), std::string::npos)
      << replyLines[0];
  EXPECT_TRUE(displayed) << "the response bag is displayed after its last items were set";
}

// The functions of an execute, by their entry records: options, command queue, message, reply
// queue, exchange with its put, get and reply, then the clean-up in its order.
TEST_F(ExecuteTest, StepsRunInTheirOrder) {
  ScriptedResponder responder(qm_.name(), {ScriptedReply{}});
  // Runs one execute and returns the functions it entered, in order. The execute's codes are
  // ignored because refused calls are traced here too.
  auto steps = [&](int32_t options) {
    std::vector<int32_t> functions;
    TraceCapture trace;
    execute(options);
    // Holds 127 as well, which neither run expects, so a needless inquiry of the reply queue's
    // name would break the comparison.
    const std::set<int32_t> shown = {108, 122, 123, 124, 125, 126, 127,
                                     128, 130, 131, 132, 143, 151};
    for (const XcsTraceRecord& r : trace.take()) {
      // Function numbers count within a component, so the component is compared as well.
      if (r.kind == XcsTraceRecord::Kind::kEntry && r.component == 25 && shown.count(r.function)) {
        functions.push_back(r.function);
      }
    }
    return functions;
  };
  // The tail 131, 125, 124 is the order in ~ExecuteResources: the message buffer, the reply queue,
  // then the command queue.
  EXPECT_EQ(steps(ZAI_NO_BAG),
            (std::vector<int32_t>{108, 126, 122, 130, 123, 132, 128, 143, 151, 131, 125, 124}));
  ScopedBag twoItems;
  Codes c;
  zaiVXAddInteger(twoItems, 1000, 1, &c.cc, &c.rc);
  // Refused options end the call right after 126; nothing has been opened or built yet, so no
  // clean-up function is entered.
  EXPECT_EQ(steps(twoItems), (std::vector<int32_t>{108, 126}));
}

TEST_F(ExecuteTest, NoReplyFailsWith2033AndLeavesOnlyTheResetSystemItems) {
  ScriptedResponder responder(qm_.name(), {});
  Codes c;
  // The user item and the character set are put there to be wiped: the exchange clears the
  // response bag before it sends, so both are lost even though no reply comes.
  zaiVXAddInteger(response_, 1000, 5, &c.cc, &c.rc);
  zaiVXSetInteger(response_, ZAI_SEL_CCSID, ZAI_INDEX_ONLY, 850, &c.cc, &c.rc);
  // With no reply at all the get's failure stands, and finishResponse is not reached.
  EXPECT_EQ(executeShort(), failed(ZAI_RC_NO_MESSAGE));
  EXPECT_EQ(count(response_, ZAI_SEL_ALL_USER), 0);
  EXPECT_EQ(integer(response_, ZAI_SEL_CCSID), 0) << "the caller's character set is not restored";
  EXPECT_EQ(integer(response_, ZAI_SEL_COMP_CODE), 0);
  EXPECT_EQ(integer(response_, ZAI_SEL_REASON), 0);
  expectCleanedUp();
}

TEST_F(ExecuteTest, TwoRepliesThenNothingIsAWarning) {
  ScriptedReply more;
  more.control = 0;
  ScriptedResponder responder(qm_.name(), {more, more});
  // The third get finds nothing, but replies is already 2, so the failure is turned into a warning
  // and the two reply bags stay.
  EXPECT_EQ(executeShort(), warned(ZAI_RC_NO_MESSAGE));
  std::vector<int32_t> replies = replyBags(response_);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(integer(replies[0], ZAI_SEL_MSG_SEQ_NUMBER), 1);
  EXPECT_EQ(integer(replies[1], ZAI_SEL_MSG_SEQ_NUMBER), 2);
  EXPECT_EQ(integer(response_, ZAI_SEL_COMP_CODE), 0) << "no last reply: items stay initial";
  expectCleanedUp();
}

// Only control 1 marks the last reply: after one of any other control the replies go on.
TEST_F(ExecuteTest, OnlyAReplyOfControlOneIsTheLast) {
  // Values on both sides of 1 show that the test is for equality and not for nonzero or positive.
  for (int32_t control : {0, 2, -1}) {
    SCOPED_TRACE("control " + std::to_string(control));
    ScriptedReply first;
    first.control = control;
    ScriptedReply last;
    last.reason = 4001;
    // Any completion code other than 0 counts as a failed reply, so 1 of 2 failed and the result
    // is a warning. This also shows that the second reply was read.
    last.compcode = 1;
    ScriptedResponder responder(qm_.name(), {first, last});
    EXPECT_EQ(executeShort(), warned(ZAI_RC_COMMAND_FAILED));
    std::vector<int32_t> replies = replyBags(response_);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(integer(replies[1], ZAI_SEL_MSG_SEQ_NUMBER), 2);
    EXPECT_EQ(integer(response_, ZAI_SEL_REASON), 4001) << "the codes of the last reply";
    expectCleanedUp();
  }
}

struct FailingCase {
  const char* what;
  std::vector<int32_t> compcodes;  // of the three replies
  Codes expected;
};

TEST_F(ExecuteTest, FailedRepliesGive3008) {
  const FailingCase cases[] = {
      {"second of three", {0, 2, 0}, warned(ZAI_RC_COMMAND_FAILED)},
      {"all three", {2, 2, 2}, failed(ZAI_RC_COMMAND_FAILED)},
      {"only a warning", {0, 1, 0}, warned(ZAI_RC_COMMAND_FAILED)},
  };
  for (const FailingCase& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<ScriptedReply> script;
    for (size_t i = 0; i < k.compcodes.size(); i++) {
      ScriptedReply r;
      r.compcode = k.compcodes[i];
      // A failing reply gets a reason from its position, 4001 for the second of three, so a reason
      // taken from the wrong reply would be noticed.
      r.reason = k.compcodes[i] == 0 ? 0 : 4000 + static_cast<int32_t>(i);
      // Marks the last reply alone with control 1; an earlier one would end the exchange with
      // replies still unread.
      r.control = i + 1 == k.compcodes.size() ? 1 : 0;
      script.push_back(r);
    }
    ScriptedResponder responder(qm_.name(), script);
    EXPECT_EQ(executeShort(), k.expected);
    std::vector<int32_t> replies = replyBags(response_);
    ASSERT_EQ(replies.size(), 3u);
    for (int32_t i = 0; i < 3; i++) {
      EXPECT_EQ(integer(replies[static_cast<size_t>(i)], ZAI_SEL_MSG_SEQ_NUMBER), i + 1);
    }
    // The bag's codes come from the last reply and can differ from the call's: with 0, 2, 0 the
    // call warns while the bag holds 0.
    EXPECT_EQ(integer(response_, ZAI_SEL_COMP_CODE), k.compcodes[2]);
    EXPECT_EQ(integer(response_, ZAI_SEL_REASON), script[2].reason);
    expectCleanedUp();
  }
}

TEST_F(ExecuteTest, ALongReplyIsReadWithALargerBufferThatLaterRepliesUse) {
  ScriptedReply longReply;
  longReply.control = 0;
  // More than the first buffer of 4096 bytes: the get fails with ZAI_RC_TRUNCATED, the buffer
  // grows to the reported length and the get is repeated.
  longReply.textLength = 10000;
  ScriptedReply shortReply;
  shortReply.control = 0;
  // Read into the buffer already grown for the long reply, so its size must come from the get's
  // length and not from the buffer's.
  shortReply.textLength = 10;
  ScriptedReply longer;
  longer.textLength = 20000;
  ScriptedResponder responder(qm_.name(), {longReply, shortReply, longer});
  EXPECT_EQ(executeShort(), kOk);
  std::vector<int32_t> replies = replyBags(response_);
  ASSERT_EQ(replies.size(), 3u);
  const int32_t lengths[] = {10000, 10, 20000};
  for (size_t i = 0; i < 3; i++) {
    Codes c;
    int32_t length = 0, ccsid = 0;
    // Asks for the length alone, with no buffer. The codes are not compared, as the length is what
    // matters here.
    zaiVXInquireString(replies[i], 3001, 0, 0, nullptr, &length, &ccsid, &c.cc, &c.rc);
    EXPECT_EQ(length, lengths[i]);
  }
}

// Replies the messaging layer reports as longer than the buffer: the buffer grows to a reported
// length above it; a reported length that is not above it makes the buffer three times that
// length, once; the next such report ends the exchange with the get's codes.
TEST_F(ExecuteTest, TheReplyBufferGrowsAndTheLoopAlwaysEnds) {
  // No responder is needed: the command stays on the caller's own queue, and the gets take their
  // result from the script.
  LocalQueue commands(qm_, "APP.COMMANDS");
  LocalQueue replies(qm_, "APP.REPLIES");
  // With 4096 reported twice, the first is not above the buffer of 4096, so it grows to 12288; the
  // second finds the tripling used and ends the loop after 2 gets. With 5000 the buffer grows to
  // 5000, then to 15000, and the third report ends it.
  struct Case {
    int32_t gets;      // scripted 2080s
    int32_t reported;  // the length each reports
    int32_t expected;  // gets made
  } cases[] = {{2, 4096, 2}, {3, 5000, 3}, {2, 800000000, 2}};
  // In the last case the first report grows the buffer to 800000000; at the second, three times
  // that is 2400000000, above INT32_MAX, so grownLength returns 0.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.reported);
    vxicTestScript(VXIC_TEST_GET, 0, k.gets, VX_CC_FAILED, VX_RC_TRUNCATED, k.reported);
    std::vector<XcsTraceRecord> records;
    Codes c;
    {
      TraceCapture trace;
      c = execute(bagWithWait(options_, kShortWait), commands.output(), replies.input());
      records = trace.take();
    }
    vxicTestClearScripts();
    EXPECT_EQ(c, failed(ZAI_RC_TRUNCATED));
    int gets = 0;
    for (const XcsTraceRecord& r : records) {
      // Each turn of the exchange loop enters zaiReceivePCFMsg, function 143, once, so its entry
      // records count the gets.
      if (r.kind == XcsTraceRecord::Kind::kEntry && r.function == 143) gets++;
    }
    EXPECT_EQ(gets, k.expected);
  }
}

TEST_F(ExecuteTest, AReplyThatDoesNotParseEndsTheExchangeAndIsNotKept) {
  ScriptedReply good;
  good.control = 0;
  ScriptedReply bad;
  bad.malformed = true;
  ScriptedResponder responder(qm_.name(), {good, bad});
  int32_t before = liveHandles();
  EXPECT_EQ(executeShort(), failed(ZAI_RC_PCF_HEADER));
  // The bad reply's bag is discarded before it enters the handle table; the good one was nested in
  // an earlier turn and stays, although the call fails.
  EXPECT_EQ(count(response_, ZAI_SEL_REPLY_BAG), 1);
  EXPECT_EQ(liveHandles(), before + 1) << "only the nested good reply holds a handle";
  expectCleanedUp();
}

TEST_F(ExecuteTest, CallersReplyQueueIsNamedInTheCommandAndStaysOpen) {
  ScriptedResponder responder(qm_.name(), {ScriptedReply{}});
  LocalQueue replies(qm_, "APP.REPLIES");
  // The command queue is still the library's own here, so the responder gets the command and
  // answers to the queue named in it.
  EXPECT_EQ(execute(bagWithWait(options_, kShortWait), 0, replies.input()), kOk);
  EXPECT_EQ(responder.lastReplyQueue(), "APP.REPLIES");
  EXPECT_EQ(count(response_, ZAI_SEL_REPLY_BAG), 1);
  EXPECT_EQ(qm_.countQueues("VXAI.REPLY.*"), 0) << "no temporary queue was made";
  zai::Codes codes;
  char name[kQueueNameBytes];
  zaiInquireReplyQueueName(qm_.hconn(), replies.input(), name, codes);
  EXPECT_TRUE(codes.ok()) << "the caller's queue is still open, reason " << codes.rc;
  EXPECT_EQ(queueName(name), "APP.REPLIES");

  // A reply queue whose name cannot be inquired ends the call before anything is sent.
  int before = responder.commands();
  // A handle opened for output cannot be inquired. By then the command queue is already open and
  // the message built, so the clean-up check below has something to prove.
  EXPECT_EQ(execute(ZAI_NO_BAG, 0, replies.output()), failed(VX_RC_NOT_OPEN_FOR_INQUIRE));
  EXPECT_EQ(responder.commands(), before);
  expectCleanedUp();
}

TEST_F(ExecuteTest, CallersCommandQueueIsUsedWithoutAReaderCheck) {
  // The caller's own queue: the command goes there, and nobody answers.
  zai::Codes codes;
  int32_t requestq = 0;
  char name[kQueueNameBytes];
  // A temporary queue stands in for the caller's command queue, since its name is handed back and
  // closing it deletes it with the command left on it.
  zaiOpenTempReplyQueue(qm_.hconn(), &requestq, name, codes);
  ASSERT_TRUE(codes.ok());
  VXOD od = VXOD_DEFAULT;
  std::memcpy(od.ObjectName, name, sizeof od.ObjectName);
  int32_t out = 0, cc = 0, rc = 0;
  VXOPEN(qm_.hconn(), &od, VX_OO_OUTPUT, &out, &cc, &rc);
  ASSERT_EQ(cc, 0);
  // No responder runs in this test, so a library-opened command queue would give
  // ZAI_RC_NO_COMMAND_SERVER; the missing reply shows that the caller's queue skipped that check.
  EXPECT_EQ(execute(bagWithWait(options_, 20), out), failed(ZAI_RC_NO_MESSAGE));
  // Counts puts rather than depth, because the command expires: 20 / 100 is 0, raised to 1 tenth
  // of a second.
  EXPECT_EQ(qm_.attributes(queueName(name)).EnqueueCount, 1) << "the command went there";
  VXCLOSE(qm_.hconn(), &out, VX_CO_NONE, &cc, &rc);
  EXPECT_EQ(cc, 0) << "the caller's queue stayed open";
  zaiCloseTempReplyQueue(qm_.hconn(), &requestq, codes);
}

TEST_F(ExecuteTest, ASecondExecuteFreesTheFirstOnesReplyBags) {
  ScriptedReply more;
  more.control = 0;
  ScriptedResponder responder(qm_.name(), {more, ScriptedReply{}});
  int32_t before = liveHandles();
  EXPECT_EQ(executeShort(), kOk);
  std::vector<int32_t> first = replyBags(response_);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(liveHandles(), before + 2);
  // The exchange clears the response bag before it sends, and that has to delete the nested reply
  // bags and give back their handles.
  EXPECT_EQ(executeShort(), kOk);
  EXPECT_EQ(replyBags(response_).size(), 2u);
  EXPECT_EQ(liveHandles(), before + 2) << "the first execute's reply bags are gone";
  std::vector<int32_t> second = replyBags(response_);
  EXPECT_EQ(second, first) << "their handles are handed out again, lowest first";
}

TEST_F(ExecuteTest, ReplyBagsAreReadOnlyToTheCaller) {
  ScriptedResponder responder(qm_.name(), {ScriptedReply{}});
  ASSERT_EQ(executeShort(), kOk);
  // Uses at so that a missing reply throws instead of reading past the end of the vector.
  int32_t reply = replyBags(response_).at(0);
  Codes c;
  zaiVXAddInteger(reply, 1000, 1, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_SYSTEM_BAG_READ_ONLY));
  zaiVXDeleteBag(&reply, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_SYSTEM_BAG_DELETE));
}

// Every allocation, and every lock request, of the call failing in turn: a failure, no temporary
// queue left behind and no handle lost. A reply bag that cannot be entered into the handle table
// is freed, not nested.
TEST_F(ExecuteTest, FaultsAtEveryStepLeaveNoQueueAndNoHandleBehind) {
  ScriptedReply more;
  more.control = 0;
  ScriptedResponder responder(qm_.name(), {more, ScriptedReply{}});
  const int32_t live = liveHandles();
  const int32_t options = bagWithWait(options_, kShortWait);
  for (XcsFault fault : {XcsFault::kMemory, XcsFault::kLockRequest}) {
    int failures = 0;
    // Each turn lets the fault strike one request later, until an execute finishes before it is
    // reached; 200 bounds the search.
    for (int n = 1; n < 200; n++) {
      // A new bag for each turn, made before the fault is armed, so that what an earlier turn left
      // cannot blur the counts.
      ScopedBag response(ZAI_OPT_ADMIN_BAG);
      Codes c;
      {
        // Limits the fault to the execute itself; the counts and checks after this block make
        // requests of their own.
        FaultGuard guard;
        xcsTestFailAfter(fault, n);
        zaiVXExecute(qm_.hconn(), kInquireQueues, options, request_, response, 0, 0, &c.cc, &c.rc);
      }
      if (c == kOk) {
        EXPECT_EQ(count(response, ZAI_SEL_REPLY_BAG), 2);
        break;
      }
      failures++;
      SCOPED_TRACE(n);
      EXPECT_EQ(c.cc, ZAI_CC_FAILED);
      // A fault at the second reply leaves the first one nested, so 1 is allowed besides 0.
      EXPECT_LE(count(response, ZAI_SEL_REPLY_BAG), 1);
      // The 1 is this turn's response bag; beyond it, each nested reply may hold one handle.
      EXPECT_EQ(liveHandles(), live + 1 + count(response, ZAI_SEL_REPLY_BAG));
      expectCleanedUp();
    }
    // Shows that the fault did reach the call at least once; otherwise the loop would have checked
    // nothing.
    EXPECT_GT(failures, 0);
  }
  EXPECT_EQ(liveHandles(), live);
}

}  // namespace
}  // namespace zai::test
