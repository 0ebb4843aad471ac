// The command server as its users meet it: commands through zaiVXExecute, raw messages put on
// its queue, start and stop. Public headers only.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "vxic.h"
#include "zai.h"
#include "zai_server.h"
#include "server_test_fixture.h"

namespace {

using namespace zai_server_test;

// Each worker opens the command queue for shared input in prepare(), before zaiServerStart
// returns, so the input count equals the number of workers at once and the test needs no wait.
// After the stop it is 0, because stopWorkers closes each handle and joins each thread before it
// returns.
TEST_F(CommandServerTest, ReadsTheCommandQueueWhileItRuns) {
  EXPECT_EQ(inputCount(VX_COMMAND_QUEUE_NAME), ZAIS_SERVER_WORKERS);
  Codes c;
  zaiServerStop(&server_, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  EXPECT_EQ(server_, nullptr);
  EXPECT_EQ(inputCount(VX_COMMAND_QUEUE_NAME), 0);
  // The first stop set server_ to null, so this one fails on the null check and does not touch the
  // deleted server.
  zaiServerStop(&server_, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAIS_RC_SERVER_HANDLE));
  // Without a server, execute finds nobody reading.
  Bag request;
  request.add(ZAIS_SEL_QUEUE_NAME, "*");
  EXPECT_EQ(execute(ZAIS_CMD_INQUIRE_QUEUE_NAMES, request), failed(ZAI_RC_NO_COMMAND_SERVER));
  // A new server on the same queue answers again.
  zaiServerStart(hconn_, &server_, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  EXPECT_EQ(execute(ZAIS_CMD_INQUIRE_QUEUE_NAMES, request), kOk);
}

TEST(CommandServerStartTest, RefusesABadConnectionAndANullHandle) {
  // A non-null start value, so that the check for null below proves the start wrote to the
  // pointer. It is never dereferenced: the start sets it to null before it looks at the
  // connection.
  zaiSERVER* server = reinterpret_cast<zaiSERVER*>(1);
  Codes c;
  // The start fails in vxicInquireQMgr, before a server or a worker is made, and hands on that
  // call's codes unchanged.
  zaiServerStart(987654, &server, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(VX_RC_CONNECTION));
  EXPECT_EQ(server, nullptr);
  // The null handle is tested before the connection, so the reason is ZAIS_RC_SERVER_HANDLE even
  // though the connection is bad as well.
  zaiServerStart(987654, nullptr, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAIS_RC_SERVER_HANDLE));
  zaiServerStop(nullptr, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAIS_RC_SERVER_HANDLE));
}

TEST_F(CommandServerTest, CreateThenInquireAllAttributes) {
  Bag request;
  request.add(ZAIS_SEL_QUEUE_NAME, "APP.IN")
      .add(ZAIS_SEL_QUEUE_TYPE, ZAIS_QT_LOCAL)
      .add(ZAIS_SEL_MAX_DEPTH, 7)
      .add(ZAIS_SEL_MAX_MSG_LENGTH, 1000)
      .add(ZAIS_SEL_QUEUE_DESC, "Orders in")
      .add(ZAIS_SEL_INHIBIT_PUT, 1);
  ASSERT_EQ(execute(ZAIS_CMD_CREATE_QUEUE, request), kOk);
  std::vector<int32_t> r = replies();
  ASSERT_EQ(r.size(), 1u);
  // Type 2 marks a reply; a command has type 1, and answer() takes nothing else as a command.
  EXPECT_EQ(integer(r[0], ZAI_SEL_TYPE), 2);
  EXPECT_EQ(integer(r[0], ZAI_SEL_COMMAND), ZAIS_CMD_CREATE_QUEUE);
  // A create that succeeds has nothing to tell beyond the system items, so its reply holds no user
  // item.
  EXPECT_EQ(count(r[0], ZAI_SEL_ALL_USER), 0);

  Bag inquiry;
  inquiry.add(ZAIS_SEL_QUEUE_NAME, "APP.IN");
  ASSERT_EQ(execute(ZAIS_CMD_INQUIRE_QUEUE, inquiry), kOk);
  r = replies();
  ASSERT_EQ(r.size(), 1u);
  // With no inquiry items in the request, all 17 attributes come back. The list is compared whole
  // and in order, so an attribute added to the server's reply has to be added here at the same
  // place.
  EXPECT_EQ(selectors(r[0]),
            (std::vector<int32_t>{
                ZAIS_SEL_QUEUE_NAME, ZAIS_SEL_QUEUE_TYPE, ZAIS_SEL_CURRENT_DEPTH,
                ZAIS_SEL_MAX_DEPTH, ZAIS_SEL_MAX_MSG_LENGTH, ZAIS_SEL_OPEN_INPUT_COUNT,
                ZAIS_SEL_OPEN_OUTPUT_COUNT, ZAIS_SEL_DEFINITION_TYPE, ZAIS_SEL_INHIBIT_GET,
                ZAIS_SEL_INHIBIT_PUT, ZAIS_SEL_ENQUEUE_COUNT, ZAIS_SEL_DEQUEUE_COUNT,
                ZAIS_SEL_QUEUE_DESC, ZAIS_SEL_CREATION_DATE, ZAIS_SEL_CREATION_TIME,
                ZAIS_SEL_ALTERATION_DATE, ZAIS_SEL_ALTERATION_TIME}));
  EXPECT_EQ(text(r[0], ZAIS_SEL_QUEUE_NAME), "APP.IN");
  EXPECT_EQ(integer(r[0], ZAIS_SEL_QUEUE_TYPE), ZAIS_QT_LOCAL);
  EXPECT_EQ(integer(r[0], ZAIS_SEL_MAX_DEPTH), 7);
  EXPECT_EQ(integer(r[0], ZAIS_SEL_MAX_MSG_LENGTH), 1000);
  EXPECT_EQ(integer(r[0], ZAIS_SEL_INHIBIT_PUT), 1);
  EXPECT_EQ(integer(r[0], ZAIS_SEL_DEFINITION_TYPE), ZAIS_DT_PERMANENT);
  EXPECT_EQ(text(r[0], ZAIS_SEL_QUEUE_DESC), "Orders in");
  // The day depends on when the test runs, so only the length of the date is checked.
  EXPECT_EQ(text(r[0], ZAIS_SEL_CREATION_DATE).size(), 10u);
}

