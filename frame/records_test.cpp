// Entry and exit records in the thread block and in the trace, and when internal parameter lines
// are written.
#include "frame/records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "bag/vector.h"
#include "frame/exported_calls.h"
#include "platform/xcs/xcs_test.h"
#include "test_support.h"

namespace zai {
namespace {

using test::Codes;
using test::TraceCapture;
using Kind = XcsTraceRecord::Kind;

// Initialises the platform layer on the calling thread before asking for its block. A thread that
// has not done this has none, as ThreadWithoutBlockWritesNothing shows, and the record functions
// return at once on a null block.
xihTHREADBLOCK* threadBlock() {
  xcsInitialize(48, 1031, 0, 0, 0);
  return xihThreadBlock();
}

// Reads the history word written back records ago: historyNext is the position of the next write,
// so 1 is the newest and 0 would be a slot not yet written on this lap. The subtraction is
// unsigned, so it still lands on the right slot just after historyNext has wrapped to 0.
uint32_t lastHistory(const xihTHREADBLOCK* tb, uint32_t back = 1) {
  return tb->functionHistory[(tb->historyNext - back) % kXihHistoryCapacity];
}

// Gives each test the test thread's own block with trace off. Depth and history position are not
// reset, so the tests measure from the values they read at their start.
class RecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tb_ = threadBlock();
    ASSERT_NE(tb_, nullptr);
    xcsTestTraceOff();
  }
  // Runs even when an ASSERT leaves a test body early, so a trace switched on there does not reach
  // the next test.
  void TearDown() override { xcsTestTraceOff(); }
  xihTHREADBLOCK* tb_ = nullptr;
};

TEST_F(RecordsTest, MarkersAreWrittenWithTraceOffAndNoTraceCallIsMade) {
  // Discards what was captured earlier, so that the emptiness check at the end speaks only for the
  // two records written here.
  xcsTestTakeTrace();
  xcsTestCaptureTrace(true);
  const int32_t depth = tb_->stackDepth;
  const uint32_t next = tb_->historyNext;
  writeEntryRecord(api::kCountItems.fn);
  EXPECT_EQ(tb_->stackDepth, depth + 1);
  // An identifier is component * 1024 + function: 25 * 1024 + 107 = 25707.
  EXPECT_EQ(tb_->functionStack[depth], 0xF0000000u + 25707u);
  EXPECT_EQ(tb_->historyNext, next + 1);
  EXPECT_EQ(lastHistory(tb_), 0xF0000000u + 25707u);
  writeExitRecord(api::kCountItems.fn, ZAI_RC_BAG_HANDLE);
  // The exit only lowers the depth. The entry marker stays in its stack slot until a later entry
  // at that depth overwrites it.
  EXPECT_EQ(tb_->stackDepth, depth);
  EXPECT_EQ(tb_->historyNext, next + 2);
  EXPECT_EQ(lastHistory(tb_), 2320u * 65536u + 25707u);
  xcsTestCaptureTrace(false);
  EXPECT_TRUE(xcsTestTakeTrace().empty());
}

TEST_F(RecordsTest, TraceGetsEntryAndExitWithComponentFunctionAndReason) {
  TraceCapture capture({true, 0, -1, false, false});
  writeEntryRecord(fn::kHandleTableStore);
  writeExitRecord(fn::kHandleTableStore, ZAI_RC_UNEXPECTED);
  std::vector<XcsTraceRecord> records = capture.take();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].kind, Kind::kEntry);
  EXPECT_EQ(records[0].component, 33);
  EXPECT_EQ(records[0].function, 87);
  EXPECT_EQ(records[1].kind, Kind::kExit);
  EXPECT_EQ(records[1].component, 33);
  EXPECT_EQ(records[1].function, 87);
  EXPECT_EQ(records[1].reason, ZAI_RC_UNEXPECTED);
}

// The exit marker is reason * 65536 + identifier, kept to 32 bits.
struct ExitMarkerCase {
  FnId fn;
  int32_t reason;
  // The history word expected after the exit. A reason of -1 becomes 0xFFFFFFFF as unsigned, and
  // times 65536 it keeps 0xFFFF0000; the identifier is below 65536, so adding it never carries
  // into the reason's half.
  uint32_t marker;
};

