// Putting bags on queues and getting them back: the checks in their order, what goes on the
// queue, the get loop with its longer buffers, discarding, and the trace texts.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <string>
#include <vector>

#include "exec_test_support.h"
#include "platform/vxic/vxic_test.h"
#include "test_support.h"
#include "zai.h"

namespace zai::test {
namespace {

// Runs zaiVXPutBag and zaiVXGetBag against a queue manager and a local queue that the fixture
// builds anew for each test. The fixture's put and get helpers return the codes of a call, which
// tests compare with what they expect and then back up with the queue depth, the raw message, a
// dump of the bag or captured trace texts. Conditions that are hard to reach with real messages
// come from scripted get results, injected memory faults and protected pages. Guards undo scripts
// and faults when their scope ends, so the tests stay independent of one another.
constexpr char kQueue[] = "APP.BAGS";

// The exported-call trace of a put or get that succeeded.
std::vector<std::string> expectedTrace(const std::string& name, const std::string& call,
                                       int32_t hconn, int32_t hobj, const std::string& descriptor,
                                       int32_t bag) {
  // The label is padded to 14 characters, as the trace pads its names, so "VXGET" gives
  // "Getmsgopts    : Refer to VXGET". A call string other than "VXPUT" is taken as a get.
  const std::string options = call == "VXPUT" ? "Putmsgopts" : "Getmsgopts";
  const std::string refer = options + "    : Refer to " + call;
  // The first twelve texts are the entry trace and the last ten the exit trace. Inputs show their
  // values on entry and just labels on exit, while the two codes do the reverse. The options refer
  // to the layer's call both times.
  return {name + " >>",
          "Hconn:",
          apiHex32(hconn),
          "Hobj:",
          apiHex32(hobj),
          "Msgdesc:",
          descriptor,
          refer,
          "Bag:",
          apiHex32(bag),
          "Compcode      : Output Parm",
          "Reason        : Output Parm",
          name + " <<",
          "Hconn         : Input  Parm",
          "Hobj          : Input  Parm",
          "Msgdesc       : Refer to " + call,
          refer,
          "Bag           : Input  Parm",
          "Compcode:",
          apiHex32(0),
          "Reason:",
          apiHex32(0)};
}

// Clears scripted results even when an ASSERT leaves the test early; otherwise unused ones could
// answer a get in a later test.
struct ScriptGuard {
  ~ScriptGuard() { vxicTestClearScripts(); }
};

class PutGetTest : public ::testing::Test {
 protected:
  PutGetTest() : queue_(qm_, kQueue) {}

  // The caller's own descriptor and options are passed by address, so a test can look afterwards
  // at what the call wrote into them.
  Codes put(int32_t bag, VXMD* md, VXPMO* pmo) {
    Codes c;
    zaiVXPutBag(qm_.hconn(), queue_.output(), md, pmo, bag, &c.cc, &c.rc);
    return c;
  }
  // Builds a fresh descriptor and options for each put, so nothing written by one put is carried
  // into the next.
  Codes put(int32_t bag, const char* format = kPcfFormatPcf) {
    VXMD md = pcfDescriptor(format);
    VXPMO pmo = VXPMO_DEFAULT;
    return put(bag, &md, &pmo);
  }
  Codes get(int32_t bag, VXMD* md, VXGMO* gmo) {
    Codes c;
    zaiVXGetBag(qm_.hconn(), queue_.input(), md, gmo, bag, &c.cc, &c.rc);
    return c;
  }
  // Starts from a default descriptor each time, because a get leaves the message's identifiers in
  // the one it was given.
  Codes get(int32_t bag) {
    VXMD md = VXMD_DEFAULT;
    VXGMO gmo = VXGMO_DEFAULT;
    return get(bag, &md, &gmo);
  }
  int32_t depth() { return qm_.depth(kQueue); }
  // The raw bytes and descriptor of the next message.
  std::vector<unsigned char> getRaw(VXMD* md) {
    // Calls the layer's get directly, with no bag involved, so tests can examine the header bytes
    // as they were sent. The message is removed from the queue.
    std::vector<unsigned char> buffer(100000);
    VXGMO gmo = VXGMO_DEFAULT;
    int32_t length = 0, cc = 0, rc = 0;
    VXGET(qm_.hconn(), queue_.input(), md, &gmo, static_cast<int32_t>(buffer.size()), buffer.data(),
          &length, &cc, &rc);
    // An ASSERT can't be used in a function that returns a value. A failed get therefore returns
    // an empty vector, and callers must check its size before they read header fields.
    EXPECT_EQ(cc, 0) << rc;
    buffer.resize(cc == 0 ? static_cast<size_t>(length) : 0);
    return buffer;
  }