TEST_F(CommandServerTest, InquiryOfSomeAttributesCountsMessagesAndOpens) {
  create("APP.IN");
  putMessages("APP.IN", 3);
  // The handle stays open across the execute, since it is the one opener that the input count of 1
  // stands for. It is closed at the end of the test.
  int32_t reader = openQueue("APP.IN", VX_OO_INPUT_SHARED);
  Bag inquiry;
  // The open count is asked for before the depth, the reverse of the order expected below, so that
  // order cannot have come from the request.
  inquiry.add(ZAIS_SEL_QUEUE_NAME, "APP.IN")
      .inquire(ZAIS_SEL_OPEN_INPUT_COUNT)
      .inquire(ZAIS_SEL_CURRENT_DEPTH);
  ASSERT_EQ(execute(ZAIS_CMD_INQUIRE_QUEUE, inquiry), kOk);
  std::vector<int32_t> r = replies();
  ASSERT_EQ(r.size(), 1u);
  // Name and type always; the others in the server's order, whatever the order asked.
  EXPECT_EQ(selectors(r[0]),
            (std::vector<int32_t>{ZAIS_SEL_QUEUE_NAME, ZAIS_SEL_QUEUE_TYPE, ZAIS_SEL_CURRENT_DEPTH,
                                  ZAIS_SEL_OPEN_INPUT_COUNT}));
  EXPECT_EQ(integer(r[0], ZAIS_SEL_CURRENT_DEPTH), 3);
  EXPECT_EQ(integer(r[0], ZAIS_SEL_OPEN_INPUT_COUNT), 1);
  Codes c;
  VXCLOSE(hconn_, &reader, VX_CO_NONE, &c.cc, &c.rc);
}

// Replies of one form come one after the other from each worker: each carries its own values,
// whatever came before it (another form, a failure, several replies to one command).
TEST_F(CommandServerTest, RepeatedInquiriesEachCarryTheirOwnValues) {
  create("APP.A");
  create("APP.B");
  Bag depthAndDesc;
  depthAndDesc.add(ZAIS_SEL_QUEUE_NAME, "APP.A")
      .inquire(ZAIS_SEL_QUEUE_DESC)
      .inquire(ZAIS_SEL_CURRENT_DEPTH);
  Bag other;
  other.add(ZAIS_SEL_QUEUE_NAME, "APP.B").inquire(ZAIS_SEL_MAX_DEPTH);
  Bag pattern;
  pattern.add(ZAIS_SEL_QUEUE_NAME, "APP.*").inquire(ZAIS_SEL_CURRENT_DEPTH);
  Bag unknown;
  unknown.add(ZAIS_SEL_QUEUE_NAME, "NOPE").inquire(ZAIS_SEL_CURRENT_DEPTH);
  // The messages put on APP.A so far. Nothing takes them off and the count is not reset between
  // rounds, so each inquiry expects a depth one higher than the last, and a value left over from
  // an earlier reply shows up as a mismatch.
  int32_t depth = 0;
  for (int32_t round = 1; round <= 3; round++) {
    Bag change;
    // The description grows with the round, from "d" to "ddd", so text kept from an earlier round
    // would differ in length as well as in value.
    change.add(ZAIS_SEL_QUEUE_NAME, "APP.A")
        .add(ZAIS_SEL_QUEUE_TYPE, ZAIS_QT_LOCAL)
        .add(ZAIS_SEL_QUEUE_DESC, std::string(round, 'd'));
    ASSERT_EQ(execute(ZAIS_CMD_CHANGE_QUEUE, change), kOk);
    // Twice as many inquiries as workers: however the workers share them out, at least one worker
    // has to answer two or more in a round, and so fills its reply bag again for the same form.
    for (int k = 0; k < 2 * ZAIS_SERVER_WORKERS; k++) {
      putMessages("APP.A", 1);
      depth++;
      ASSERT_EQ(execute(ZAIS_CMD_INQUIRE_QUEUE, depthAndDesc), kOk);
      std::vector<int32_t> r = replies();
      ASSERT_EQ(r.size(), 1u);
      EXPECT_EQ(selectors(r[0]),
                (std::vector<int32_t>{ZAIS_SEL_QUEUE_NAME, ZAIS_SEL_QUEUE_TYPE,
                                      ZAIS_SEL_CURRENT_DEPTH, ZAIS_SEL_QUEUE_DESC}));
      EXPECT_EQ(integer(r[0], ZAIS_SEL_CURRENT_DEPTH), depth);
      EXPECT_EQ(text(r[0], ZAIS_SEL_QUEUE_DESC), std::string(round, 'd'));
    }
    std::vector<int32_t> r;
    // Each round ends with a different kind of answer: round 1 takes the last branch (a pattern
    // with two replies), round 2 the middle one (one reply of another form), and round 3 this one
    // (a failure).
    if (round % 3 == 0) {
      expectFailure(ZAIS_CMD_INQUIRE_QUEUE, unknown, ZAIS_RC_UNKNOWN_QUEUE, ZAIS_SEL_QUEUE_NAME);
    } else if (round % 2 == 0) {
      ASSERT_EQ(execute(ZAIS_CMD_INQUIRE_QUEUE, other), kOk);
      r = replies();
      ASSERT_EQ(r.size(), 1u);
      EXPECT_EQ(text(r[0], ZAIS_SEL_QUEUE_NAME), "APP.B");
      // Name, type and the one attribute asked for make three. An item left from the replies about
      // APP.A would raise the count.
      EXPECT_EQ(count(r[0], ZAI_SEL_ALL_USER), 3);
    } else {
      ASSERT_EQ(execute(ZAIS_CMD_INQUIRE_QUEUE, pattern), kOk);
      r = replies();
      ASSERT_EQ(r.size(), 2u);
      EXPECT_EQ(integer(r[0], ZAIS_SEL_CURRENT_DEPTH), depth);
      EXPECT_EQ(text(r[1], ZAIS_SEL_QUEUE_NAME), "APP.B");
      // Nothing was put on APP.B, so a depth carried over from the reply for APP.A just before it
      // would be seen here.
      EXPECT_EQ(integer(r[1], ZAIS_SEL_CURRENT_DEPTH), 0);
    }
  }
}