class ExitMarkerTest : public RecordsTest, public ::testing::WithParamInterface<ExitMarkerCase> {};

TEST_P(ExitMarkerTest, IsReasonTimes65536PlusIdentifierIn32Bits) {
  const ExitMarkerCase& c = GetParam();
  // The entry comes first so that the exit brings the depth back to where the test found it.
  writeEntryRecord(c.fn);
  EXPECT_EQ(lastHistory(tb_), 0xF0000000u + c.fn.id());
  writeExitRecord(c.fn, c.reason);
  EXPECT_EQ(lastHistory(tb_), c.marker);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, ExitMarkerTest,
    ::testing::Values(ExitMarkerCase{api::kCreateBag.fn, 0, 25 * 1024 + 93},
                      ExitMarkerCase{api::kCountItems.fn, 2320, 0x09100000u + 25707},
                      ExitMarkerCase{fn::kHandleTableStore, 2195, 2195u * 65536u + 33 * 1024 + 87},
                      // Vector results overflow a signed product: only the low 16 bits remain.
                      ExitMarkerCase{fn::kVectorAdd, 0x20805451, 0x54510000u + 25 * 1024 + 119},
                      ExitMarkerCase{fn::kVectorRemoveAt, 0x20805453, 0x54530000u + 25720},
                      ExitMarkerCase{api::kPad.fn, -1, 0xFFFF0000u + 25 * 1024 + 113}));

TEST_F(RecordsTest, RealVectorCallLeavesItsResultInTheExitMarker) {
  zaiVECTOR* v = nullptr;
  ASSERT_EQ(zaiVectorCreate(2, 4, &v), kVectorOk);
  // A result of 0 adds nothing, so the exit marker is the bare identifier.
  EXPECT_EQ(lastHistory(tb_), 25u * 1024 + 117);
  // Index 5 does not exist in the empty vector. Of the result 0x20805453 only 0x5453 survives in
  // the marker's upper half.
  EXPECT_EQ(zaiVectorRemoveAt(v, 5), kVectorBadIndex);
  EXPECT_EQ(lastHistory(tb_), 0x54530000u + 25 * 1024 + 120);
  EXPECT_EQ(lastHistory(tb_, 2), 0xF0000000u + 25 * 1024 + 120);
  EXPECT_EQ(zaiVectorDestroy(v), kVectorOk);
  xcsTestTakeFailureRecords();
}

TEST_F(RecordsTest, StackIsNeverWrittenPastItsEnd) {
  constexpr int kDepth = kXihStackCapacity + 44;
  const int32_t depth = tb_->stackDepth;
  const uint32_t next = tb_->historyNext;
  // History positions that deep entries would reach if the stack ran over into the history.
  constexpr uint32_t kSentinel = 0x5EED5EEDu;
  for (uint32_t& h : tb_->functionHistory) h = kSentinel;
  tb_->historyNext = 512;  // the entries then fill positions 512 and up, clear of the overrun
  // Entries past the last stack slot store no marker there but still raise the depth and write
  // history. That is why the same number of exits later returns the depth to its start.
  for (int i = 0; i < kDepth; i++) writeEntryRecord(zaiFn(static_cast<uint16_t>(i % 256)));
  EXPECT_EQ(tb_->stackDepth, depth + kDepth);
  // Checked before the exits, which add another kDepth words to the history.
  for (uint32_t pos = 0; pos < 512; pos++) ASSERT_EQ(tb_->functionHistory[pos], kSentinel) << pos;
  // Only the slots from the starting depth to the stack's end can have taken a marker.
  const int32_t room = kXihStackCapacity - depth;
  for (int i = 0; i < room; i++) {
    ASSERT_EQ(tb_->functionStack[depth + i], 0xF0000000u + 25 * 1024 + i % 256) << i;
  }
  for (int i = 0; i < kDepth; i++) writeExitRecord(zaiFn(static_cast<uint16_t>(i % 256)), 0);
  EXPECT_EQ(tb_->stackDepth, depth);
  tb_->historyNext = next;
}

