// zaiVXBagToBuffer: its checks in order, what it leaves untouched, and its trace texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bag/integers.h"
#include "writer_test_util.h"

namespace zai::test {
namespace {

using H = PcfHeader;
using Texts = std::vector<std::string>;

// Exercises zaiVXBagToBuffer through one helper that takes a filled-in argument record and returns
// the two codes. The tests cover the order of the checks, the length reported when the buffer is
// too short, the command in the header, and that writing leaves the bag unchanged. The later ones
// capture trace records while the call runs and compare both the exported texts and the writer's
// internal entries. This value marks a data length that the call has not written.
constexpr int32_t kUntouched = -77;

// The tests fill this by position, so the order of the fields matters: options bag, data bag,
// length, buffer, data length address.
struct Call {
  int32_t options = ZAI_NO_BAG;
  int32_t bag = 0;
  int32_t length = 64;
  void* buffer = nullptr;
  int32_t* dataLength = nullptr;
};

Codes run(const Call& call) {
  Codes c;
  zaiVXBagToBuffer(call.options, call.bag, call.length, call.buffer, call.dataLength, &c.cc, &c.rc);
  return c;
}

TEST(PcfBagToBuffer, ChecksInOrder) {
  ScopedBag bag;
  ScopedBag other;
  ScopedBag group(ZAI_OPT_GROUP_BAG);
  // Page 0 stays writable, page 1 can only be read and page 2 cannot be touched, so each kind of
  // bad address is a real one.
  Pages pages(3);
  pages.protect(1, PROT_READ);
  pages.protect(2, PROT_NONE);
  char* good = pages.page(0);
  char* readOnly = pages.page(1);
  char* crossing = pages.end(0) - 8;  // 8 usable bytes, then a read-only page
  int32_t dataLength = kUntouched;
  auto* readOnlyLength = reinterpret_cast<int32_t*>(readOnly);

  struct Case {
    const char* what;
    Call call;
    Codes expected;
  };
  // Rows with two faults show which check wins: a null buffer with a null data length gives the
  // buffer reason, and a wrong options bag with ZAI_NO_BAG as data bag gives the options reason.
  const Case kCases[] = {
      {"null buffer", {ZAI_NO_BAG, bag, 64, nullptr, &dataLength}, failed(ZAI_RC_BUFFER_ADDRESS)},
      {"read-only buffer", {ZAI_NO_BAG, bag, 64, readOnly, &dataLength},
       failed(ZAI_RC_BUFFER_ADDRESS)},
      {"unmapped buffer", {ZAI_NO_BAG, bag, 64, pages.page(2), &dataLength},
       failed(ZAI_RC_BUFFER_ADDRESS)},
      {"buffer shorter than its length", {ZAI_NO_BAG, bag, 64, crossing, &dataLength},
       failed(ZAI_RC_BUFFER_ADDRESS)},
      {"buffer before data length", {ZAI_NO_BAG, bag, 64, nullptr, nullptr},
       failed(ZAI_RC_BUFFER_ADDRESS)},
      {"null data length", {ZAI_NO_BAG, bag, 64, good, nullptr},
       failed(ZAI_RC_DATA_LENGTH_ADDRESS)},
      {"read-only data length", {ZAI_NO_BAG, bag, 64, good, readOnlyLength},
       failed(ZAI_RC_DATA_LENGTH_ADDRESS)},
      {"options bag that names a bag", {other, bag, 64, good, &dataLength}, failed(ZAI_RC_OPTIONS)},
      {"options bag 0", {0, bag, 64, good, &dataLength}, failed(ZAI_RC_OPTIONS)},
      {"options before the data bag", {other, ZAI_NO_BAG, 64, good, &dataLength},
       failed(ZAI_RC_OPTIONS)},
      {"no data bag", {ZAI_NO_BAG, ZAI_NO_BAG, 64, good, &dataLength}, failed(ZAI_RC_BAG_HANDLE)},
      {"odd handle", {ZAI_NO_BAG, 3, 64, good, &dataLength}, failed(ZAI_RC_BAG_HANDLE)},
      {"group bag", {ZAI_NO_BAG, group, 64, good, &dataLength}, failed(ZAI_RC_BAG_KIND)},
  };
  for (const Case& c : kCases) {
    // Both outputs are reset for each row, so a write made by one failing call cannot hide behind
    // an earlier one.
    dataLength = kUntouched;
    std::memset(good, kFill, 64);
    EXPECT_EQ(run(c.call), c.expected) << c.what;
    EXPECT_EQ(dataLength, kUntouched) << c.what;
    EXPECT_EQ(static_cast<unsigned char>(good[0]), kFill) << c.what;
  }
}

// With a length of 0 or below the buffer address is not looked at.
TEST(PcfBagToBuffer, LengthFirstThenTheMessage) {
  ScopedBag bag;
  for (int32_t length : {0, -1}) {
    int32_t dataLength = kUntouched;
    // Address 8 would fail the buffer check if the length were positive; getting the length reason
    // instead shows that the check was passed over.
    EXPECT_EQ(run({ZAI_NO_BAG, bag, length, reinterpret_cast<void*>(8), &dataLength}),
              failed(ZAI_RC_BUFFER_LENGTH));
    // The length needed is reported even though the call fails: 36 bytes, the header alone, as the
    // bag has no user items.
    EXPECT_EQ(dataLength, 36);
  }
}

TEST(PcfBagToBuffer, SystemBagAndTheCommandItem) {
  ScopedSystemBag bag(ZAI_OPT_SYSTEM_BAG | ZAI_OPT_ADMIN_BAG);
  zai::Codes c;
  // The command is stored in the bag's own system item, and the message must carry that 2 in its
  // header; 36 bytes are just enough, since no parameters follow.
  zaiSetInteger(record(bag.handle()), ZAI_SEL_COMMAND, ZAI_INDEX_ONLY, 2, c);
  Written w = toBuffer(bag.handle(), 36);
  EXPECT_EQ(w.codes, kOk);
  EXPECT_MESSAGE(w, PcfBuilder(H{.type = 1, .version = 1, .command = 2}));
}

TEST(PcfBagToBuffer, LeavesTheBagAsItWas) {
  ScopedBag bag(ZAI_OPT_LIST_FORM | ZAI_OPT_REORDER);
  // The selectors run 5, 6, 5, so the two items that could share a list are not neighbours;
  // whatever order the message takes, the bag must keep this one.
  addInt(bag, 5, 1);
  addString(bag, 6, "ab", 850);
  addInt(bag, 5, 2);
  const auto before = dumpBag(bag);
  writeAll(bag);
  EXPECT_EQ(dumpBag(bag), before);
}

TEST(PcfBagToBuffer, TraceTexts) {
  ScopedBag bag;
  unsigned char buffer[36];
  int32_t dataLength = 0;
  Texts texts;
  {
    TraceCapture capture;
    EXPECT_EQ(run({ZAI_NO_BAG, bag, 36, buffer, &dataLength}), kOk);
    texts = capture.apiTexts();
  }
  // On entry the inputs show their values and the outputs only a marker; on exit it is the other
  // way round. Labels are compared exactly, including padding and differences in capitals such as
  // Bufferlength and BufferLength. The buffer's expected text is built after the call, from the
  // bytes it wrote.
  const Texts expected = {"vxBagToBuffer >>",
                          "OptionsBag:",
                          apiHex32(ZAI_NO_BAG),
                          "DataBag:",
                          apiHex32(bag),
                          "Bufferlength:",
                          apiHex32(36),
                          "Buffer        : Output Parm",
                          "DataLength    : Output Parm",
                          "Compcode      : Output Parm",
                          "Reason        : Output Parm",
                          "vxBagToBuffer <<",
                          "OptionsBag    : Input  Parm",
                          "DataBag       : Input  Parm",
                          "BufferLength  : Input  Parm",
                          "Buffer:",
                          apiHex(buffer, 36),
                          "Datalength:",
                          apiHex32(36),
                          "Compcode:",
                          apiHex32(0),
                          "Reason:",
                          apiHex32(0)};
  EXPECT_EQ(texts, expected);
}

// With trace on, each writer of a structure ends with a dump of the control area under its label,
// and the entry and exit records name the writer's functions.
TEST(PcfBagToBuffer, ControlAreaDumpsAndRecords) {
  ScopedBag bag(ZAI_OPT_LIST_FORM);
  // Two integers under one selector in a list-form bag make one list with two values, while the
  // lone string is written as a single parameter.
  addInt(bag, 5, 1);
  addInt(bag, 5, 2);
  addString(bag, 6, "ab", 850);
  unsigned char buffer[128];
  int32_t dataLength = 0;
  std::vector<XcsTraceRecord> records;
  {
    TraceCapture capture;
    EXPECT_EQ(run({ZAI_NO_BAG, bag, sizeof buffer, buffer, &dataLength}), kOk);
    records = capture.take();
  }
  std::vector<int32_t> dumpedBy;  // function of each control-area dump
  std::vector<int32_t> entered;
  bool displayed = false;
  for (size_t i = 0; i < records.size(); i++) {
    const XcsTraceRecord& r = records[i];
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    displayed = displayed || (r.kind == XcsTraceRecord::Kind::kParms && r.function == 129 &&
                              r.text.rfind("Bag Details", 0) == 0);
    if (r.kind == XcsTraceRecord::Kind::kEntry && r.component == 25) entered.push_back(r.function);
    if (r.kind == XcsTraceRecord::Kind::kParms && r.text == "PCF Buffer Control Area") {
      // The dump is the record right after its label, so the label must not be the last record.
      ASSERT_LT(i + 1, records.size());
      EXPECT_EQ(records[i + 1].kind, XcsTraceRecord::Kind::kDataDetail);
      EXPECT_EQ(std::string(records[i + 1].data.begin(), records[i + 1].data.begin() + 4), "ZPBC");
      dumpedBy.push_back(r.function);
    }
  }
  EXPECT_TRUE(displayed) << "the bag is shown as it is written";
  // The header, the list header and its two values, the single string.
  EXPECT_EQ(dumpedBy, (std::vector<int32_t>{133, 137, 138, 138, 134}));
  // Only the presence of these entries is checked, not their order or how often they occur.
  for (int32_t function : {112, 129, 133, 135, 137, 138, 134, 241, 245}) {
    EXPECT_NE(std::find(entered.begin(), entered.end(), function), entered.end()) << function;
  }
}

TEST(PcfBagToBuffer, EarlyFailuresWriteNoExportedTrace) {
  ScopedBag bag;
  TraceCapture capture;
  // Both calls fail on an output address, before tracing begins, so the capture must hold no
  // exported texts at all.
  EXPECT_EQ(run({ZAI_NO_BAG, bag, 36, nullptr, nullptr}), failed(ZAI_RC_BUFFER_ADDRESS));
  unsigned char buffer[36];
  EXPECT_EQ(run({ZAI_NO_BAG, bag, 36, buffer, nullptr}), failed(ZAI_RC_DATA_LENGTH_ADDRESS));
  EXPECT_EQ(capture.apiTexts(), Texts{});
  int32_t dataLength = 0;
  // ZAI_NO_BAG + 4 is 2, which has the form of a real handle, yet anything other than ZAI_NO_BAG
  // is refused here. This check comes after tracing begins, so the failure leaves a full entry and
  // exit, with the reason as the last text.
  EXPECT_EQ(run({ZAI_NO_BAG + 4, bag, 36, buffer, &dataLength}), failed(ZAI_RC_OPTIONS));
  Texts texts = capture.apiTexts();
  // Stops the test before front and back are used on an empty list.
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "vxBagToBuffer >>");
  EXPECT_EQ(texts.back(), apiHex32(ZAI_RC_OPTIONS));
}

}  // namespace
}  // namespace zai::test