TEST_F(CommandServerTest, APatternGivesOneReplyPerQueueInNameOrder) {
  // Made in the order B, A, so that the name order checked below cannot be the order of creation.
  // OTHER must not match the pattern.
  create("APP.B");
  create("APP.A");
  create("OTHER");
  Bag inquiry;
  inquiry.add(ZAIS_SEL_QUEUE_NAME, "APP.*").inquire(ZAIS_SEL_MAX_DEPTH);
  ASSERT_EQ(execute(ZAIS_CMD_INQUIRE_QUEUE, inquiry), kOk);
  std::vector<int32_t> r = replies();
  ASSERT_EQ(r.size(), 2u);
  for (int32_t i = 0; i < 2; i++) {
    // Replies are numbered from 1 and only the last has control 1: here the pairs of number and
    // control are 1, 0 and 2, 1.
    EXPECT_EQ(integer(r[i], ZAI_SEL_MSG_SEQ_NUMBER), i + 1);
    EXPECT_EQ(integer(r[i], ZAI_SEL_CONTROL), i == 1 ? 1 : 0);
    EXPECT_EQ(integer(r[i], ZAI_SEL_COMP_CODE), 0);
  }
  EXPECT_EQ(text(r[0], ZAIS_SEL_QUEUE_NAME), "APP.A");
  EXPECT_EQ(text(r[1], ZAIS_SEL_QUEUE_NAME), "APP.B");

  // With a type: the model queue alone among SYSTEM.*.
  Bag models;
  models.add(ZAIS_SEL_QUEUE_NAME, "SYSTEM.*").add(ZAIS_SEL_QUEUE_TYPE, ZAIS_QT_MODEL);
  ASSERT_EQ(execute(ZAIS_CMD_INQUIRE_QUEUE, models), kOk);
  r = replies();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(text(r[0], ZAIS_SEL_QUEUE_NAME), VX_MODEL_QUEUE_NAME);

  Bag none;
  none.add(ZAIS_SEL_QUEUE_NAME, "NOPE.*");
  // For this command a pattern without a match is a failure. ZAIS_CMD_INQUIRE_QUEUE_NAMES treats
  // the same case as success with an empty list.
  expectFailure(ZAIS_CMD_INQUIRE_QUEUE, none, ZAIS_RC_UNKNOWN_QUEUE, ZAIS_SEL_QUEUE_NAME);
}

// A reply queue that holds fewer messages than the command has replies: the server waits for
// room instead of dropping the replies that do not fit.
TEST_F(CommandServerTest, MoreRepliesThanTheReplyQueueHolds) {
  // Far more queues, and so replies, than the two messages the reply queue below has room for.
  constexpr int32_t kQueues = 40;
  for (int32_t i = 0; i < kQueues; i++) {
    VXQA qa = VXQA_DEFAULT;
    // Counting from 100 gives each number three digits, so that name order is also number order:
    // MANY.100 to MANY.139. Counted from 0, MANY.10 would sort before MANY.2 and the checks by
    // index below would fail.
    std::string name = "MANY." + std::to_string(100 + i);
    // Copies the characters without a terminating null; the rest of the field keeps what
    // VXQA_DEFAULT put there.
    std::memcpy(qa.QueueName, name.data(), name.size());
    Codes c;
    vxicDefineQueue(hconn_, &qa, 0, &c.cc, &c.rc);
    ASSERT_EQ(c, kOk);
  }
  // With room for 2 of the 40 replies, the server can finish only if replies are taken off while
  // it is still sending.
  create("SMALL.REPLY", 2);
  int32_t replyq = openQueue("SMALL.REPLY", VX_OO_INPUT_SHARED | VX_OO_INQUIRE);
  Bag inquiry;
  inquiry.add(ZAIS_SEL_QUEUE_NAME, "MANY.*").inquire(ZAIS_SEL_CURRENT_DEPTH);
  Codes c;
  // Called directly, so that replyq can be named as the queue for the replies.
  zaiVXExecute(hconn_, ZAIS_CMD_INQUIRE_QUEUE, ZAI_NO_BAG, inquiry, response_, 0, replyq, &c.cc,
               &c.rc);
  ASSERT_EQ(c, kOk);
  std::vector<int32_t> r = replies();
  ASSERT_EQ(r.size(), static_cast<size_t>(kQueues));
  // A dropped, doubled or reordered reply would shift the number or the name at some index. Only i
  // = 39, with sequence number 40, may have control 1.
  for (int32_t i = 0; i < kQueues; i++) {
    EXPECT_EQ(integer(r[i], ZAI_SEL_MSG_SEQ_NUMBER), i + 1);
    EXPECT_EQ(integer(r[i], ZAI_SEL_CONTROL), i + 1 == kQueues ? 1 : 0);
    EXPECT_EQ(text(r[i], ZAIS_SEL_QUEUE_NAME), "MANY." + std::to_string(100 + i));
  }
  VXCLOSE(hconn_, &replyq, VX_CO_NONE, &c.cc, &c.rc);
}