TEST_F(RecordsTest, HistoryIsARingThatNeverRunsOver) {
  tb_->parmComponent = 0xABCD;
  tb_->parmFunction = 0x1234;
  tb_->parmKind = 77;
  const uint32_t next = tb_->historyNext;
  // Three full laps of the ring and ten records more, written as entry and exit pairs. The parm
  // fields set above serve as guards: no parameter line is written here, so only a stray store
  // could change them.
  constexpr uint32_t kRecords = 3 * kXihHistoryCapacity + 10;
  for (uint32_t i = 0; i < kRecords / 2; i++) {
    writeEntryRecord(zaiFn(static_cast<uint16_t>(i % 300)));
    writeExitRecord(zaiFn(static_cast<uint16_t>(i % 300)), static_cast<int32_t>(i));
  }
  // historyNext counts records and is not reduced to the ring's size; the remainder is taken at
  // each store.
  EXPECT_EQ(tb_->historyNext, next + kRecords);
  EXPECT_EQ(tb_->parmComponent, 0xABCD);
  EXPECT_EQ(tb_->parmFunction, 0x1234);
  EXPECT_EQ(tb_->parmKind, 77);
  const uint32_t last = kRecords / 2 - 1;
  EXPECT_EQ(lastHistory(tb_), last * 65536u + 25 * 1024 + last % 300);
  EXPECT_EQ(lastHistory(tb_, 2), 0xF0000000u + 25 * 1024 + last % 300);
}

TEST_F(RecordsTest, HistoryPositionWrapsAt32Bits) {
  const uint32_t next = tb_->historyNext;
  // The remainder of UINT32_MAX is the ring's last slot only because the capacity divides 2^32.
  // With another capacity the step from UINT32_MAX to 0 would jump within the ring.
  tb_->historyNext = UINT32_MAX;
  writeEntryRecord(api::kTrim.fn);
  EXPECT_EQ(tb_->historyNext, 0u);
  EXPECT_EQ(tb_->functionHistory[kXihHistoryCapacity - 1], 0xF0000000u + 25 * 1024 + 114);
  writeExitRecord(api::kTrim.fn, 0);
  EXPECT_EQ(tb_->functionHistory[0], 25u * 1024 + 114);
  tb_->historyNext = next;
}

// Runs with exits before entries, a repeated offset and deeper entries: their replays must leave
// the thread block exactly as the records written one by one do.
constexpr RecordStep kMixedRun[] = {
    exitStep(zaiFn(3), 0), entryStep(zaiFn(4)), entryStep(zaiFn(5)),   exitStep(zaiFn(5), 7),
    entryStep(zaiFn(6)),   entryStep(zaiFn(8)), exitStep(zaiFn(8), 0), exitStep(zaiFn(6), 2)};
// Ends at the depth it starts from and writes the stack at offsets 0 and 1, as replayRepeated's
// static_assert requires. kMixedRun writes offsets -1, 0 and 1, with function 6 replacing function
// 5 at offset 0.
constexpr RecordStep kLevelRun[] = {entryStep(zaiFn(9)), entryStep(zaiFn(10)),
                                    exitStep(zaiFn(10), 0), exitStep(zaiFn(9), 1)};

// The reference for the replays: it applies one step at a time, tests the bounds at each, and
// works on any block, including a copy.
template <size_t N>
void writeOneByOne(xihTHREADBLOCK* tb, const RecordStep (&steps)[N], int32_t times = 1) {
  for (int32_t t = 0; t < times; t++) {
    for (const RecordStep& step : steps) {
      if (step.entry) {
        if (tb->stackDepth >= 0 && tb->stackDepth < kXihStackCapacity) {
          tb->functionStack[tb->stackDepth] = step.marker;
        }
        tb->stackDepth++;
      } else {
        tb->stackDepth--;
      }
      tb->functionHistory[tb->historyNext++ % kXihHistoryCapacity] = step.marker;
    }
  }
}