  // The queue manager must be declared before the queue: members are built in this order and
  // destroyed in reverse, so the queue goes while its manager still exists.
  QueueManager qm_;
  LocalQueue queue_;
};

// A user bag of 30 items: integers and strings.
void fill(int32_t bag, int32_t items = 30) {
  // Even items are integers and odd ones strings, each with its own selector: item 2 is selector
  // 102 with value 14, and item 3 is selector 3003 with "value 3".
  Codes c;
  for (int32_t i = 0; i < items; i++) {
    if (i % 2 == 0) {
      zaiVXAddInteger(bag, 100 + i, i * 7, &c.cc, &c.rc);
    } else {
      std::string s = "value " + std::to_string(i);
      zaiVXAddString(bag, 3000 + i, static_cast<int32_t>(s.size()), s.data(), &c.cc, &c.rc);
    }
    // A failed ASSERT here returns from fill and not from the test that called it.
    ASSERT_EQ(c, kOk);
  }
}

// ---- Put -------------------------------------------------------------------------------------

TEST_F(PutGetTest, PutChecksInOrderAndSendsNothingOnFailure) {
  ScopedBag bag;
  ScopedBag group(ZAI_OPT_GROUP_BAG);
  ScopedBag gone;
  // The handle is copied first because the delete is given the address of the original and may
  // change it.
  int32_t goneHandle = gone;
  {
    Codes c;
    zaiVXDeleteBag(gone.address(), &c.cc, &c.rc);
  }
  // Rows with two bad inputs fix the order of the checks: encoding 273 with a blank format must
  // report the encoding, and a blank format without a bag must report the format.
  struct Case {
    const char* what;
    int32_t encoding;
    const char* format;
    int32_t bag;
    Codes expected;
  } cases[] = {
      {"encoding 273", 273, kPcfFormatPcf, bag, failed(ZAI_RC_ENCODING)},
      {"blank format", 546, "        ", bag, failed(ZAI_RC_FORMAT)},
      {"format cut short", 546, "VXPCF  X", bag, failed(ZAI_RC_FORMAT)},
      {"encoding before format", 273, "        ", bag, failed(ZAI_RC_ENCODING)},
      {"no bag", 546, kPcfFormatPcf, ZAI_NO_BAG, failed(ZAI_RC_BAG_HANDLE)},
      {"deleted bag", 546, kPcfFormatPcf, goneHandle, failed(ZAI_RC_BAG_HANDLE)},
      {"format before bag", 546, "        ", ZAI_NO_BAG, failed(ZAI_RC_FORMAT)},
      {"group bag", 546, kPcfFormatPcf, group, failed(ZAI_RC_BAG_KIND)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    VXMD md = pcfDescriptor(k.format);
    md.Encoding = k.encoding;
    VXPMO pmo = VXPMO_DEFAULT;
    EXPECT_EQ(put(k.bag, &md, &pmo), k.expected);
    EXPECT_EQ(depth(), 0);
  }
}

TEST_F(PutGetTest, PutRefusesAnUnusableDescriptorBeforeTheTrace) {
  ScopedBag bag;
  Pages pages(1);
  // The page can be read but not written, so the refusal shows that a put needs a writable
  // descriptor.
  pages.protect(0, PROT_READ);
  VXPMO pmo = VXPMO_DEFAULT;
  TraceCapture trace;
  for (void* md : {static_cast<void*>(nullptr), static_cast<void*>(pages.page(0))}) {
    Codes c;
    zaiVXPutBag(qm_.hconn(), queue_.output(), md, &pmo, bag, &c.cc, &c.rc);
    EXPECT_EQ(c, failed(ZAI_RC_MSG_DESCRIPTOR));
  }
  // A descriptor that ends 4 bytes short of its page is refused as well.
  Pages rw(2);
  rw.protect(1, PROT_NONE);
  Codes c;
  // The record starts 4 bytes too late to fit on the first page, so its last 4 bytes fall on the
  // page without access. Checking its first byte alone would not notice this.
  zaiVXPutBag(qm_.hconn(), queue_.output(), rw.end(0) - sizeof(VXMD) + 4, &pmo, bag, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(ZAI_RC_MSG_DESCRIPTOR));
  EXPECT_TRUE(trace.apiTexts().empty());
  EXPECT_EQ(depth(), 0);
}

TEST_F(PutGetTest, TheBagsOwnCommandIsWrittenAndItsRulesHold) {
  ScopedBag command(ZAI_OPT_ADMIN_BAG);
  Codes c;
  zaiVXSetInteger(command, ZAI_SEL_COMMAND, ZAI_INDEX_ONLY, 13, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  // The command is set, but the bag still lacks a parameter it must have. Adding string 2016 below
  // is the one change that lets the same put succeed.
  EXPECT_EQ(put(command, kPcfFormatAdmin), failed(ZAI_RC_PARAMETER_MISSING));
  EXPECT_EQ(depth(), 0);
  zaiVXAddString(command, 2016, -1, "APP.*", &c.cc, &c.rc);
  ASSERT_EQ(put(command, kPcfFormatAdmin), kOk);
  VXMD got = VXMD_DEFAULT;
  std::vector<unsigned char> m = getRaw(&got);
  // An ASSERT, so that the header reads below can't run past a short or empty buffer.
  ASSERT_GE(m.size(), 36u);
  EXPECT_EQ(load32(m.data() + PcfHeaderLayout::kCommand), 13);
  EXPECT_EQ(load32(m.data() + PcfHeaderLayout::kType), PCF_COMMAND);
}

TEST_F(PutGetTest, PutOptionsReachTheLayerUnchanged) {
  ScopedBag bag;
  VXMD md = pcfDescriptor();
  // The expected reason has the layer's VX_ prefix, so null options are not caught by a check of
  // the library's own.
  EXPECT_EQ(put(bag, &md, nullptr), failed(VX_RC_PUT_OPTIONS));
  VXPMO pmo = VXPMO_DEFAULT;
  pmo.Options = 0x40000000;
  EXPECT_EQ(put(bag, &md, &pmo), failed(VX_RC_PUT_OPTIONS));
  EXPECT_EQ(depth(), 0);
}

TEST_F(PutGetTest, AUserBagGoesAsAUserMessageWithTheCallersTypeAndFormat) {
  ScopedBag bag;
  fill(bag, 3);
  VXMD md = pcfDescriptor(kPcfFormatPcf);
  md.MsgType = VX_MT_REQUEST;
  VXPMO pmo = VXPMO_DEFAULT;
  ASSERT_EQ(put(bag, &md, &pmo), kOk);
  // The bytes are compared with 24 zero bytes; a difference means that the identifier was written
  // back into the caller's descriptor. The last check then finds the same identifier on the
  // message.
  EXPECT_NE(std::memcmp(md.MsgId, std::string(24, '\0').data(), 24), 0)
      << "the put filled in the caller's message identifier";
  VXMD got = VXMD_DEFAULT;
  std::vector<unsigned char> m = getRaw(&got);
  ASSERT_GE(m.size(), 36u);
  EXPECT_EQ(load32(m.data() + PcfHeaderLayout::kType), PCF_USER);
  EXPECT_EQ(load32(m.data() + PcfHeaderLayout::kParameterCount), 3);
  EXPECT_EQ(got.MsgType, VX_MT_REQUEST);
  EXPECT_EQ(std::memcmp(got.Format, kPcfFormatPcf, 8), 0);
  EXPECT_EQ(std::memcmp(got.MsgId, md.MsgId, 24), 0);
}

// A system bag is refused as the target of a get, in GetChecksComeBeforeAnyGet, but a put just
// reads it.
TEST_F(PutGetTest, ASystemBagCanBePut) {
  ScopedSystemBag bag;
  EXPECT_EQ(put(bag), kOk);
  EXPECT_EQ(depth(), 1);
}

TEST_F(PutGetTest, PutTraceShowsTheDescriptorAndRefersToThePutForTheOptions) {
  ScopedBag bag;
  VXMD md = pcfDescriptor();
  VXPMO pmo = VXPMO_DEFAULT;
  // Copied before the call because the put writes into md, while the entry trace shows the bytes
  // as they were on entry.
  VXMD before = md;
  int32_t hconn = qm_.hconn();
  int32_t hobj = queue_.output();
  std::vector<std::string> texts;
  {
    TraceCapture trace;
    ASSERT_EQ(put(bag, &md, &pmo), kOk);
    texts = trace.apiTexts();
  }
  // A put shows the whole descriptor, whereas the get trace test at the end expects only 96 bytes.
  std::vector<std::string> expected =
      expectedTrace("vxPutBag", "VXPUT", hconn, hobj, apiHex(&before, sizeof before), bag);
  EXPECT_EQ(texts, expected);
}

// ---- Get -------------------------------------------------------------------------------------

TEST_F(PutGetTest, ABagOfThirtyItemsComesBackAsItWent) {
  ScopedBag out;
  fill(out);
  ASSERT_EQ(put(out), kOk);
  ScopedBag in;
  Codes c;
  // This item is not in the bag that was sent, so equal dumps prove that a get replaces the old
  // contents and does not add to them.
  zaiVXAddInteger(in, 1, 1, &c.cc, &c.rc);
  VXMD md = VXMD_DEFAULT;
  VXGMO gmo = VXGMO_DEFAULT;
  ASSERT_EQ(get(in, &md, &gmo), kOk);
  EXPECT_EQ(dumpBag(in), dumpBag(out));
  EXPECT_EQ(std::memcmp(md.Format, kPcfFormatPcf, 8), 0) << "the descriptor of the message got";
  EXPECT_EQ(depth(), 0);
}

TEST_F(PutGetTest, AMessageLongerThan4096BytesIsReadWithASecondGet) {
  ScopedBag out;
  // The string alone is longer than the first buffer of 4096 bytes, so the first get must fail and
  // report the length needed.
  std::string text(10000, 'q');
  Codes c;
  zaiVXAddString(out, 3001, static_cast<int32_t>(text.size()), text.data(), &c.cc, &c.rc);
  ASSERT_EQ(put(out), kOk);
  ScopedBag in;
  std::vector<XcsTraceRecord> records;
  {
    TraceCapture trace;
    ASSERT_EQ(get(in), kOk);
    records = trace.take();
  }
  EXPECT_EQ(dumpBag(in), dumpBag(out));
  int gets = 0;
  for (const XcsTraceRecord& r : records) {
    // Each call of the get function leaves one entry record, counted here by its function number
    // 143: one for the first buffer and one for the longer one.
    if (r.kind == XcsTraceRecord::Kind::kEntry && r.function == 143) gets++;
  }
  EXPECT_EQ(gets, 2);
}

TEST_F(PutGetTest, TheBufferGrowsToThreeTimesAReportedLengthThatWasTheBuffer) {
  ScopedBag out;
  // Four items make a short message, so the truncated results come from the script alone. The
  // third get has no script left and reads the real message.
  fill(out, 4);
  ASSERT_EQ(put(out), kOk);
  ScriptGuard scripts;
  ScopedBag in;
  // 4096 bytes: 2080 with 5000; 5000 bytes: 2080 with 5000 again; 15000 bytes: the message.
  vxicTestScript(VXIC_TEST_GET, 0, 2, VX_CC_FAILED, VX_RC_TRUNCATED, 5000);
  EXPECT_EQ(get(in), kOk);
  EXPECT_EQ(dumpBag(in), dumpBag(out));

  // Once more 2080 with the same length ends the call; the message stays.
  ASSERT_EQ(put(out), kOk);
  // The third scripted result meets the buffer of 3 * 5000 = 15000 bytes, and the call gives up
  // there instead of growing again.
  vxicTestScript(VXIC_TEST_GET, 0, 3, VX_CC_FAILED, VX_RC_TRUNCATED, 5000);
  EXPECT_EQ(get(in), failed(ZAI_RC_TRUNCATED));
  EXPECT_EQ(depth(), 1);
}

TEST_F(PutGetTest, ThreeTimesALengthPastTwoGigabytesEndsAsStillTooLong) {
  ScriptGuard scripts;
  ScopedBag in;
  // The second get reports its own buffer length again, which calls for 3 * 800000000 = 2400000000
  // bytes. That is above 2147483647, the largest int32_t, so there is no third get.
  vxicTestScript(VXIC_TEST_GET, 0, 2, VX_CC_FAILED, VX_RC_TRUNCATED, 800000000);
  EXPECT_EQ(get(in), failed(ZAI_RC_TRUNCATED));
}

TEST_F(PutGetTest, NoMemoryForTheFirstOrALongerBuffer) {
  ScopedBag out;
  std::string text(10000, 'q');
  Codes c;
  zaiVXAddString(out, 3001, static_cast<int32_t>(text.size()), text.data(), &c.cc, &c.rc);
  ASSERT_EQ(put(out), kOk);
  ScopedBag in;
  // With 1 the first buffer can't be had; with 2 the longer one can't, after a get has already
  // reported the length. The guard sits inside the loop so each round sets its own fault.
  for (int n : {1, 2}) {
    FaultGuard guard;
    xcsTestFailAfter(XcsFault::kMemory, n);
    EXPECT_EQ(get(in), failed(ZAI_RC_NO_STORAGE)) << n;
  }
  EXPECT_EQ(depth(), 1) << "the long message stays queued";
}

TEST_F(PutGetTest, WithoutABagTheMessageIsRemovedWhateverItsLength) {
  ScopedBag out;
  std::string text(10000, 'q');
  Codes c;
  zaiVXAddString(out, 3001, static_cast<int32_t>(text.size()), text.data(), &c.cc, &c.rc);
  ASSERT_EQ(put(out), kOk);
  // Two messages are queued so that a depth of 1 after the first discard shows that a call removes
  // exactly one.
  ASSERT_EQ(put(out), kOk);
  VXMD md = VXMD_DEFAULT;
  VXGMO gmo = VXGMO_DEFAULT;
  gmo.Options = VX_GMO_NO_SYNCPOINT | VX_GMO_WAIT;
  // With a zero interval the get on the emptied queue returns at once, although the wait option is
  // set.
  gmo.WaitInterval = 0;
  VXGMO before = gmo;
  EXPECT_EQ(get(ZAI_NO_BAG, &md, &gmo), kOk);
  // The caller did not ask to accept truncation, so its options must read the same after the call,
  // however the discard was done.
  EXPECT_EQ(gmo.Options, before.Options);
  EXPECT_EQ(depth(), 1);
  md = VXMD_DEFAULT;  // the get left the first message's identifiers in it
  EXPECT_EQ(get(ZAI_NO_BAG, &md, &gmo), kOk);
  md = VXMD_DEFAULT;
  EXPECT_EQ(get(ZAI_NO_BAG, &md, &gmo), failed(ZAI_RC_NO_MESSAGE));
  EXPECT_EQ(gmo.Options, before.Options) << "restored after a failed get too";
  EXPECT_EQ(depth(), 0);
}

TEST_F(PutGetTest, AMessageOfAnotherFormatOrEncodingIsRemovedAndTheBagLeftAsItWas) {
  ScopedBag in;
  Codes c;
  zaiVXAddInteger(in, 7, 7, &c.cc, &c.rc);
  std::vector<std::string> before = dumpBag(in);
  // The same bytes serve for all the messages here, so the descriptor alone decides whether one is
  // taken or refused.
  std::vector<unsigned char> m = replyMessage(13, 1, ScriptedReply{});
  VXMD text = pcfDescriptor("TEXT    ");
  queue_.putRaw(m.data(), static_cast<int32_t>(m.size()), text);
  EXPECT_EQ(get(in), failed(ZAI_RC_FORMAT));
  VXMD foreign = pcfDescriptor();
  foreign.Encoding = 273;
  queue_.putRaw(m.data(), static_cast<int32_t>(m.size()), foreign);
  EXPECT_EQ(get(in), failed(ZAI_RC_ENCODING));
  // Both refusals came after the message was read, so neither message is left to be got again.
  EXPECT_EQ(depth(), 0);
  EXPECT_EQ(dumpBag(in), before);
  // The other two formats are taken.
  for (const char* format : {kPcfFormatAdmin, kPcfFormatEvent}) {
    queue_.putRaw(m.data(), static_cast<int32_t>(m.size()), pcfDescriptor(format));
    EXPECT_EQ(get(in), kOk) << format;
  }
}

TEST_F(PutGetTest, AMessageThatDoesNotParseIsLost) {
  ScriptedReply bad;
  bad.malformed = true;
  std::vector<unsigned char> m = replyMessage(13, 1, bad);
  // Format and encoding are acceptable here, so the failure must come from parsing the body, by
  // which time the message is off the queue.
  queue_.putRaw(m.data(), static_cast<int32_t>(m.size()), pcfDescriptor());
  ScopedBag in;
  EXPECT_EQ(get(in), failed(ZAI_RC_PCF_HEADER));
  EXPECT_EQ(depth(), 0);
}

TEST_F(PutGetTest, GetChecksComeBeforeAnyGet) {
  ScopedBag out;
  // One message waits throughout. If a refused call had reached the layer's get, the depth would
  // no longer be 1.
  ASSERT_EQ(put(out), kOk);
  ScopedSystemBag system;
  ScopedBag group(ZAI_OPT_GROUP_BAG);
  ScopedBag in;
  // The row with both convert from 273 and accepted truncation fixes the order, encoding first.
  // The last row shows that the truncation check also holds when there is no bag.
  struct Case {
    const char* what;
    int32_t bag;
    int32_t options;
    int32_t encoding;
    Codes expected;
  } cases[] = {
      {"system bag", system, VX_GMO_NO_SYNCPOINT, 546, failed(ZAI_RC_SYSTEM_BAG_READ_ONLY)},
      {"group bag", group, VX_GMO_NO_SYNCPOINT, 546, failed(ZAI_RC_BAG_KIND)},
      {"odd handle", 3, VX_GMO_NO_SYNCPOINT, 546, failed(ZAI_RC_BAG_HANDLE)},
      {"convert from 273", in, VX_GMO_CONVERT, 273, failed(ZAI_RC_ENCODING)},
      {"accepts truncation", in, VX_GMO_ACCEPT_TRUNCATED, 546, failed(ZAI_RC_OPTIONS)},
      {"encoding before options", in, VX_GMO_CONVERT | VX_GMO_ACCEPT_TRUNCATED, 273,
       failed(ZAI_RC_ENCODING)},
      {"discarding, truncation", ZAI_NO_BAG, VX_GMO_ACCEPT_TRUNCATED, 546, failed(ZAI_RC_OPTIONS)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    VXMD md = VXMD_DEFAULT;
    md.Encoding = k.encoding;
    VXGMO gmo = VXGMO_DEFAULT;
    gmo.Options = k.options;
    EXPECT_EQ(get(k.bag, &md, &gmo), k.expected);
    EXPECT_EQ(gmo.Options, k.options);
    EXPECT_EQ(depth(), 1);
  }
}

TEST_F(PutGetTest, ConvertingKeepsTheCharacterSetAskedFor) {
  ScopedBag out;
  fill(out, 2);
  ASSERT_EQ(put(out), kOk);
  ScopedBag in;
  VXMD md = VXMD_DEFAULT;
  // The character set is an input when converting, and it must still be there after the get has
  // filled in the descriptor.
  md.CodedCharSetId = 1208;
  VXGMO gmo = VXGMO_DEFAULT;
  gmo.Options |= VX_GMO_CONVERT;
  EXPECT_EQ(get(in, &md, &gmo), kOk);
  EXPECT_EQ(md.CodedCharSetId, 1208);
  EXPECT_EQ(md.Encoding, 546);
}

TEST_F(PutGetTest, UnusableRecordsAreRefusedBeforeTheTrace) {
  ScopedBag in;
  Pages pages(1);
  VXMD md = VXMD_DEFAULT;
  VXGMO gmo = VXGMO_DEFAULT;
  // The options are copied in before the page is protected, since a later write would fault. The
  // page serves as a read-only descriptor in one row and as read-only options in another.
  std::memcpy(pages.page(0), &gmo, sizeof gmo);
  pages.protect(0, PROT_READ);
  TraceCapture trace;
  struct Case {
    const char* what;
    void* md;
    void* gmo;
    int32_t bag;
    Codes expected;
  } cases[] = {
      {"null descriptor", nullptr, &gmo, in, failed(ZAI_RC_MSG_DESCRIPTOR)},
      {"read-only descriptor", pages.page(0), &gmo, in, failed(ZAI_RC_MSG_DESCRIPTOR)},
      {"null get options", &md, nullptr, in, failed(ZAI_RC_GET_OPTIONS)},
      {"read-only options, discarding", &md, pages.page(0), ZAI_NO_BAG, failed(ZAI_RC_GET_OPTIONS)},
      {"descriptor before options", nullptr, nullptr, in, failed(ZAI_RC_MSG_DESCRIPTOR)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Codes c;
    zaiVXGetBag(qm_.hconn(), queue_.input(), k.md, k.gmo, k.bag, &c.cc, &c.rc);
    EXPECT_EQ(c, k.expected);
  }
  // Checked once after all the rows: not one of the refused calls may have written an
  // exported-call text.
  EXPECT_TRUE(trace.apiTexts().empty());
}

TEST_F(PutGetTest, ReasonsOfTheLayerPassThrough) {
  ScopedBag in;
  VXMD md = VXMD_DEFAULT;
  VXGMO gmo = VXGMO_DEFAULT;
  gmo.Options = VX_GMO_WAIT;
  gmo.WaitInterval = 0;
  EXPECT_EQ(get(in, &md, &gmo), failed(ZAI_RC_NO_MESSAGE));
  Codes c;
  // The queue's output handle is valid but was not opened for input, so the layer itself refuses
  // the get.
  zaiVXGetBag(qm_.hconn(), queue_.output(), &md, &gmo, in, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(VX_RC_NOT_OPEN_FOR_INPUT));
  VXMD pmd = pcfDescriptor();
  VXPMO pmo = VXPMO_DEFAULT;
  // No open returned this handle in the test. The descriptor, options and bag are all usable,
  // which leaves the handle as the cause.
  zaiVXPutBag(qm_.hconn(), 999999, &pmd, &pmo, in, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(VX_RC_OBJECT_HANDLE));
}

TEST_F(PutGetTest, GetTraceShowsTheDescriptorsFirst96Bytes) {
  ScopedBag out;
  ASSERT_EQ(put(out), kOk);
  ScopedBag in;
  VXMD md = VXMD_DEFAULT;
  VXMD before = md;
  VXGMO gmo = VXGMO_DEFAULT;
  int32_t hconn = qm_.hconn();
  int32_t hobj = queue_.input();
  std::vector<std::string> texts;
  {
    TraceCapture trace;
    ASSERT_EQ(get(in, &md, &gmo), kOk);
    texts = trace.apiTexts();
  }
  // The expected text is built from the copy taken before the get, because the get overwrites md
  // with the descriptor of the message.
  std::vector<std::string> expected =
      expectedTrace("vxGetBag", "VXGET", hconn, hobj, apiHex(&before, 96), in);
  EXPECT_EQ(texts, expected);
}

}  // namespace
}  // namespace zai::test