TEST_F(CommandServerTest, QueueNamesComeAsOneList) {
  // The longer name is made first but is expected second in the list, which is in name order.
  create("APP.LONGER.NAME");
  create("APP.A");
  Bag names;
  names.add(ZAIS_SEL_QUEUE_NAME, "APP.*");
  ASSERT_EQ(execute(ZAIS_CMD_INQUIRE_QUEUE_NAMES, names), kOk);
  std::vector<int32_t> r = replies();
  ASSERT_EQ(r.size(), 1u);
  // An assertion, because elements 0 and 1 are read next. The longer name has 15 characters and
  // sets the length for both, so "APP.A", with 5, is followed by ten blanks.
  ASSERT_EQ(count(r[0], ZAIS_SEL_QUEUE_NAMES), 2);
  // List elements share one length: the shorter name is padded with blanks.
  EXPECT_EQ(text(r[0], ZAIS_SEL_QUEUE_NAMES, 0), "APP.A          ");
  EXPECT_EQ(text(r[0], ZAIS_SEL_QUEUE_NAMES, 1), "APP.LONGER.NAME");

  Bag none;
  none.add(ZAIS_SEL_QUEUE_NAME, "NOPE*");
  ASSERT_EQ(execute(ZAIS_CMD_INQUIRE_QUEUE_NAMES, none), kOk);
  r = replies();
  ASSERT_EQ(r.size(), 1u);
  // No match gives a reply without a single name, and the command still succeeds.
  EXPECT_EQ(count(r[0], ZAIS_SEL_QUEUE_NAMES), 0);
}

TEST_F(CommandServerTest, AListLongerThanAnExecutesFirstBuffer) {
  std::vector<std::string> names;
  for (int i = 0; i < 200; i++) {
    // Numbers from 1000 to 1199 keep all names at 38 characters, so no element is padded and each
    // can be compared as it is. They also make the order of creation the name order, so names[i]
    // belongs at index i of the list.
    names.push_back("APP.QUEUE.WITH.A.RATHER.LONG.NAME." + std::to_string(1000 + i));
    create(names.back());
  }
  Bag request;
  request.add(ZAIS_SEL_QUEUE_NAME, "APP.*");
  ASSERT_EQ(execute(ZAIS_CMD_INQUIRE_QUEUE_NAMES, request), kOk);
  std::vector<int32_t> r = replies();
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(count(r[0], ZAIS_SEL_QUEUE_NAMES), 200);  // 200 names of 38 bytes: 7,600 bytes
  EXPECT_EQ(text(r[0], ZAIS_SEL_QUEUE_NAMES, 0), names[0]);
  // The last element shows that the end of the list arrived as well as its start.
  EXPECT_EQ(text(r[0], ZAIS_SEL_QUEUE_NAMES, 199), names[199]);
}

TEST_F(CommandServerTest, QueueManagerInquiry) {
  create("APP.A");
  Bag all;
  ASSERT_EQ(execute(ZAIS_CMD_INQUIRE_QMGR, all), kOk);
  std::vector<int32_t> r = replies();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(text(r[0], ZAIS_SEL_QMGR_NAME), qmgr_);
  // Command queue, model queue, APP.A and the execute's own reply queue.
  EXPECT_EQ(integer(r[0], ZAIS_SEL_QUEUE_COUNT), 4);
  EXPECT_EQ(integer(r[0], ZAIS_SEL_COMMAND_COUNT), 2);
  EXPECT_EQ(text(r[0], ZAIS_SEL_COMMAND_QUEUE_NAME), VX_COMMAND_QUEUE_NAME);
  EXPECT_EQ(integer(r[0], ZAIS_SEL_MAX_MSG_LENGTH), VX_MAX_MSG_LENGTH_LIMIT);

  Bag some;
  some.inquire(ZAIS_SEL_CONNECTION_COUNT);
  ASSERT_EQ(execute(ZAIS_CMD_INQUIRE_QMGR, some), kOk);
  r = replies();
  // The name of the queue manager comes first even when it was not asked for, as name and type do
  // in a queue inquiry.
  EXPECT_EQ(selectors(r[0]), (std::vector<int32_t>{ZAIS_SEL_QMGR_NAME, ZAIS_SEL_CONNECTION_COUNT}));
  // The test's connection and one for each worker of the server.
  EXPECT_EQ(integer(r[0], ZAIS_SEL_CONNECTION_COUNT), 1 + ZAIS_SERVER_WORKERS);
}