// The values fall on both sides of the bounds tested once per run. At depth 0, for example,
// kLevelRun fits the stack and is stored directly, while kMixedRun reaches offset -1 and goes step
// by step.
TEST_F(RecordsTest, ReplayedRunsWriteWhatTheRecordsOneByOneWrite) {
  const xihTHREADBLOCK saved = *tb_;
  const int32_t depths[] = {-3, -1, 0, 1, 5, kXihStackCapacity - 3, kXihStackCapacity - 1,
                            kXihStackCapacity, kXihStackCapacity + 2};
  const uint32_t nexts[] = {0, 100, kXihHistoryCapacity - 9, kXihHistoryCapacity - 8,
                            kXihHistoryCapacity - 3, UINT32_MAX - 2};
  for (int32_t depth : depths) {
    for (uint32_t next : nexts) {
      for (int32_t times : {0, 1, 3, 300}) {
        SCOPED_TRACE(testing::Message()
                     << "depth " << depth << ", next " << next << ", times " << times);
        xihTHREADBLOCK expected = saved;
        expected.stackDepth = depth;
        expected.historyNext = next;
        *tb_ = expected;
        writeOneByOne(&expected, kLevelRun, times);
        replayRepeated<kLevelRun>(tb_, times);
        // Comparing the whole block also catches a store outside the stack and the history.
        ASSERT_EQ(std::memcmp(tb_, &expected, sizeof expected), 0);
        // The mixed run continues from the state the level run left, so its history starts four
        // positions after next.
        if (times != 1) continue;
        writeOneByOne(&expected, kMixedRun);
        replayRecords<kMixedRun>(tb_);
        ASSERT_EQ(std::memcmp(tb_, &expected, sizeof expected), 0);
      }
    }
  }
  *tb_ = saved;
}

TEST_F(RecordsTest, ThreadWithoutBlockWritesNothing) {
  TraceCapture capture({true, 0xFFFFFFFFu, -1, true, true});  // on for every thread
  std::thread t([] {
    // A new thread starts with its own tCall, a null block and kTraceUndecided, so each call below
    // looks for a block and finds none.
    ASSERT_EQ(xihThreadBlock(), nullptr);
    writeEntryRecord(api::kPad.fn);
    traceParms(api::kPad.fn, kParmKindEntry, "x:%d", 1);
    writeExitRecord(api::kPad.fn, 5);
    EXPECT_EQ(xihThreadBlock(), nullptr);
  });
  t.join();
  EXPECT_TRUE(capture.take().empty());
}

TEST_F(RecordsTest, FunctionScopeWritesTheReasonHeldAtItsEnd) {
  int32_t reason = 0;
  {
    FunctionScope scope(fn::kCreateBag, &reason);
    EXPECT_EQ(lastHistory(tb_), 0xF0000000u + 25 * 1024 + 152);
    // The scope keeps a pointer and reads it in its destructor, so the variable must outlive the
    // scope.
    reason = ZAI_RC_NO_STORAGE;
  }
  EXPECT_EQ(lastHistory(tb_), 2071u * 65536u + 25 * 1024 + 152);
  { FunctionScope scope(fn::kPadString, nullptr); }
  EXPECT_EQ(lastHistory(tb_), 25u * 1024 + 115);
}

// When an internal parameter line is written.
struct ParmsCase {
  const char* name;
  XcsTraceSettings settings;
  bool written;
};

class ParmsTest : public RecordsTest, public ::testing::WithParamInterface<ParmsCase> {};

