// The exported-call trace: its texts and labels, when it is written, where it stands among the
// checks, and how buffers are shown by the data-trace length.
#include "frame/api_trace.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/xcs/xcs_test.h"
#include "test_support.h"

namespace zai {
namespace {

using test::Codes;
using test::ScopedBag;
using test::TraceCapture;
using Texts = std::vector<std::string>;

// A data record as TraceCapture::apiTexts shows it.
std::string hex(const void* data, size_t length) {
  // The bytes are written in memory order, two lower-case digits each, after a "#" that keeps a
  // data record apart from a text. The unsigned view keeps `>> 4` within 0 to 15: the byte 0xAB
  // gives index 10, then 11, so "ab".
  static const char* digits = "0123456789abcdef";
  std::string out = "#";
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < length; i++) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}
// Takes the address of its own copy, so constants and results can be passed too. The digits follow
// the machine's byte order, as the traced value does; -1 is "#ffffffff" in either order.
std::string hex32(int32_t value) { return hex(&value, 4); }
// Covers the characters without the null byte: "AB" becomes "#4142". This is also where a traced
// string stops.
std::string hexText(const std::string& s) { return hex(s.data(), s.size()); }

// The two texts that close every entry trace, after the last output.
const Texts kCodesOut = {"Compcode      : Output Parm", "Reason        : Output Parm"};
// The last four texts of every exit trace, where each code is a label followed by its 4 bytes.
Texts codesIn(int32_t cc, int32_t rc) { return {"Compcode:", hex32(cc), "Reason:", hex32(rc)}; }

Texts join(std::initializer_list<Texts> parts) {
  Texts out;
  for (const Texts& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class ApiTraceTest : public ::testing::Test {
 protected:
  // Runs even when a failed ASSERT_ has left the test body early, so one test's trace settings do
  // not reach the next. The parameterized fixtures below inherit it.
  void TearDown() override { xcsTestTraceOff(); }
};

// Drives the writer directly, with no exported call, so that forms which no single call combines
// can stand in one trace.
TEST_F(ApiTraceTest, WriterLabelsValuesAndLetterCase) {
  int32_t bag = 2;
  int32_t bufferLength = 300;
  int64_t value64 = 0x0102030405060708;
  int32_t stringLength = 5;
  int32_t dataLength = 6;
  int32_t nested = 8;
  const unsigned char descriptor[3] = {1, 2, 3};
  // inValue keeps the address of its argument, not the value, so the variables above must live
  // until both writers have run. The label given to `nestedIn` holds on entry only; on exit that
  // parameter goes by its own name again, "ItemValue".
  TraceParam bagIn = inValue("Bag", bag), lengthIn = inValue("BufferLength", bufferLength),
             value = inValue("ItemValue", value64),
             nestedIn = inValue("ItemValue", nested).labelOnEntry("Bag:"),
             buffer = inUnshownBuffer("Buffer"),
             msgdesc = inDump("Msgdesc", descriptor, 3).textOnExit("Msgdesc       : Refer to VXPUT"),
             options = inTexts("Putmsgopts", "Putmsgopts    : Refer to VXPUT",
                               "Putmsgopts    : Refer to VXPUT");
  // inDump starts as not shown. Without this line the entry would have "NULL" in place of the
  // three descriptor bytes.
  msgdesc.shown = true;
  // The cast on the null address chooses between the 4-byte and the 8-byte outValue, which a bare
  // nullptr would leave ambiguous. `unchecked` has a good address but never gets its mark, so it
  // shows that the address alone does not make the writer read a value.
  TraceParam stringOut = outValue("Stringlength", &stringLength),
             dataOut = outValue("DataLength", &dataLength),
             ccsidOut = outValue("CodedCharSetId", static_cast<const int32_t*>(nullptr)), valueOut = outValue("ItemValue", &value64),
             unchecked = outValue("Stringlength", &stringLength);
  // Stands in for the checks an exported call makes before its outputs may be read.
  stringOut.shown = dataOut.shown = valueOut.shown = true;
  // The order of the two arrays is the order of the texts, on entry and on exit. ApiTrace holds
  // only spans over them, so they must outlive `trace`.
  TraceParam* in[] = {&bagIn, &lengthIn, &value, &nestedIn, &buffer, &msgdesc, &options};
  TraceParam* out[] = {&stringOut, &dataOut, &ccsidOut, &valueOut, &unchecked};
  ApiTrace trace{api::kTruncateBag, in, out};
  TraceCapture capture;
  writeApiEntry(trace);
  // The qualifier is needed because the using-declaration above makes plain `Codes` the type of
  // the test support, while the writer takes the library's own.
  writeApiExit(trace, zai::Codes{2, 2320});
  // The two kinds of label differ in case: "BufferLength  :" is padded to 14 characters, while the
  // value label is "Bufferlength:"; "Stringlength" and "DataLength" change in the same way.
  // "CodedCharSetId" has exactly 14 characters, so its colon follows without a blank. A value that
  // may not be read is one text, "StringLength: NULL", not a label and a second text.
  EXPECT_EQ(capture.apiTexts(),
            join({{"vxTruncateBag >>", "Bag:", hex32(2), "Bufferlength:", hex32(300), "ItemValue:",
                   hex(&value64, 8), "Bag:", hex32(8), "Buffer:", "NULL", "Msgdesc:",
                   hex(descriptor, 3), "Putmsgopts    : Refer to VXPUT",
                   "Stringlength  : Output Parm", "DataLength    : Output Parm",
                   "CodedCharSetId: Output Parm", "ItemValue     : Output Parm",
                   "Stringlength  : Output Parm"},
                  kCodesOut,
                  {"__________", "vxTruncateBag <<", "Bag           : Input  Parm",
                   "BufferLength  : Input  Parm", "ItemValue     : Input  Parm",
                   "ItemValue     : Input  Parm", "Buffer        : Input  Parm",
                   "Msgdesc       : Refer to VXPUT", "Putmsgopts    : Refer to VXPUT",
                   "StringLength:", hex32(5), "Datalength:", hex32(6), "CodedCharSetId: NULL",
                   "ItemValue:", hex(&value64, 8), "StringLength: NULL"},
                  codesIn(2, 2320)}));
}

TEST_F(ApiTraceTest, CreateBagTexts) {
  TraceCapture capture;
  int32_t handle = -99;
  Codes c;
  zaiVXCreateBag(ZAI_OPT_GROUP_BAG, &handle, &c.cc, &c.rc);
  ASSERT_EQ(c, test::kOk);
  // The handle is compared after the call, so the exit trace has to read the caller's variable
  // once the new handle is stored there, not the -99 it held on entry.
  EXPECT_EQ(capture.apiTexts(),
            join({{"vxCreateBag >>", "Options:", hex32(64), "Bag           : Output Parm"},
                  kCodesOut,
                  {"vxCreateBag <<", "Options       : Input  Parm", "Bag:", hex32(handle)},
                  codesIn(0, 0)}));
  // Gives the bag back; its own trace texts are not looked at.
  zaiVXDeleteBag(&handle, &c.cc, &c.rc);
}

TEST_F(ApiTraceTest, CreateBagRefusedAfterTheTraceShowsTheHandleUnchanged) {
  TraceCapture capture;
  // A recognizable start value: if the refused call stored anything here, the exit trace would no
  // longer show 77.
  int32_t handle = 77;
  Codes c;
  zaiVXCreateBag(ZAI_OPT_SYSTEM_BAG, &handle, &c.cc, &c.rc);
  EXPECT_EQ(c, test::failed(ZAI_RC_OPTIONS));
  EXPECT_EQ(capture.apiTexts(),
            join({{"vxCreateBag >>", "Options:", hex32(32), "Bag           : Output Parm"},
                  kCodesOut,
                  {"vxCreateBag <<", "Options       : Input  Parm", "Bag:", hex32(77)},
                  codesIn(2, 2046)}));
}

TEST_F(ApiTraceTest, DeleteBagShowsTheHandleOnEntryAndExit) {
  int32_t handle = -99;
  Codes c;
  zaiVXCreateBag(ZAI_OPT_NONE, &handle, &c.cc, &c.rc);
  ASSERT_EQ(c, test::kOk);
  // A copy is needed because the delete overwrites `handle` with -1, and the entry trace must be
  // compared with the value before that.
  const int32_t created = handle;
  // Started only after the create, so the captured texts begin with the delete.
  TraceCapture capture;
  zaiVXDeleteBag(&handle, &c.cc, &c.rc);
  ASSERT_EQ(c, test::kOk);
  EXPECT_EQ(capture.apiTexts(), join({{"vxDeleteBag >>", "Bag:", hex32(created)}, kCodesOut,
                                      {"vxDeleteBag <<", "Bag:", hex32(-1)}, codesIn(0, 0)}));
  // A handle that names no bag fails after the entry trace.
  int32_t stale = 3;
  zaiVXDeleteBag(&stale, &c.cc, &c.rc);
  EXPECT_EQ(c, test::failed(ZAI_RC_BAG_HANDLE));
  // Compared with the second call's texts alone, so the test relies on the earlier apiTexts()
  // having removed those of the first delete. The handle stays 3, as only a successful delete sets
  // it to -1.
  EXPECT_EQ(capture.apiTexts(), join({{"vxDeleteBag >>", "Bag:", hex32(3)}, kCodesOut,
                                      {"vxDeleteBag <<", "Bag:", hex32(3)}, codesIn(2, 2320)}));
}

TEST_F(ApiTraceTest, CountItemsTexts) {
  ScopedBag bag;
  TraceCapture capture;
  // Differs from the result, so the 9 on exit must have been stored by the call. A bag to which
  // the test added nothing already counts 9 items under ZAI_SEL_ALL.
  int32_t count = -1;
  Codes c;
  zaiVXCountItems(bag, ZAI_SEL_ALL, &count, &c.cc, &c.rc);
  ASSERT_EQ(c, test::kOk);
  EXPECT_EQ(capture.apiTexts(),
            join({{"vxCountItems >>", "Bag:", hex32(bag), "Selector:", hex32(ZAI_SEL_ALL),
                   "ItemCount     : Output Parm"},
                  kCodesOut,
                  {"vxCountItems <<", "Bag           : Input  Parm", "Selector      : Input  Parm",
                   "ItemCount:", hex32(9)},
                  codesIn(0, 0)}));
}

TEST_F(ApiTraceTest, TruncateBagExitBeginsWithARule) {
  ScopedBag bag;
  TraceCapture capture;
  Codes c;
  zaiVXTruncateBag(bag, 0, &c.cc, &c.rc);
  ASSERT_EQ(c, test::kOk);
  // The rule is a text of its own, written from the call's exitPrefix before the name, so the name
  // is the second text of this exit and not the first.
  EXPECT_EQ(capture.apiTexts(),
            join({{"vxTruncateBag >>", "Bag:", hex32(bag), "ItemCount:", hex32(0)}, kCodesOut,
                  {"__________", "vxTruncateBag <<", "Bag           : Input  Parm",
                   "ItemCount     : Input  Parm"},
                  codesIn(0, 0)}));
}

TEST_F(ApiTraceTest, PadAndTrimTexts) {
  TraceCapture capture;
  // No room for a null byte: the padded result fills all 8 bytes, and the trace shows it by
  // length, not up to a terminator.
  char field[8];
  Codes c;
  zaiVXPad("ABC", 8, field, &c.cc, &c.rc);
  ASSERT_EQ(c, test::kOk);
  EXPECT_EQ(capture.apiTexts(),
            join({{"vxPad >>", "String:", hexText("ABC"), "Bufferlength:", hex32(8),
                   "Buffer        : Output Parm"},
                  kCodesOut,
                  {"vxPad <<", "String        : Input  Parm", "BufferLength  : Input  Parm",
                   "Buffer:", hexText("ABC     ")},
                  codesIn(0, 0)}));

  // A null string is accepted and counts as empty, so the field becomes two blanks. On entry it is
  // the single text "String: NULL".
  zaiVXPad(nullptr, 2, field, &c.cc, &c.rc);
  EXPECT_EQ(capture.apiTexts(),
            join({{"vxPad >>", "String: NULL", "Bufferlength:", hex32(2),
                   "Buffer        : Output Parm"},
                  kCodesOut,
                  {"vxPad <<", "String        : Input  Parm", "BufferLength  : Input  Parm",
                   "Buffer:", hexText("  ")},
                  codesIn(0, 0)}));

  // Ten characters into eight: the call ends with a warning, and the output is still shown, cut to
  // "ABCDEFGH".
  zaiVXPad("ABCDEFGHIJ", 8, field, &c.cc, &c.rc);
  ASSERT_EQ(c, test::warned(ZAI_RC_STRING_TRUNCATED));
  Texts texts = capture.apiTexts();
  ASSERT_GE(texts.size(), 4u);
  // The last six texts are the buffer's label, its bytes and the four texts of the codes.
  EXPECT_EQ(Texts(texts.end() - 6, texts.end()),
            join({{"Buffer:", hexText("ABCDEFGH")}, codesIn(1, 2311)}));

  // Four characters at most, plus the null byte that the trim adds.
  char string[5];
  zaiVXTrim(4, "AB  ", string, &c.cc, &c.rc);
  ASSERT_EQ(c, test::kOk);
  EXPECT_EQ(capture.apiTexts(),
            join({{"vxTrim >>", "Bufferlength:", hex32(4), "Buffer:", hexText("AB  "),
                   "String        : Output Parm"},
                  kCodesOut,
                  {"vxTrim <<", "BufferLength  : Input  Parm", "Buffer        : Input  Parm",
                   "String:", hexText("AB")},
                  codesIn(0, 0)}));
}

TEST_F(ApiTraceTest, InquireStringLabelsFollowTheLetterCaseRules) {
  ScopedBag bag;
  Codes c;
  // Done before the capture starts, so the texts of the add do not mix with those of the inquiry.
  zaiVXAddString(bag, 2001, -1, "HELLO", &c.cc, &c.rc);
  ASSERT_EQ(c, test::kOk);
  TraceCapture capture;
  char buffer[8];
  int32_t length = -1;
  zaiVXInquireString(bag, 2001, 0, 8, buffer, &length, nullptr, &c.cc, &c.rc);
  ASSERT_EQ(c, test::kOk);
  // The expected buffer bytes are taken from `buffer` itself, so this checks that the trace shows
  // all 8 bytes as the call left them, not what follows "HELLO". The string length is 5, and the
  // null address for the character set gives one "NULL" text.
  EXPECT_EQ(capture.apiTexts(),
            join({{"vxInquireString >>", "Bag:", hex32(bag), "Selector:", hex32(2001),
                   "ItemIndex:", hex32(0), "Bufferlength:", hex32(8),
                   "Buffer        : Output Parm", "Stringlength  : Output Parm",
                   "CodedCharSetId: Output Parm"},
                  kCodesOut,
                  {"vxInquireString <<", "Bag           : Input  Parm",
                   "Selector      : Input  Parm", "ItemIndex     : Input  Parm",
                   "BufferLength  : Input  Parm", "Buffer:", hex(buffer, 8), "StringLength:",
                   hex32(5), "CodedCharSetId: NULL"},
                  codesIn(0, 0)}));
}

TEST_F(ApiTraceTest, ZeroLengthOrNullBufferIsShownAsNull) {
  // The writer tests for a null address or a zero length before it looks at the data-trace length,
  // so even 0 gives "NULL" and not "< Data suppressed >".
  for (int32_t s : {-2, -1, 0, 16}) {
    // The third setting is the data-trace length.
    TraceCapture capture({true, 0x1, s, false, true});
    char string[1];
    Codes c;
    zaiVXTrim(0, nullptr, string, &c.cc, &c.rc);
    ASSERT_EQ(c, test::kOk);
    Texts texts = capture.apiTexts();
    ASSERT_GE(texts.size(), 5u);
    // Entry texts by index: 0 is the name, 1 and 2 are the length's label and bytes, 3 is the
    // buffer's label, and 4 is what stands for its bytes.
    EXPECT_EQ(texts[3], "Buffer:") << s;
    EXPECT_EQ(texts[4], "NULL") << s;
    zaiVXPad("", 0, nullptr, &c.cc, &c.rc);
    ASSERT_EQ(c, test::kOk);
    texts = capture.apiTexts();
    ASSERT_GE(texts.size(), 6u);
    // In a pad the buffer is an output, so it is looked for on exit, just before the four texts of
    // the codes.
    EXPECT_EQ(Texts(texts.end() - 6, texts.end() - 4), (Texts{"Buffer:", "NULL"})) << s;
  }
}

// A buffer by the data-trace length S.
struct BufferCase {
  int32_t s;
  int32_t length;
  // The outcome expected for this setting and length; it selects how the test builds the expected
  // texts.
  enum Shown { kWhole, kFirst, kEnds, kSuppressed } shown;
  int32_t first = 0;  // kFirst
};

class BufferTraceTest : public ApiTraceTest, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(BufferTraceTest, ShownBySetting) {
  const BufferCase& b = GetParam();
  std::string buffer;
  // Letters only, so the trim has no blanks to remove. As the pattern repeats every 26 bytes, the
  // two ends of a split buffer differ: with 200 bytes the last 64 start at offset 136, and 136 %
  // 26 = 6, so at "G" and not "A".
  for (int32_t i = 0; i < b.length; i++) buffer += static_cast<char>('A' + i % 26);
  Texts expected;
  switch (b.shown) {
    case BufferCase::kWhole:
      expected = {hexText(buffer)};
      break;
    case BufferCase::kFirst:
      expected = {hexText(buffer.substr(0, b.first))};
      break;
    case BufferCase::kEnds:
      expected = {hexText(buffer.substr(0, 64)), "..............",
                  hexText(buffer.substr(buffer.size() - 64))};
      break;
    case BufferCase::kSuppressed:
      expected = {"< Data suppressed >"};
      break;
  }
  TraceCapture capture({true, 0x1, b.s, false, true});
  // One byte more than the input, for the null byte when nothing is trimmed.
  std::string string(buffer.size() + 1, '\0');
  Codes c;
  zaiVXTrim(b.length, buffer.data(), string.data(), &c.cc, &c.rc);
  ASSERT_EQ(c, test::kOk);
  Texts texts = capture.apiTexts();
  ASSERT_GE(texts.size(), 4 + expected.size());
  EXPECT_EQ(texts[3], "Buffer:");
  EXPECT_EQ(Texts(texts.begin() + 4, texts.begin() + 4 + static_cast<long>(expected.size())),
            expected);
  // The next parameter must follow at once, which proves that no further piece of the buffer was
  // written.
  EXPECT_EQ(texts[4 + expected.size()], "String        : Output Parm");
}

// The cases stand on both sides of each limit. At 127 bytes the buffer is whole, while at 128 it
// is split although the two 64-byte ends already cover it all. -7 acts as -2 does, since every
// negative value but -1 takes that path. A setting of 500 is cut to the buffer's 200 bytes.
INSTANTIATE_TEST_SUITE_P(Lengths, BufferTraceTest,
                         ::testing::Values(BufferCase{-2, 200, BufferCase::kEnds},
                                           BufferCase{16, 200, BufferCase::kFirst, 16},
                                           BufferCase{0, 200, BufferCase::kSuppressed},
                                           BufferCase{-1, 200, BufferCase::kWhole},
                                           BufferCase{-2, 100, BufferCase::kWhole},
                                           BufferCase{-2, 127, BufferCase::kWhole},
                                           BufferCase{-2, 128, BufferCase::kEnds},
                                           BufferCase{-7, 300, BufferCase::kEnds},
                                           BufferCase{1, 200, BufferCase::kFirst, 1},
                                           BufferCase{200, 200, BufferCase::kWhole},
                                           BufferCase{500, 200, BufferCase::kWhole},
                                           BufferCase{0, 5, BufferCase::kSuppressed}));

// When the exported-call trace is written: the thread's flag with option bit 0, or the process
// switch; the shared word does not count.
struct SwitchCase {
  // Becomes part of the test's name, so it must be unique in its list and made of letters and
  // digits.
  const char* name;
  XcsTraceSettings settings;
  bool written;
};

class ApiTraceSwitchTest : public ApiTraceTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(ApiTraceSwitchTest, WrittenByThreadBitOrProcessSwitch) {
  TraceCapture capture(GetParam().settings);
  char field[4];
  Codes c;
  zaiVXPad("A", 4, field, &c.cc, &c.rc);
  ASSERT_EQ(c, test::kOk);
  // Checks only whether there are any texts; what they say is covered by the tests above.
  EXPECT_EQ(capture.apiTexts().empty(), !GetParam().written);
}

// 0xC0000 has bit 0 clear, so an active thread writes nothing. The process switch is enough on its
// own, with the thread inactive and no option set. The first two cases differ only in the last
// setting, the shared word, and give the same result.
INSTANTIATE_TEST_SUITE_P(
    Settings, ApiTraceSwitchTest,
    ::testing::Values(SwitchCase{"ThreadBit", {true, 0x1, -1, false, true}, true},
                      SwitchCase{"ThreadBitNoSharedWord", {true, 0x1, -1, false, false}, true},
                      SwitchCase{"ThreadParmsBitsOnly", {true, 0xC0000, -1, false, true}, false},
                      SwitchCase{"ThreadInactive", {false, 0x1, -1, false, true}, false},
                      SwitchCase{"ProcessSwitch", {false, 0, -1, true, false}, true}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

// A call whose early check fails writes its entry and exit records, and no exported-call trace.
struct EarlyCase {
  const char* name;
  // The function number that the entry and exit records must carry.
  uint16_t function;
  std::function<void(Codes&)> call;
  int32_t reason;
};

class EarlyCheckTest : public ApiTraceTest, public ::testing::WithParamInterface<EarlyCase> {};

TEST_P(EarlyCheckTest, WritesRecordsButNoExportedCallTrace) {
  const EarlyCase& e = GetParam();
  TraceCapture capture;
  Codes c;
  e.call(c);
  EXPECT_EQ(c, test::failed(e.reason));
  // Takes the raw records instead of apiTexts(), because the entry and exit records are wanted
  // here as well.
  std::vector<XcsTraceRecord> records = capture.take();
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records.front().kind, XcsTraceRecord::Kind::kEntry);
  EXPECT_EQ(records.front().function, e.function);
  EXPECT_EQ(records.back().kind, XcsTraceRecord::Kind::kExit);
  EXPECT_EQ(records.back().function, e.function);
  EXPECT_EQ(records.back().reason, e.reason);
  // Neither texts nor data of the exported-call trace may appear anywhere between the first and
  // the last record.
  for (const XcsTraceRecord& r : records) {
    EXPECT_NE(r.kind, XcsTraceRecord::Kind::kText) << r.text;
    EXPECT_NE(r.kind, XcsTraceRecord::Kind::kDataApi);
  }
}

// The first case also passes 3, a handle that names no bag, yet the reason is the item count: the
// output address is checked before the handle. The pad case likewise has a null buffer besides its
// length of -1, and the length is what gets reported.
INSTANTIATE_TEST_SUITE_P(
    Calls, EarlyCheckTest,
    ::testing::Values(
        EarlyCase{"CountItemsNullCount", 107,
                  [](Codes& c) { zaiVXCountItems(3, ZAI_SEL_ALL, nullptr, &c.cc, &c.rc); },
                  ZAI_RC_ITEM_COUNT},
        EarlyCase{"CreateBagNullBag", 93,
                  [](Codes& c) { zaiVXCreateBag(0, nullptr, &c.cc, &c.rc); }, ZAI_RC_BAG_HANDLE},
        EarlyCase{"DeleteBagNullBag", 94,
                  [](Codes& c) { zaiVXDeleteBag(nullptr, &c.cc, &c.rc); }, ZAI_RC_BAG_HANDLE},
        EarlyCase{"PadNegativeLength", 113,
                  [](Codes& c) { zaiVXPad("A", -1, nullptr, &c.cc, &c.rc); },
                  ZAI_RC_BUFFER_LENGTH},
        EarlyCase{"TrimNullString", 114,
                  [](Codes& c) { zaiVXTrim(2, "AB", nullptr, &c.cc, &c.rc); },
                  ZAI_RC_STRING_ADDRESS}),
    [](const ::testing::TestParamInfo<EarlyCase>& info) { return std::string(info.param.name); });

TEST_F(ApiTraceTest, CountItemsWithNullCountOnABag) {
  // With a real bag the result is the same as with the bad handle in the list above, so the early
  // failure does not depend on the handle.
  ScopedBag bag;
  TraceCapture capture;
  Codes c;
  zaiVXCountItems(bag, ZAI_SEL_ALL, nullptr, &c.cc, &c.rc);
  EXPECT_EQ(c, test::failed(ZAI_RC_ITEM_COUNT));
  EXPECT_TRUE(capture.apiTexts().empty());
}

TEST_F(ApiTraceTest, ChecksAfterTheTraceKeepBothTraces) {
  TraceCapture capture;
  // Left at -1 by the failing call. Its address has passed the check by then, so the exit trace
  // shows the value although the call failed.
  int32_t count = -1;
  Codes c;
  zaiVXCountItems(3, ZAI_SEL_ALL, &count, &c.cc, &c.rc);
  EXPECT_EQ(c, test::failed(ZAI_RC_BAG_HANDLE));
  EXPECT_EQ(capture.apiTexts(),
            join({{"vxCountItems >>", "Bag:", hex32(3), "Selector:", hex32(ZAI_SEL_ALL),
                   "ItemCount     : Output Parm"},
                  kCodesOut,
                  {"vxCountItems <<", "Bag           : Input  Parm", "Selector      : Input  Parm",
                   "ItemCount:", hex32(-1)},
                  codesIn(2, 2320)}));
  // An add of a string makes all its checks first and writes both traces whatever they found.
  zaiVXAddString(3, 2001, -1, "AB", &c.cc, &c.rc);
  EXPECT_EQ(c, test::failed(ZAI_RC_BAG_HANDLE));
  Texts texts = capture.apiTexts();
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(texts.front(), "vxAddString >>");
  // Whatever the parameters in between look like, the exit trace must end with the codes the
  // caller received.
  EXPECT_EQ(Texts(texts.end() - 4, texts.end()), codesIn(2, 2320));
}

}  // namespace
}  // namespace zai