TEST_F(CommandServerTest, ChangeClearAndDelete) {
  create("APP.A", 10);
  putMessages("APP.A", 2);
  Bag change;
  change.add(ZAIS_SEL_QUEUE_NAME, "APP.A")
      .add(ZAIS_SEL_QUEUE_TYPE, ZAIS_QT_LOCAL)
      .add(ZAIS_SEL_MAX_DEPTH, 20)
      .add(ZAIS_SEL_QUEUE_DESC, "changed");
  ASSERT_EQ(execute(ZAIS_CMD_CHANGE_QUEUE, change), kOk);
  Bag inquiry;
  inquiry.add(ZAIS_SEL_QUEUE_NAME, "APP.A");
  ASSERT_EQ(execute(ZAIS_CMD_INQUIRE_QUEUE, inquiry), kOk);
  EXPECT_EQ(integer(replies()[0], ZAIS_SEL_MAX_DEPTH), 20);
  EXPECT_EQ(text(replies()[0], ZAIS_SEL_QUEUE_DESC), "changed");
  // The change altered the attributes only; both messages are still on the queue, which is what
  // makes the delete below fail.
  EXPECT_EQ(integer(replies()[0], ZAIS_SEL_CURRENT_DEPTH), 2);

  Bag remove;
  remove.add(ZAIS_SEL_QUEUE_NAME, "APP.A");
  expectFailure(ZAIS_CMD_DELETE_QUEUE, remove, ZAIS_RC_QUEUE_NOT_EMPTY, ZAIS_SEL_QUEUE_NAME);
  // The reply's own reason is the server's code. Replier::fail adds the queue manager's reason as
  // a separate item when it is given one, and that item is checked here.
  EXPECT_EQ(integer(replies()[0], ZAIS_SEL_ERROR_REASON), VX_RC_QUEUE_NOT_EMPTY);

  Bag clear;
  clear.add(ZAIS_SEL_QUEUE_NAME, "APP.A");
  // The messages must go before the next step, so that the delete refused further down can be
  // refused only for the open handle.
  ASSERT_EQ(execute(ZAIS_CMD_CLEAR_QUEUE, clear), kOk);
  ASSERT_EQ(execute(ZAIS_CMD_INQUIRE_QUEUE, inquiry), kOk);
  EXPECT_EQ(integer(replies()[0], ZAIS_SEL_CURRENT_DEPTH), 0);

  // Refused while the queue is open, done once it is closed.
  int32_t reader = openQueue("APP.A", VX_OO_INPUT_SHARED);
  expectFailure(ZAIS_CMD_DELETE_QUEUE, remove, ZAIS_RC_QUEUE_IN_USE, ZAIS_SEL_QUEUE_NAME);
  Codes c;
  VXCLOSE(hconn_, &reader, VX_CO_NONE, &c.cc, &c.rc);
  ASSERT_EQ(execute(ZAIS_CMD_DELETE_QUEUE, remove), kOk);
  // The same inquiry succeeded before the delete, so its failure now shows that the queue is gone.
  expectFailure(ZAIS_CMD_INQUIRE_QUEUE, inquiry, ZAIS_RC_UNKNOWN_QUEUE, ZAIS_SEL_QUEUE_NAME);

  // Purge deletes a queue with its messages.
  create("APP.B");
  putMessages("APP.B", 1);
  Bag purge;
  // APP.B holds one message, which without the purge item would have the delete refused, as
  // happened to APP.A above.
  purge.add(ZAIS_SEL_QUEUE_NAME, "APP.B").add(ZAIS_SEL_PURGE, 1);
  EXPECT_EQ(execute(ZAIS_CMD_DELETE_QUEUE, purge), kOk);
}

// The bounds of maximum depth and maximum message length: 0 and the limit are taken and inquired
// back, one past the limit is refused naming the attribute.
TEST_F(CommandServerTest, AttributeBoundsAreInclusive) {
  const struct {
    int32_t selector;
    int32_t limit;
  } attributes[] = {{ZAIS_SEL_MAX_DEPTH, VX_MAX_DEPTH_LIMIT},
                    {ZAIS_SEL_MAX_MSG_LENGTH, VX_MAX_MSG_LENGTH_LIMIT}};
  int n = 0;
  for (const auto& a : attributes) {
    // The sum a.limit + 1 is computed in int, so a limit used here has to stay below the largest
    // int32_t value.
    for (int32_t value : {0, a.limit, a.limit + 1}) {
      SCOPED_TRACE("selector " + std::to_string(a.selector) + " value " + std::to_string(value));
      // The queues are not deleted between steps, so each value gets a name of its own. The
      // counter moves on for refused values too: two attributes with three values give APP.BOUND.0
      // to APP.BOUND.5.
      const std::string name = "APP.BOUND." + std::to_string(n++);
      Bag request;
      request.add(ZAIS_SEL_QUEUE_NAME, name)
          .add(ZAIS_SEL_QUEUE_TYPE, ZAIS_QT_LOCAL)
          .add(a.selector, value);
      if (value > a.limit) {
        expectFailure(ZAIS_CMD_CREATE_QUEUE, request, ZAIS_RC_PARAMETER_VALUE, a.selector);
        // A refused create leaves no queue to inquire about.
        continue;
      }
      ASSERT_EQ(execute(ZAIS_CMD_CREATE_QUEUE, request), kOk);
      Bag inquiry;
      inquiry.add(ZAIS_SEL_QUEUE_NAME, name).inquire(a.selector);
      ASSERT_EQ(execute(ZAIS_CMD_INQUIRE_QUEUE, inquiry), kOk);
      EXPECT_EQ(integer(replies()[0], a.selector), value);
    }
  }
}

