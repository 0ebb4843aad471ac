// The model queue and the temporary queues made from it: their names, input counts, exclusive
// input, and their deletion by a purging close or by the end of the connection that made them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "vxic_fixture.h"

namespace vxic::test {
namespace {

std::string trimmed(const std::string& name) {
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

class ModelQueueTest : public QueueManagerTest {
 protected:
  // Opens the model queue with the dynamic-name pattern; *name receives the new queue's name.
  int32_t openTemporary(const char* pattern, std::string* name, Codes* codes = nullptr,
                        int32_t options = VX_OO_INPUT_EXCLUSIVE, int32_t hconn = 0) {
    VXOD od = VXOD_DEFAULT;
    setField(od.ObjectName, VX_MODEL_QUEUE_NAME);
    memset(od.DynamicQName, 0, sizeof od.DynamicQName);
    memcpy(od.DynamicQName, pattern, strlen(pattern));
    int32_t h = open(VX_MODEL_QUEUE_NAME, options, codes, &od, hconn);
    if (name != nullptr) *name = std::string(od.ObjectName, 48);
    return h;
  }
  bool exists(const std::string& name) {
    VXQA qa = VXQA_DEFAULT;
    Codes c;
    vxicInquireQueue(hconn_, name.c_str(), &qa, &c.cc, &c.rc);
    EXPECT_TRUE(c == kOk || c == failed(VX_RC_UNKNOWN_QUEUE)) << c;
    return c == kOk;
  }
};

VXIC_STORE_CASES(ModelQueueTest);

TEST_P(ModelQueueTest, OpenForInputMakesUniqueTemporaryQueuesNamedFromThePattern) {
  std::set<std::string> names;
  for (int i = 0; i < 5; ++i) {
    std::string name;
    int32_t h = openTemporary("VXAI.REPLY.*", &name);
    ASSERT_GT(h, 0);
    EXPECT_EQ(name.substr(0, 11), "VXAI.REPLY.");
    EXPECT_GT(trimmed(name).size(), 11u);
    EXPECT_EQ(name.find('*'), std::string::npos);
    EXPECT_EQ(name.find('\0'), std::string::npos) << "blank-padded, no null byte";
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 5u);

  // The new queue is local and temporary, with one input handle (the open's).
  std::string name;
  openTemporary("VXAI.REPLY.*", &name);
  std::string made = trimmed(name);
  VXQA qa = attributes(made);
  EXPECT_EQ(qa.QueueType, VX_QT_LOCAL);
  EXPECT_EQ(qa.DefinitionType, VX_QDT_TEMPORARY_DYNAMIC);
  EXPECT_EQ(qa.OpenInputCount, 1);
  // Temporary queues carry replies: they take messages up to the layer's limit by default.
  EXPECT_EQ(qa.MaxMsgLength, VX_MAX_MSG_LENGTH_LIMIT);
  int32_t inq = open(made, VX_OO_INQUIRE | VX_OO_OUTPUT);
  EXPECT_EQ(inquire(inq, VX_SEL_OPEN_INPUT_COUNT), 1);
  EXPECT_EQ(inquire(inq, VX_SEL_OPEN_OUTPUT_COUNT), 1);
  // The model itself holds nothing and keeps no count.
  EXPECT_EQ(attributes(VX_MODEL_QUEUE_NAME).OpenInputCount, 0);
  EXPECT_EQ(attributes(VX_MODEL_QUEUE_NAME).QueueType, VX_QT_MODEL);
}

TEST_P(ModelQueueTest, PatternsWithoutAStarLongPrefixesAndBadPatterns) {
  std::string name;
  ASSERT_GT(openTemporary("EXACT.NAME", &name), 0);
  EXPECT_EQ(name, "EXACT.NAME" + std::string(38, ' '));
  Codes c;
  openTemporary("EXACT.NAME", &name, &c);
  EXPECT_EQ(c, failed(VX_RC_QUEUE_EXISTS));

  // A prefix of 46 characters leaves two for the unique part; the name is 48 long.
  std::string prefix(46, 'P');
  ASSERT_GT(openTemporary((prefix + "*").c_str(), &name), 0);
  EXPECT_EQ(name.substr(0, 46), prefix);
  EXPECT_NE(name[47], ' ');

  for (const char* bad : {"", "A*B*", "A B*", "*X"}) {
    openTemporary(bad, &name, &c);
    EXPECT_EQ(c, failed(VX_RC_DYNAMIC_NAME)) << '"' << bad << '"';
  }
  // A lone star is completed to a unique part alone.
  ASSERT_GT(openTemporary("*", &name), 0);
}

TEST_P(ModelQueueTest, ExclusiveInputRefusesOtherInputHandles) {
  std::string name;
  int32_t owner = openTemporary("EXCL.*", &name);
  std::string q = trimmed(name);
  Codes c;
  open(q, VX_OO_INPUT_SHARED, &c);
  EXPECT_EQ(c, failed(VX_RC_OBJECT_IN_USE));
  open(q, VX_OO_INPUT_EXCLUSIVE, &c);
  EXPECT_EQ(c, failed(VX_RC_OBJECT_IN_USE));
  int32_t putter = open(q, VX_OO_OUTPUT | VX_OO_INQUIRE);
  EXPECT_EQ(put(putter, "reply"), kOk) << "output is not input";

  // On a local queue: a shared reader keeps exclusive readers out, and the other way round.
  define("EX.Q");
  int32_t shared = open("EX.Q", VX_OO_INPUT_SHARED);
  int32_t shared2 = open("EX.Q", VX_OO_INPUT_SHARED);
  open("EX.Q", VX_OO_INPUT_EXCLUSIVE, &c);
  EXPECT_EQ(c, failed(VX_RC_OBJECT_IN_USE));
  ASSERT_EQ(close(&shared), kOk);
  ASSERT_EQ(close(&shared2), kOk);
  int32_t exclusive = open("EX.Q", VX_OO_INPUT_EXCLUSIVE);
  open("EX.Q", VX_OO_INPUT_SHARED, &c);
  EXPECT_EQ(c, failed(VX_RC_OBJECT_IN_USE));
  ASSERT_EQ(close(&exclusive), kOk);
  EXPECT_GT(open("EX.Q", VX_OO_INPUT_SHARED), 0);
  (void)owner;
}

TEST_P(ModelQueueTest, PurgingCloseDeletesTheTemporaryQueueWithItsMessages) {
  std::string name;
  int32_t owner = openTemporary("PURGE.*", &name);
  std::string q = trimmed(name);
  int32_t other = connect();
  int32_t putter = open(q, VX_OO_OUTPUT, nullptr, nullptr, other);
  ASSERT_EQ(put(putter, "one", nullptr, other), kOk);
  ASSERT_EQ(put(putter, "two", nullptr, other), kOk);
  EXPECT_EQ(attributes(q).CurrentDepth, 2);

  ASSERT_EQ(close(&owner, VX_CO_DELETE_PURGE), kOk);
  EXPECT_FALSE(exists(q));
  Codes c;
  open(q, VX_OO_OUTPUT, &c);
  EXPECT_EQ(c, failed(VX_RC_UNKNOWN_QUEUE));
  // A handle another connection still holds on it finds the queue gone, and closes cleanly.
  EXPECT_EQ(put(putter, "three", nullptr, other), failed(VX_RC_QUEUE_DELETED));
  VXCLOSE(other, &putter, VX_CO_NONE, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  // The name is free again.
  ASSERT_GT(openTemporary(q.c_str(), &name), 0);
  EXPECT_EQ(attributes(q).CurrentDepth, 0);
  VXDISC(&other, &c.cc, &c.rc);
}

TEST_P(ModelQueueTest, TheEndOfTheMakingConnectionDeletesItsTemporaryQueues) {
  int32_t maker = connect();
  std::string kept, closed;
  int32_t h1 = openTemporary("END.*", &kept, nullptr, VX_OO_INPUT_EXCLUSIVE, maker);
  int32_t h2 = openTemporary("END.*", &closed, nullptr, VX_OO_INPUT_SHARED, maker);
  kept = trimmed(kept);
  closed = trimmed(closed);
  int32_t putter = open(kept, VX_OO_OUTPUT);
  ASSERT_EQ(put(putter, "left behind"), kOk);
  // Closed without purging, a temporary queue stays until its connection ends.
  Codes c;
  VXCLOSE(maker, &h2, VX_CO_NONE, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  EXPECT_TRUE(exists(closed));
  // Another connection's handle cannot delete it.
  int32_t notMine = open(closed, VX_OO_INPUT_SHARED);
  EXPECT_EQ(close(&notMine, VX_CO_DELETE_PURGE), failed(VX_RC_CLOSE_OPTIONS));
  ASSERT_EQ(close(&notMine), kOk);
  // Nor may the administration calls while it lives.
  vxicDeleteQueue(hconn_, closed.c_str(), VX_DQ_PURGE, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(VX_RC_QUEUE_IN_USE));

  VXDISC(&maker, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  EXPECT_FALSE(exists(kept));
  EXPECT_FALSE(exists(closed));
  EXPECT_EQ(put(putter, "late"), failed(VX_RC_QUEUE_DELETED));
  (void)h1;
}

TEST_P(ModelQueueTest, TemporaryQueuesTakeTheModelsLimits) {
  VXQA qa = VXQA_DEFAULT;
  setField(qa.QueueName, VX_MODEL_QUEUE_NAME);
  qa.MaxDepth = 1;
  qa.MaxMsgLength = 10;
  Codes c;
  vxicAlterQueue(hconn_, &qa, VX_QA_MAX_DEPTH | VX_QA_MAX_MSG_LENGTH, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  std::string name;
  openTemporary("LIM.*", &name);
  std::string q = trimmed(name);
  int32_t putter = open(q, VX_OO_OUTPUT);
  EXPECT_EQ(put(putter, "12345678901"), failed(VX_RC_MSG_TOO_BIG_FOR_Q));
  EXPECT_EQ(put(putter, "1"), kOk);
  EXPECT_EQ(put(putter, "2"), failed(VX_RC_QUEUE_FULL));

  // The inhibits come from the model too; its description does not.
  setField(qa.Description, "The model's own words");
  qa.InhibitGet = 1;
  vxicAlterQueue(hconn_, &qa, VX_QA_DESCRIPTION | VX_QA_INHIBIT_GET, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  openTemporary("LIM.*", &name);
  VXQA made = attributes(trimmed(name));
  EXPECT_EQ(made.InhibitGet, 1);
  EXPECT_EQ(made.InhibitPut, 0);
  EXPECT_EQ(made.MaxDepth, 1);
  EXPECT_EQ(trimmed(std::string(made.Description, sizeof made.Description)), "");
}

}  // namespace
}  // namespace vxic::test
