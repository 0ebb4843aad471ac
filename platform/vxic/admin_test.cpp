// The administration calls: define, alter, delete, clear, inquire a queue, list names, inquire the
// queue manager; their checks and what each leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vxic_fixture.h"

namespace vxic::test {
namespace {

// Exercises the administration calls against a queue manager supplied by the base fixture. The
// wrappers issue a call on the fixture's connection hconn_ and hand back its codes, and the
// fixture's attributes() reads a queue back, so a test can check both the answer and what the call
// left behind. The using line at the end keeps the fixture's own define, which takes just a name,
// visible beside the one declared here. Several tests reuse a record or handle from step to step,
// so the order of their lines matters.
class AdminTest : public QueueManagerTest {
 protected:
  Codes define(const VXQA& qa, int32_t fields) {
    Codes c;
    vxicDefineQueue(hconn_, &qa, fields, &c.cc, &c.rc);
    return c;
  }
  Codes alter(const VXQA& qa, int32_t fields) {
    Codes c;
    vxicAlterQueue(hconn_, &qa, fields, &c.cc, &c.rc);
    return c;
  }
  Codes remove(const char* name, int32_t options = VX_DQ_NONE) {
    Codes c;
    vxicDeleteQueue(hconn_, name, options, &c.cc, &c.rc);
    return c;
  }
  // The names matching the pattern, and the codes.
  std::vector<std::string> list(const char* pattern, Codes* codes = nullptr, int32_t room = 64,
                                int32_t* total = nullptr) {
    // One byte more than the names need, all filled with '#': the last byte must still be '#'
    // after the call, which shows that it was not overrun by the names.
    std::vector<char> area(static_cast<size_t>(room) * VX_NAME_LENGTH + 1, '#');
    // Starts at -1 so that a call that fails without setting the total yields no names below.
    int32_t n = -1;
    Codes c;
    vxicListQueues(hconn_, pattern, room, area.data(), &n, &c.cc, &c.rc);
    if (codes != nullptr) *codes = c;
    if (total != nullptr) *total = n;
    std::vector<std::string> names;
    for (int32_t i = 0; i < std::min(n, room); ++i) {
      std::string s(area.data() + i * VX_NAME_LENGTH, VX_NAME_LENGTH);
      // Names are padded with blanks, not terminated. For an all-blank slot the search gives npos,
      // and npos + 1 is 0, so the text is empty.
      names.push_back(s.substr(0, s.find_last_not_of(' ') + 1));
    }
    EXPECT_EQ(area.back(), '#');
    return names;
  }
  using QueueManagerTest::define;
};

VXIC_STORE_CASES(AdminTest);

TEST_P(AdminTest, DefineTakesTheNamedFieldsAndDefaultsTheRest) {
  VXQA qa = VXQA_DEFAULT;
  setField(qa.QueueName, "APP.IN");
  qa.MaxDepth = 12;
  qa.MaxMsgLength = 99;  // not named in the fields: the default stands
  setField(qa.Description, "input of the application");
  ASSERT_EQ(define(qa, VX_QA_MAX_DEPTH | VX_QA_DESCRIPTION), kOk);
  VXQA got = attributes("APP.IN");
  EXPECT_EQ(fieldText(got.QueueName), "APP.IN");
  EXPECT_EQ(got.QueueType, VX_QT_LOCAL);
  EXPECT_EQ(got.DefinitionType, VX_QDT_PREDEFINED);
  EXPECT_EQ(got.MaxDepth, 12);
  EXPECT_EQ(got.MaxMsgLength, VX_DEFAULT_MAX_MSG_LENGTH);
  EXPECT_EQ(fieldText(got.Description), "input of the application");
  EXPECT_EQ(got.CurrentDepth, 0);
  EXPECT_EQ(got.InhibitGet, 0);
  EXPECT_EQ(std::string(got.CreationDate, 12).substr(4, 1), "-");
  EXPECT_EQ(std::string(got.CreationTime, 8).substr(2, 1), ".");
  EXPECT_EQ(define(qa, 0), failed(VX_RC_QUEUE_EXISTS));
}

TEST_P(AdminTest, DefineAndAlterRefuseBadRecordsNamesTypesAndValues) {
  struct Case {
    const char* what;
    void (*change)(VXQA*);
    int32_t fields;
    bool null;
    int32_t reason;
  };
  const Case cases[] = {
      {"null record", nullptr, 0, true, VX_RC_ATTRIBUTES},
      {"eye-catcher", [](VXQA* q) { q->StrucId[0] = 'O'; }, 0, false, VX_RC_ATTRIBUTES},
      {"version", [](VXQA* q) { q->Version = 2; }, 0, false, VX_RC_ATTRIBUTES},
      {"unknown field bit", nullptr, 0x20, false, VX_RC_ATTRIBUTES},
      {"empty name", [](VXQA* q) { setField(q->QueueName, ""); }, 0, false, VX_RC_QUEUE_NAME},
      {"malformed name", [](VXQA* q) { setField(q->QueueName, "A*"); }, 0, false, VX_RC_QUEUE_NAME},
      {"negative depth", [](VXQA* q) { q->MaxDepth = -1; }, VX_QA_MAX_DEPTH, false,
       VX_RC_ATTRIBUTES},
      {"depth too high", [](VXQA* q) { q->MaxDepth = VX_MAX_DEPTH_LIMIT + 1; }, VX_QA_MAX_DEPTH,
       false, VX_RC_ATTRIBUTES},
      {"length too high", [](VXQA* q) { q->MaxMsgLength = VX_MAX_MSG_LENGTH_LIMIT + 1; },
       VX_QA_MAX_MSG_LENGTH, false, VX_RC_ATTRIBUTES},
      {"inhibit 2", [](VXQA* q) { q->InhibitPut = 2; }, VX_QA_INHIBIT_PUT, false, VX_RC_ATTRIBUTES},
  };
  define("ALT.Q");
  for (const Case& k : cases) {
    for (bool isAlter : {false, true}) {
      SCOPED_TRACE(std::string(k.what) + (isAlter ? " (alter)" : " (define)"));
      VXQA qa = VXQA_DEFAULT;
      setField(qa.QueueName, isAlter ? "ALT.Q" : "NEW.Q");
      if (k.change != nullptr) k.change(&qa);
      Codes c;
      (isAlter ? vxicAlterQueue : vxicDefineQueue)(hconn_, k.null ? nullptr : &qa, k.fields, &c.cc,
                                                   &c.rc);
      EXPECT_EQ(c, failed(k.reason));
    }
  }
  Codes c;
  VXQA qa = VXQA_DEFAULT;
  setField(qa.QueueName, "NEW.Q");
  qa.QueueType = VX_QT_MODEL;
  EXPECT_EQ(define(qa, 0), failed(VX_RC_QUEUE_TYPE)) << "only local queues are defined";
  vxicDefineQueue(-1, &qa, 0, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(VX_RC_CONNECTION));
  setField(qa.QueueName, "NO.SUCH.Q");
  EXPECT_EQ(alter(qa, VX_QA_MAX_DEPTH), failed(VX_RC_UNKNOWN_QUEUE));
  EXPECT_EQ(list("NEW.Q"), std::vector<std::string>{}) << "nothing was defined";
  EXPECT_EQ(attributes("ALT.Q").MaxDepth, VX_DEFAULT_MAX_DEPTH) << "nothing was changed";
}

TEST_P(AdminTest, AlterChangesOnlyTheNamedFieldsAndALowerDepthKeepsTheMessages) {
  define("LOW.Q");
  int32_t h = open("LOW.Q", VX_OO_OUTPUT);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(put(h, "m"), kOk);
  VXQA qa = VXQA_DEFAULT;
  setField(qa.QueueName, "LOW.Q");
  qa.MaxDepth = 2;
  qa.MaxMsgLength = 1;  // not named
  setField(qa.Description, "changed");
  ASSERT_EQ(alter(qa, VX_QA_MAX_DEPTH | VX_QA_DESCRIPTION), kOk);
  VXQA got = attributes("LOW.Q");
  EXPECT_EQ(got.MaxDepth, 2);
  EXPECT_EQ(got.MaxMsgLength, VX_DEFAULT_MAX_MSG_LENGTH);
  EXPECT_EQ(fieldText(got.Description), "changed");
  EXPECT_EQ(got.CurrentDepth, 3);
  EXPECT_EQ(put(h, "m"), failed(VX_RC_QUEUE_FULL));
}

TEST_P(AdminTest, DeleteIsRefusedWhileOpenOrHoldingMessagesUnlessPurged) {
  define("DEL.Q");
  int32_t h = open("DEL.Q", VX_OO_OUTPUT);
  ASSERT_EQ(put(h, "m"), kOk);
  EXPECT_EQ(remove("DEL.Q", VX_DQ_PURGE), failed(VX_RC_QUEUE_IN_USE));
  ASSERT_EQ(close(&h), kOk);
  EXPECT_EQ(remove("DEL.Q"), failed(VX_RC_QUEUE_NOT_EMPTY));
  EXPECT_EQ(remove("DEL.Q", 2), failed(VX_RC_ADMIN_OPTIONS));
  EXPECT_EQ(remove("DEL.Q", VX_DQ_PURGE), kOk);
  EXPECT_EQ(remove("DEL.Q"), failed(VX_RC_UNKNOWN_QUEUE));
  EXPECT_EQ(remove(VX_MODEL_QUEUE_NAME), failed(VX_RC_QUEUE_TYPE));
  EXPECT_EQ(remove(nullptr), failed(VX_RC_QUEUE_NAME));
  define("DEL.Q");
  EXPECT_EQ(attributes("DEL.Q").CurrentDepth, 0) << "a new queue of the old name";
  EXPECT_EQ(remove("DEL.Q"), kOk);
}

TEST_P(AdminTest, ClearRemovesEveryMessageAndCountsThem) {
  define("CLR.Q");
  int32_t h = open("CLR.Q", VX_OO_OUTPUT | VX_OO_INPUT_SHARED);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(put(h, "m"), kOk);
  int32_t cleared = -1;
  Codes c;
  vxicClearQueue(hconn_, "CLR.Q", &cleared, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  EXPECT_EQ(cleared, 4);
  EXPECT_EQ(get(h), failed(VX_RC_NO_MESSAGE));
  vxicClearQueue(hconn_, "CLR.Q", nullptr, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk) << "the count is optional";
  vxicClearQueue(hconn_, "NONE.Q", &cleared, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(VX_RC_UNKNOWN_QUEUE));
  vxicClearQueue(hconn_, VX_MODEL_QUEUE_NAME, &cleared, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(VX_RC_QUEUE_TYPE));
}

TEST_P(AdminTest, InquireCountsPutsGetsAndHandles) {
  define("CNT.Q");
  int32_t out = open("CNT.Q", VX_OO_OUTPUT);
  int32_t in = open("CNT.Q", VX_OO_INPUT_SHARED);
  int32_t in2 = open("CNT.Q", VX_OO_INPUT_SHARED | VX_OO_OUTPUT);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(put(out, "m"), kOk);
  ASSERT_EQ(get(in), kOk);
  ASSERT_EQ(get(in2), kOk);
  VXQA qa = attributes("CNT.Q");
  EXPECT_EQ(qa.CurrentDepth, 3);
  EXPECT_EQ(qa.EnqueueCount, 5);
  EXPECT_EQ(qa.DequeueCount, 2);
  EXPECT_EQ(qa.OpenInputCount, 2);
  EXPECT_EQ(qa.OpenOutputCount, 2);
  Codes c;
  vxicInquireQueue(hconn_, "CNT.Q", nullptr, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(VX_RC_ATTRIBUTES));
  vxicInquireQueue(hconn_, "NONE.Q", &qa, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(VX_RC_UNKNOWN_QUEUE));
}

TEST_P(AdminTest, ListGivesSortedMatchingNamesAndTheirTotal) {
  for (const char* n : {"APP.B", "APP.A", "APPX", "OTHER"}) define(n);
  EXPECT_EQ(list("APP.*"), (std::vector<std::string>{"APP.A", "APP.B"}));
  EXPECT_EQ(list("APP*"), (std::vector<std::string>{"APP.A", "APP.B", "APPX"}));
  EXPECT_EQ(list("OTHER"), std::vector<std::string>{"OTHER"});
  EXPECT_EQ(list("*"), (std::vector<std::string>{"APP.A", "APP.B", "APPX", "OTHER",
                                                 VX_COMMAND_QUEUE_NAME, VX_MODEL_QUEUE_NAME}));
  Codes c;
  int32_t total = -1;
  EXPECT_EQ(list("APP*", &c, 2, &total), (std::vector<std::string>{"APP.A", "APP.B"}));
  EXPECT_EQ(c, warned(VX_RC_NAMES_TRUNCATED));
  EXPECT_EQ(total, 3);
  // Sizing with no area at all.
  vxicListQueues(hconn_, "*", 0, nullptr, &total, &c.cc, &c.rc);
  EXPECT_EQ(c, warned(VX_RC_NAMES_TRUNCATED));
  EXPECT_EQ(total, 6);

  char area[48];
  for (const char* bad : {"A*B", "", "A B"}) {
    vxicListQueues(hconn_, bad, 1, area, &total, &c.cc, &c.rc);
    EXPECT_EQ(c, failed(VX_RC_QUEUE_NAME)) << bad;
  }
  vxicListQueues(hconn_, nullptr, 1, area, &total, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(VX_RC_QUEUE_NAME));
  vxicListQueues(hconn_, "*", -1, area, &total, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(VX_RC_BUFFER_LENGTH));
  vxicListQueues(hconn_, "*", 1, nullptr, &total, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(VX_RC_BUFFER_ADDRESS));
  vxicListQueues(hconn_, "*", 1, area, nullptr, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(VX_RC_DATA_LENGTH_ADDRESS));
}

TEST_P(AdminTest, InquireQMgrGivesItsNameQueuesAndConnections) {
  define("ONE.Q");
  int32_t second = connect();
  VXQMA qma = VXQMA_DEFAULT;
  Codes c;
  vxicInquireQMgr(hconn_, &qma, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  EXPECT_EQ(fieldText(qma.QMgrName), qmgr_);
  EXPECT_EQ(qma.QueueCount, 3);
  EXPECT_EQ(qma.ConnectionCount, 2);
  EXPECT_EQ(qma.MaxMsgLength, VX_MAX_MSG_LENGTH_LIMIT);
  EXPECT_EQ(fieldText(qma.CommandQueueName), VX_COMMAND_QUEUE_NAME);
  VXDISC(&second, &c.cc, &c.rc);
  vxicInquireQMgr(hconn_, &qma, &c.cc, &c.rc);
  EXPECT_EQ(qma.ConnectionCount, 1);
  qma.StrucId[0] = 'X';
  vxicInquireQMgr(hconn_, &qma, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(VX_RC_ATTRIBUTES));
  vxicInquireQMgr(0, &qma, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(VX_RC_CONNECTION));
}

}  // namespace
}  // namespace vxic::test