// Requests that zaiVXExecute sends but the server refuses: each names its fault.
TEST_F(CommandServerTest, ParameterFaults) {
  // The queue that several cases need to exist, such as the create of a name already taken and the
  // change with a different type.
  create("APP.A");
  const std::string tooLong(49, 'Q');
  struct Case {
    const char* what;
    int32_t command;
    // Plain function pointers, which only lambdas without captures convert to. That is why the
    // long name is handed in as an argument; "long name" is the one case that uses it.
    void (*fill)(Bag&, const std::string&);
    int32_t reason;
    // The parameter that the failure must name. It is 0 where no parameter is at fault, as for the
    // unknown command; Replier::fail then adds no ZAIS_SEL_ERROR_SELECTOR item.
    int32_t selector;
  } cases[] = {
      {"unknown command", 99, [](Bag&, const std::string&) {}, ZAIS_RC_UNKNOWN_COMMAND, 0},
      {"exists", ZAIS_CMD_CREATE_QUEUE,
       [](Bag& b, const std::string&) { b.add(2016, "APP.A").add(20, ZAIS_QT_LOCAL); },
       ZAIS_RC_QUEUE_EXISTS, ZAIS_SEL_QUEUE_NAME},
      {"model", ZAIS_CMD_CREATE_QUEUE,
       [](Bag& b, const std::string&) { b.add(2016, "APP.M").add(20, ZAIS_QT_MODEL); },
       ZAIS_RC_QUEUE_TYPE, ZAIS_SEL_QUEUE_TYPE},
      {"bad type", ZAIS_CMD_CREATE_QUEUE,
       [](Bag& b, const std::string&) { b.add(2016, "APP.M").add(20, 7); }, ZAIS_RC_PARAMETER_VALUE,
       ZAIS_SEL_QUEUE_TYPE},
      {"depth", ZAIS_CMD_CREATE_QUEUE,
       [](Bag& b, const std::string&) { b.add(2016, "APP.M").add(20, 1).add(15, -1); },
       ZAIS_RC_PARAMETER_VALUE, ZAIS_SEL_MAX_DEPTH},
      {"inhibit", ZAIS_CMD_CHANGE_QUEUE,
       [](Bag& b, const std::string&) { b.add(2016, "APP.A").add(20, 1).add(9, 2); },
       ZAIS_RC_PARAMETER_VALUE, ZAIS_SEL_INHIBIT_GET},
      {"long name", ZAIS_CMD_CREATE_QUEUE,
       [](Bag& b, const std::string& n) { b.add(2016, n).add(20, 1); }, ZAIS_RC_PARAMETER_VALUE,
       ZAIS_SEL_QUEUE_NAME},
      {"empty name", ZAIS_CMD_CLEAR_QUEUE, [](Bag& b, const std::string&) { b.add(2016, ""); },
       ZAIS_RC_PARAMETER_VALUE, ZAIS_SEL_QUEUE_NAME},
      {"null inside a name", ZAIS_CMD_DELETE_QUEUE,
       [](Bag& b, const std::string&) { b.add(2016, std::string("APP.A\0X", 7)); },
       ZAIS_RC_PARAMETER_VALUE, ZAIS_SEL_QUEUE_NAME},
      {"pattern in create", ZAIS_CMD_CREATE_QUEUE,
       [](Bag& b, const std::string&) { b.add(2016, "APP.*").add(20, 1); }, ZAIS_RC_PARAMETER_VALUE,
       ZAIS_SEL_QUEUE_NAME},
      {"not taken", ZAIS_CMD_CLEAR_QUEUE,
       [](Bag& b, const std::string&) { b.add(2016, "APP.A").add(15, 3); },
       ZAIS_RC_PARAMETER_UNKNOWN, ZAIS_SEL_MAX_DEPTH},
      {"unknown attribute", ZAIS_CMD_INQUIRE_QUEUE,
       [](Bag& b, const std::string&) { b.add(2016, "APP.A").inquire(999); },
       ZAIS_RC_PARAMETER_VALUE, 999},
      {"queue attribute of the queue manager", ZAIS_CMD_INQUIRE_QMGR,
       [](Bag& b, const std::string&) { b.inquire(ZAIS_SEL_CURRENT_DEPTH); },
       ZAIS_RC_PARAMETER_VALUE, ZAIS_SEL_CURRENT_DEPTH},
      {"type differs", ZAIS_CMD_CHANGE_QUEUE,
       [](Bag& b, const std::string&) { b.add(2016, "APP.A").add(20, ZAIS_QT_MODEL); },
       ZAIS_RC_QUEUE_TYPE, ZAIS_SEL_QUEUE_TYPE},
      {"clear unknown", ZAIS_CMD_CLEAR_QUEUE,
       [](Bag& b, const std::string&) { b.add(2016, "NONE"); }, ZAIS_RC_UNKNOWN_QUEUE,
       ZAIS_SEL_QUEUE_NAME},
      {"clear the model", ZAIS_CMD_CLEAR_QUEUE,
       [](Bag& b, const std::string&) { b.add(2016, VX_MODEL_QUEUE_NAME); }, ZAIS_RC_QUEUE_TYPE,
       ZAIS_SEL_QUEUE_NAME},
      {"delete the command queue", ZAIS_CMD_DELETE_QUEUE,
       [](Bag& b, const std::string&) { b.add(2016, VX_COMMAND_QUEUE_NAME); }, ZAIS_RC_QUEUE_IN_USE,
       ZAIS_SEL_QUEUE_NAME},
  };
  // Each request has to be refused, so a case leaves no change behind for those after it, and
  // cases can be added in any order.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bag request;
    // In the case with a null inside the name, the string is built with its length of 7. Built
    // from the literal alone it would end at the null and be the plain name APP.A.
    c.fill(request, tooLong);
    expectFailure(c.command, request, c.reason, c.selector);
  }
}