// A line needs the shared word and, besides it, either the process switch or an active thread with
// a parameter option. Either of 0x40000 and 0x80000 is enough, but both count for nothing while
// the thread is inactive.
TEST_P(ParmsTest, WrittenOnlyWhenSharedWordAndThreadOrProcessSwitchSay) {
  const ParmsCase& c = GetParam();
  TraceCapture capture(c.settings);
  traceParms(fn::kTruncateBag, kParmKindEntry, "pBag:%p, ItemCount:%d", nullptr, 7);
  traceParms(fn::kCountItems, kParmKindExit, "Count (%d)", 12);
  std::vector<XcsTraceRecord> lines;
  for (XcsTraceRecord& r : capture.take()) {
    if (r.kind == Kind::kParms) lines.push_back(r);
  }
  if (!c.written) {
    EXPECT_TRUE(lines.empty());
    return;
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].component, 25);
  EXPECT_EQ(lines[0].function, 164);
  EXPECT_EQ(lines[0].parmKind, 2);
  EXPECT_EQ(lines[0].text, "pBag:(nil), ItemCount:7");
  EXPECT_EQ(lines[1].function, 165);
  EXPECT_EQ(lines[1].parmKind, 0);
  EXPECT_EQ(lines[1].text, "Count (12)");
  // The block keeps the component, function and kind of the last line written.
  EXPECT_EQ(tb_->parmComponent, 25);
  EXPECT_EQ(tb_->parmFunction, 165);
  EXPECT_EQ(tb_->parmKind, 0);
}

// Settings: thread active, options, S, process switch, shared word.
INSTANTIATE_TEST_SUITE_P(
    Settings, ParmsTest,
    ::testing::Values(ParmsCase{"ThreadBit40000", {true, 0x40000, -1, false, true}, true},
                      ParmsCase{"ThreadBit80000", {true, 0x80000, -1, false, true}, true},
                      ParmsCase{"ThreadApiBitOnly", {true, 0x1, -1, false, true}, false},
                      ParmsCase{"ThreadInactive", {false, 0xC0000, -1, false, true}, false},
                      ParmsCase{"ProcessSwitch", {false, 0, -1, true, true}, true},
                      ParmsCase{"NoSharedWord", {true, 0xC0000, -1, false, false}, false},
                      ParmsCase{"ProcessSwitchNoSharedWord", {false, 0, -1, true, false}, false}),
    [](const ::testing::TestParamInfo<ParmsCase>& info) { return std::string(info.param.name); });

// An exported call decides its trace state for itself and what it runs; once it has ended, the
// state is asked again, so a switch made after it counts at once.
TEST_F(RecordsTest, TraceStateOfAnEndedCallDoesNotLinger) {
  int32_t count = -1;
  Codes c;
  // Handles are twice a slot number, so the odd 3 names no bag and the call fails. It runs with
  // trace off; had its state stayed in tCall, the checks below would find the thread quiet.
  zaiVXCountItems(3, ZAI_SEL_ALL, &count, &c.cc, &c.rc);
  ASSERT_EQ(c, test::failed(ZAI_RC_BAG_HANDLE));
  TraceCapture capture({true, 0x40000, -1, false, true});
  EXPECT_FALSE(recordsQuiet(tb_));
  EXPECT_EQ(parmsThread(), tb_);
  traceParms(fn::kTruncateBag, kParmKindEntry, "pBag:%p, ItemCount:%d", nullptr, 7);
  std::vector<XcsTraceRecord> records = capture.take();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, Kind::kParms);
}

TEST_F(RecordsTest, ExportedCallWritesEntryAndExitOfItselfAndItsInternalCalls) {
  int32_t count = -1;
  Codes c;
  TraceCapture capture({true, 0, -1, false, false});
  zaiVXCountItems(3, ZAI_SEL_ALL, &count, &c.cc, &c.rc);
  EXPECT_EQ(c, test::failed(ZAI_RC_BAG_HANDLE));
  std::vector<XcsTraceRecord> records = capture.take();
  // The number of internal records is left open; only the outermost pair is fixed, and front and
  // back need a list that is not empty.
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records.front().kind, Kind::kEntry);
  EXPECT_EQ(records.front().function, 107);
  EXPECT_EQ(records.back().kind, Kind::kExit);
  EXPECT_EQ(records.back().function, 107);
  EXPECT_EQ(records.back().reason, ZAI_RC_BAG_HANDLE);
  EXPECT_EQ(lastHistory(tb_), 2320u * 65536u + 25707u);
  EXPECT_EQ(count, -1);
}

}  // namespace
}  // namespace zai