TEST_F(RawCommandTest, RepliesCarryTheCommandsIdentifierAndTheReplyForm) {
  // This bag is put on the queue as it stands, without zaiVXExecute, so the test sets the type and
  // the command itself. The type has to be 1, or answer() refuses the message as not valid.
  Bag request(ZAI_OPT_NONE);
  Codes c;
  zaiVXSetInteger(request, ZAI_SEL_TYPE, ZAI_INDEX_ONLY, 1, &c.cc, &c.rc);
  zaiVXSetInteger(request, ZAI_SEL_COMMAND, ZAI_INDEX_ONLY, ZAIS_CMD_INQUIRE_QUEUE, &c.cc, &c.rc);
  request.add(ZAIS_SEL_QUEUE_NAME, "SYSTEM.*").add(ZAI_SEL_INQUIRY, ZAIS_SEL_CURRENT_DEPTH);
  // The descriptor that comes back holds the message identifier, by which the replies are matched
  // to this command.
  VXMD command = putBag(request);
  // SYSTEM.* matches two queues, the command queue and the model queue, hence two replies.
  for (int32_t seq = 1; seq <= 2; seq++) {
    VXMD md;
    ASSERT_EQ(getReply(command, &md), kOk);
    EXPECT_EQ(md.MsgType, VX_MT_REPLY);
    // The format is a field of eight characters with no terminating null, so the length has to be
    // given.
    EXPECT_EQ(std::string(md.Format, 8), "VXADMIN ");
    // Identifiers are bytes that may include nulls, so they are compared with memcmp and not as
    // strings.
    EXPECT_EQ(std::memcmp(md.CorrelId, command.MsgId, sizeof md.CorrelId), 0);
    EXPECT_EQ(integer(reply_, ZAI_SEL_TYPE), 2);
    EXPECT_EQ(integer(reply_, ZAI_SEL_COMMAND), ZAIS_CMD_INQUIRE_QUEUE);
    EXPECT_EQ(integer(reply_, ZAI_SEL_MSG_SEQ_NUMBER), seq);
    EXPECT_EQ(integer(reply_, ZAI_SEL_CONTROL), seq == 2 ? 1 : 0);
    // Inquiry items written singly (no list form) are taken as well.
    EXPECT_EQ(selectors(reply_), (std::vector<int32_t>{ZAIS_SEL_QUEUE_NAME, ZAIS_SEL_QUEUE_TYPE,
                                                       ZAIS_SEL_CURRENT_DEPTH}));
  }
  VXMD md;
  // Nothing may follow the reply that had control 1, so a further get must come back empty after
  // its short wait.
  EXPECT_EQ(getReply(command, &md, 50), failed(ZAI_RC_NO_MESSAGE));
}

TEST_F(RawCommandTest, RequiredParametersAreCheckedByTheServerToo) {
  struct Case {
    const char* what;
    int32_t command;
    // Puts one faulty set of parameters into a bag that already has its type and command.
    void (*fill)(Bag&);
    int32_t reason;
    int32_t selector;
  } cases[] = {
      {"no name", ZAIS_CMD_CREATE_QUEUE, [](Bag& b) { b.add(20, 1); }, ZAIS_RC_PARAMETER_MISSING,
       ZAIS_SEL_QUEUE_NAME},
      {"no type", ZAIS_CMD_CREATE_QUEUE, [](Bag& b) { b.add(2016, "A"); },
       ZAIS_RC_PARAMETER_MISSING, ZAIS_SEL_QUEUE_TYPE},
      {"name as integer", ZAIS_CMD_CLEAR_QUEUE, [](Bag& b) { b.add(2016, 5); },
       ZAIS_RC_PARAMETER_TYPE, ZAIS_SEL_QUEUE_NAME},
      {"type as string", ZAIS_CMD_CREATE_QUEUE, [](Bag& b) { b.add(2016, "A").add(20, "x"); },
       ZAIS_RC_PARAMETER_TYPE, ZAIS_SEL_QUEUE_TYPE},
      {"a parameter of no command", ZAIS_CMD_CLEAR_QUEUE,
       [](Bag& b) { b.add(2016, "A").add(5, 1); }, ZAIS_RC_PARAMETER_UNKNOWN, 5},
      {"two names", ZAIS_CMD_CLEAR_QUEUE, [](Bag& b) { b.add(2016, "A").add(2016, "B"); },
       ZAIS_RC_PARAMETER_REPEATED, ZAIS_SEL_QUEUE_NAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bag request(ZAI_OPT_NONE);
    Codes k;
    zaiVXSetInteger(request, ZAI_SEL_TYPE, ZAI_INDEX_ONLY, 1, &k.cc, &k.rc);
    zaiVXSetInteger(request, ZAI_SEL_COMMAND, ZAI_INDEX_ONLY, c.command, &k.cc, &k.rc);
    // The test makes no queue named A. The cases still expect a parameter fault and not an unknown
    // queue, so the server has to check the parameters before it looks for the queue.
    c.fill(request);
    VXMD command = putBag(request), md;
    // A refusal travels as an ordinary reply, so the get itself succeeds and the fault is found in
    // the items of the reply.
    ASSERT_EQ(getReply(command, &md), kOk);
    EXPECT_EQ(integer(reply_, ZAI_SEL_REASON), c.reason);
    // The selector at fault is given back even when the server does not know it: the case with
    // selector 5 expects 5.
    EXPECT_EQ(integer(reply_, ZAIS_SEL_ERROR_SELECTOR), c.selector);
  }
}

TEST_F(RawCommandTest, SurvivesMalformedMessagesAndAnswersThoseWithAReplyQueue) {
  // Not PCF at all.
  expectNotValid(putRaw("hello", 5, "TEXT    "));
  // PCF format, but too short for a header, or with a header of a wrong length.
  expectNotValid(putRaw("\1\0\0\0", 4));
  // Nine int32_t make 36 bytes, but the second field claims 40. The array named reply further down
  // has the right value, 36.
  int32_t header[9] = {1, 40, 1, ZAIS_CMD_INQUIRE_QMGR, 1, 1, 0, 0, 0};
  expectNotValid(putRaw(header, sizeof header));
  // A parameter that runs past the end.
  int32_t cut[12] = {1, 36, 1, ZAIS_CMD_INQUIRE_QMGR, 1, 1, 0, 0, 1, 3, 16, 20};
  // 48 bytes are sent: a header of 36 whose last field announces one parameter, then 12 bytes of
  // it. The parameter's second field claims a length of 16, so it ends 4 bytes beyond the message.
  expectNotValid(putRaw(cut, sizeof cut));
  // A reply, not a command.
  int32_t reply[9] = {2, 36, 1, ZAIS_CMD_INQUIRE_QMGR, 1, 1, 0, 0, 0};
  // Well formed but for its type of 2. It meets the type test in answer(), which gives the same
  // reason as for a message that could not be read.
  expectNotValid(putRaw(reply, sizeof reply));
  // Longer than the first buffer of a get.
  std::vector<char> big(100000, 'x');
  // The message has to leave the queue whole, although it is long and of no use, or the depth
  // check at the end would not find 0.
  expectNotValid(putRaw(big.data(), static_cast<int32_t>(big.size()), "TEXT    "));
  // No reply-to queue, the command queue or the model queue as reply-to queue: no reply, no
  // queue made, and nothing stops.
  putRaw("x", 1, "TEXT    ", false);
  // Copies the full size of the field, so padded() has to return at least that many characters.
  // From here on the messages no longer name the test's own reply queue, which is why the cases
  // that expect an answer come first.
  std::memcpy(replyName_, padded(VX_COMMAND_QUEUE_NAME).data(), sizeof replyName_);
  putRaw("x", 1, "TEXT    ");
  std::memcpy(replyName_, padded(VX_MODEL_QUEUE_NAME).data(), sizeof replyName_);
  putRaw("x", 1, "TEXT    ");
  // The server still answers, and nothing was left on its queue. Queues: the two of the queue
  // manager, this test's reply queue and the execute's.
  // Workers serve side by side: the messages without a reply may still be on their way, so ask
  // until they are counted (ten commands before the first inquiry, one more for each inquiry).
  int32_t count = 0, inquiries = 0;
  // A limit, so that a message that is never counted ends in the failed check after the loop and
  // not in an endless one.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (count != 9 + inquiries && std::chrono::steady_clock::now() < deadline) {
    // The first inquiry goes out at once; the pause comes only before a repeat.
    if (inquiries > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(execute(ZAIS_CMD_INQUIRE_QMGR, Bag()), kOk);
    count = integer(replies()[0], ZAIS_SEL_COMMAND_COUNT);
    inquiries++;
  }
  EXPECT_EQ(count, 9 + inquiries);
  EXPECT_EQ(integer(replies()[0], ZAIS_SEL_QUEUE_COUNT), 4);
  Bag depth;
  depth.add(ZAIS_SEL_QUEUE_NAME, VX_COMMAND_QUEUE_NAME).inquire(ZAIS_SEL_CURRENT_DEPTH);
  ASSERT_EQ(execute(ZAIS_CMD_INQUIRE_QUEUE, depth), kOk);
  // The inquiry itself came over this queue, but it was taken off before it was run, so it does
  // not count towards the depth.
  EXPECT_EQ(integer(replies()[0], ZAIS_SEL_CURRENT_DEPTH), 0);
}

TEST_F(RawCommandTest, StopEndsTheWaitAndLeavesLaterCommandsQueued) {
  Codes c;
  // The workers wait in a get without a time limit. The stop ends that wait by closing their input
  // handles, and then joins the threads.
  zaiServerStop(&server_, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  // The command is put on the queue directly, because zaiVXExecute fails with
  // ZAI_RC_NO_COMMAND_SERVER when nobody reads the queue, and nothing would be left waiting for
  // the next server.
  Bag request(ZAI_OPT_NONE);
  zaiVXSetInteger(request, ZAI_SEL_TYPE, ZAI_INDEX_ONLY, 1, &c.cc, &c.rc);
  zaiVXSetInteger(request, ZAI_SEL_COMMAND, ZAI_INDEX_ONLY, ZAIS_CMD_INQUIRE_QMGR, &c.cc, &c.rc);
  VXMD command = putBag(request), md;
  // With no server running, the command stays on the queue and no reply comes within the short
  // wait.
  EXPECT_EQ(getReply(command, &md, 50), failed(ZAI_RC_NO_MESSAGE));
  zaiServerStart(hconn_, &server_, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  // The reply is matched to the message put before this server was started, so the new workers
  // took up what was left on the queue.
  EXPECT_EQ(getReply(command, &md), kOk);
  EXPECT_EQ(integer(reply_, ZAI_SEL_COMP_CODE), 0);
}

}  // namespace
