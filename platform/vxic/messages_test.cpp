// Putting and getting: the descriptor's round trip, message identifiers, selection by
// identifier, truncation (2080 and 2079), conversion, expiry, limits, and the checks of VXPUT and
// VXGET. Waits that other threads end are in waits_test.cpp.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <thread>
#include <utility>

#include "pages.h"
#include "vxic_fixture.h"

namespace vxic::test {
namespace {

// Each test starts with a local queue M.Q and two handles on it, one to put and one to get.
class MessagesTest : public QueueManagerTest {
 protected:
  void SetUp() override {
    QueueManagerTest::SetUp();
    // A skip in the base SetUp returns only from that function, so without this check the lines
    // below would still run.
    if (IsSkipped()) return;
    define("M.Q");
    out_ = open("M.Q", VX_OO_OUTPUT);
    // The inquire option is there for depth(), which asks through this handle.
    in_ = open("M.Q", VX_OO_INPUT_SHARED | VX_OO_INQUIRE);
  }
  int32_t depth() { return inquire(in_, VX_SEL_CURRENT_DEPTH); }
  int32_t out_ = 0;
  int32_t in_ = 0;
};

VXIC_STORE_CASES(MessagesTest);

TEST_P(MessagesTest, FirstInFirstOutWithTheDescriptorAsPut) {
  VXMD md = VXMD_DEFAULT;
  md.MsgType = VX_MT_REQUEST;
  md.Feedback = 17;
  md.CodedCharSetId = 1208;
  // Format is a fixed field of 8 bytes padded with blanks; no terminating null is copied.
  memcpy(md.Format, "VXPCF   ", 8);
  md.Priority = 4;
  memset(md.CorrelId, 0x5A, 24);
  setField(md.ReplyToQ, "REPLY.Q");
  setField(md.ApplIdentityData, "ident");
  ASSERT_EQ(put(out_, "first", &md), kOk);
  const VXMD afterPut = md;
  ASSERT_EQ(put(out_, "second"), kOk);
  ASSERT_EQ(put(out_, ""), kOk);
  // The empty message counts towards the depth like the others.
  EXPECT_EQ(depth(), 3);

  // The put filled in the caller's descriptor.
  EXPECT_EQ(memcmp(afterPut.MsgId, "VXID", 4), 0);
  EXPECT_EQ(afterPut.MsgLength, 5);
  EXPECT_EQ(fieldText(afterPut.ReplyToQMgr), qmgr_);
  EXPECT_NE(fieldText(afterPut.UserIdentifier), "");
  EXPECT_NE(fieldText(afterPut.PutApplName), "");
  EXPECT_EQ(afterPut.PutProcessId, static_cast<int32_t>(getpid()));
  EXPECT_EQ(fieldText(afterPut.PutDate).size(), 8u);
  EXPECT_EQ(afterPut.Priority, 4);

  VXMD got = VXMD_DEFAULT;
  std::string data;
  int32_t length = -1;
  // The buffer of 100 bytes is larger than the message, so the length that comes back, 5, is the
  // message's and not the buffer's.
  ASSERT_EQ(get(in_, &data, &got, nullptr, 100, &length), kOk);
  EXPECT_EQ(data, "first");
  EXPECT_EQ(length, 5);
  EXPECT_EQ(memcmp(got.MsgId, afterPut.MsgId, 24), 0);
  EXPECT_EQ(memcmp(got.CorrelId, afterPut.CorrelId, 24), 0);
  EXPECT_EQ(got.MsgType, VX_MT_REQUEST);
  EXPECT_EQ(got.Feedback, 17);
  EXPECT_EQ(got.CodedCharSetId, 1208);
  EXPECT_EQ(got.Encoding, VX_ENCODING_NATIVE);
  EXPECT_EQ(memcmp(got.Format, "VXPCF   ", 8), 0);
  EXPECT_EQ(fieldText(got.ReplyToQ), "REPLY.Q");
  EXPECT_EQ(fieldText(got.ApplIdentityData), "ident");
  EXPECT_EQ(memcmp(got.PutTime, afterPut.PutTime, 8), 0);
  EXPECT_EQ(got.Expiry, VX_EXPIRY_UNLIMITED);

  VXMD second = VXMD_DEFAULT;
  VXGMO gmo = VXGMO_DEFAULT;
  ASSERT_EQ(get(in_, &data, &second, &gmo), kOk);
  EXPECT_EQ(data, "second");
  EXPECT_EQ(second.Priority, 0) << "the queue's default priority";
  EXPECT_EQ(fieldText(second.ReplyToQMgr), "") << "no reply-to queue, no reply-to queue manager";
  EXPECT_EQ(fieldText(gmo.ResolvedQName), "M.Q");
  EXPECT_EQ(gmo.MsgLength, 6);
  EXPECT_NE(memcmp(second.MsgId, afterPut.MsgId, 24), 0);

  // An empty message fits a buffer of length 0, so this is a plain success and not a truncation.
  ASSERT_EQ(get(in_, &data, nullptr, nullptr, 0, &length), kOk);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(get(in_), failed(VX_RC_NO_MESSAGE));
}

// Payloads let go of by a get serve later puts of the same thread: whatever the order of their
// lengths, and with several queued at once, every message comes back whole.
TEST_P(MessagesTest, MessagesOfMixedLengthsComeBackWhole) {
  // Short and long lengths alternate, with the neighbours 256 and 257 among them, so that a
  // payload is often followed by one of quite another size.
  const int32_t kLengths[] = {1, 300, 5000, 200, 70000, 256, 257, 100000, 10, 4096, 64 * 1024};
  auto text = [](int32_t length, int32_t seed) {
    std::string t(static_cast<size_t>(length), ' ');
    // The seed shifts the alphabet: seed 1 starts at 'b', seed 300 at 'o' (300 % 26 = 14). In the
    // first round the seed is the length, so bytes left over from an earlier payload tend to show
    // up as a mismatch.
    for (int32_t i = 0; i < length; i++)
      t[static_cast<size_t>(i)] = static_cast<char>('a' + (i + seed) % 26);
    return t;
  };
  // Twice the longest message, so that no get is truncated.
  const int32_t room = 200000;
  for (int32_t length : kLengths) {
    ASSERT_EQ(put(out_, text(length, length)), kOk);
    std::string got;
    ASSERT_EQ(get(in_, &got, nullptr, nullptr, room), kOk);
    EXPECT_EQ(got, text(length, length)) << length;
  }
  // Now all eleven are queued at once. They share seed 1 and differ in length alone, so a message
  // out of order fails the comparison by its length.
  for (int32_t length : kLengths) ASSERT_EQ(put(out_, text(length, 1)), kOk);
  for (int32_t length : kLengths) {
    std::string got;
    ASSERT_EQ(get(in_, &got, nullptr, nullptr, room), kOk);
    EXPECT_EQ(got, text(length, 1)) << length;
  }
}

TEST_P(MessagesTest, GeneratedIdentifiersAreUniqueAndAGivenOneIsKept) {
  std::set<std::string> ids;
  for (int i = 0; i < 200; ++i) {
    // A fresh descriptor for each put: the put writes the identifier into it, and a descriptor
    // used again would bring that one along as a given identifier to be kept.
    VXMD md = VXMD_DEFAULT;
    ASSERT_EQ(put(out_, "m", &md), kOk);
    // The length is given because an identifier is 24 raw bytes and may contain nulls.
    ids.insert(std::string(md.MsgId, 24));
  }
  EXPECT_EQ(ids.size(), 200u);
  VXMD md = VXMD_DEFAULT;
  memset(md.MsgId, 'k', 24);
  ASSERT_EQ(put(out_, "kept", &md), kOk);
  EXPECT_EQ(std::string(md.MsgId, 24), std::string(24, 'k'));
}

// Identifiers carry the process: a child made by fork, whose counter goes on from its parent's,
// must still give identifiers that its parent does not.
TEST_P(MessagesTest, AForkedChildsIdentifiersDifferFromItsParents) {
  // Returns the identifiers joined, 24 bytes each, or an empty string once a put fails. The gtest
  // assertions that return early cannot be used in a lambda that returns a value.
  auto putIds = [&](int count, int32_t* pid) {
    std::string ids;
    for (int i = 0; i < count; ++i) {
      VXMD md = VXMD_DEFAULT;
      if (put(out_, "m", &md) != kOk) return std::string();
      ids.append(md.MsgId, 24);
      *pid = md.PutProcessId;
    }
    return ids;
  };
  int32_t pid = 0;
  // One put before the fork, so that the child inherits a counter already in use.
  ASSERT_EQ(putIds(1, &pid).size(), 24u);
  constexpr int kCount = 8;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int32_t childPid = 0;
    // The child makes no assertions, since its results would never reach the parent's test run. It
    // sends 8 * 24 bytes of identifiers and 4 of process id, 196 in all, through the pipe.
    std::string ids = putIds(kCount, &childPid);
    ids.append(reinterpret_cast<const char*>(&childPid), sizeof childPid);
    // _exit skips the exit handlers and destructors, which would otherwise run in the child on
    // state copied from the parent. If a put failed, only the 4 bytes of the process id are sent,
    // and the parent's length check catches it.
    _exit(write(fds[1], ids.data(), ids.size()) == static_cast<ssize_t>(ids.size()) ? 0 : 1);
  }
  ::close(fds[1]);
  std::string fromChild(kCount * 24 + sizeof(int32_t), '\0');
  size_t got = 0;
  // A read may return fewer bytes than asked for. The parent's write end had to be closed first,
  // or a child that sent too little would leave this loop waiting for an end of file that never
  // comes.
  while (got < fromChild.size()) {
    ssize_t n = read(fds[0], fromChild.data() + got, fromChild.size() - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(got, fromChild.size());
  int32_t childPid = 0;
  // The process id follows the identifiers, at offset 192; it is copied out rather than read
  // through a cast pointer.
  memcpy(&childPid, fromChild.data() + kCount * 24, sizeof childPid);
  // The descriptor must name the child, so a process id remembered from before the fork would fail
  // here.
  EXPECT_EQ(childPid, static_cast<int32_t>(child));

  const std::string fromParent = putIds(kCount, &pid);
  ASSERT_EQ(fromParent.size(), kCount * 24u);
  EXPECT_EQ(pid, static_cast<int32_t>(getpid()));
  std::set<std::string> ids;
  // as_const gives both pointers the same type, without which the list's element type could not be
  // deduced. The child's trailing process id is not reached, as the last identifier ends at byte
  // 192.
  for (const std::string* all : {&std::as_const(fromChild), &fromParent}) {
    for (int i = 0; i < kCount; ++i) ids.insert(all->substr(i * 24, 24));
  }
  EXPECT_EQ(ids.size(), 2u * kCount);
}

// A field of zeros matches any message, and a field with a value must match exactly; among those
// that match, the oldest is taken.
TEST_P(MessagesTest, GetSelectsByNonZeroMessageAndCorrelationIdentifiers) {
  auto putWith = [&](const char* data, char msgId, char correlId) {
    VXMD md = VXMD_DEFAULT;
    memset(md.MsgId, msgId, 24);
    memset(md.CorrelId, correlId, 24);
    ASSERT_EQ(put(out_, data, &md), kOk);
  };
  putWith("a1", 'a', '1');
  putWith("b1", 'b', '1');
  putWith("a2", 'a', '2');
  putWith("c2", 'c', '2');
  // Each get has its own descriptor, because a get overwrites the identifiers it selected by with
  // those of the message.
  auto getWith = [&](char msgId, char correlId, std::string* data) {
    VXMD md = VXMD_DEFAULT;
    memset(md.MsgId, msgId, 24);
    memset(md.CorrelId, correlId, 24);
    return get(in_, data, &md);
  };
  std::string data;
  // Passes over a1 and b1 and takes a2, the oldest with correlation '2'. Left in the queue are a1,
  // b1 and c2.
  EXPECT_EQ(getWith(0, '2', &data), kOk);
  EXPECT_EQ(data, "a2");
  EXPECT_EQ(getWith('c', 0, &data), kOk);
  EXPECT_EQ(data, "c2");
  EXPECT_EQ(getWith('a', '2', &data), failed(VX_RC_NO_MESSAGE)) << "taken already";
  // b1 is still queued and has the message identifier asked for, but its correlation is '1'.
  EXPECT_EQ(getWith('b', '2', &data), failed(VX_RC_NO_MESSAGE)) << "both must match";
  EXPECT_EQ(getWith('b', '1', &data), kOk);
  EXPECT_EQ(data, "b1");
  EXPECT_EQ(depth(), 1);
  EXPECT_EQ(getWith(0, 0, &data), kOk);
  EXPECT_EQ(data, "a1");
}

TEST_P(MessagesTest, TooLongMessageStaysQueuedUnlessTruncationIsAccepted) {
  ASSERT_EQ(put(out_, "0123456789"), kOk);
  std::string data;
  int32_t length = -1;
  VXMD md = VXMD_DEFAULT;
  // The failed get still fills the buffer with the first 4 bytes and reports the full length of
  // 10, so a caller can come back with enough room.
  EXPECT_EQ(get(in_, &data, &md, nullptr, 4, &length), failed(VX_RC_TRUNCATED));
  EXPECT_EQ(length, 10);
  EXPECT_EQ(data, "0123") << "the buffer holds the message's start";
  EXPECT_EQ(md.MsgLength, 10) << "the descriptor is the message's";
  EXPECT_EQ(depth(), 1);

  // A null buffer of length 0 learns the length.
  VXMD md0 = VXMD_DEFAULT;
  VXGMO gmo = VXGMO_DEFAULT;
  Codes c;
  VXGET(hconn_, in_, &md0, &gmo, 0, nullptr, &length, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(VX_RC_TRUNCATED));
  EXPECT_EQ(length, 10);
  EXPECT_EQ(gmo.MsgLength, 10);

  gmo.Options |= VX_GMO_ACCEPT_TRUNCATED;
  // With the option the same shortage is a warning and the message is taken: 6 of its 10 bytes are
  // delivered and the rest are gone with it.
  EXPECT_EQ(get(in_, &data, nullptr, &gmo, 6, &length), warned(VX_RC_TRUNCATED_ACCEPTED));
  EXPECT_EQ(data, "012345");
  EXPECT_EQ(length, 10);
  EXPECT_EQ(depth(), 0);

  // A message that fits is taken whole with the option too.
  ASSERT_EQ(put(out_, "fits"), kOk);
  EXPECT_EQ(get(in_, &data, nullptr, &gmo, 6, &length), kOk);
  EXPECT_EQ(data, "fits");
}

// The descriptor works both ways: going in it names the encoding and character set wanted, coming
// back it names those of the data.
TEST_P(MessagesTest, ConversionReportsTheEncodingAndCharacterSetAskedFor) {
  VXMD md = VXMD_DEFAULT;
  md.CodedCharSetId = 819;
  ASSERT_EQ(put(out_, "conv", &md), kOk);
  ASSERT_EQ(put(out_, "plain", &md), kOk);
  VXMD asked = VXMD_DEFAULT;
  asked.Encoding = 273;
  asked.CodedCharSetId = 1208;
  VXGMO gmo = VXGMO_DEFAULT;
  gmo.Options |= VX_GMO_CONVERT;
  std::string data;
  ASSERT_EQ(get(in_, &data, &asked, &gmo), kOk);
  EXPECT_EQ(data, "conv");
  EXPECT_EQ(asked.Encoding, 273);
  EXPECT_EQ(asked.CodedCharSetId, 1208);
  VXMD plain = VXMD_DEFAULT;
  // This get does not ask for conversion, so the 1208 set here is ignored and overwritten with the
  // 819 of the put.
  plain.CodedCharSetId = 1208;
  ASSERT_EQ(get(in_, &data, &plain), kOk);
  EXPECT_EQ(plain.CodedCharSetId, 819);
  EXPECT_EQ(plain.Encoding, VX_ENCODING_NATIVE);
}

TEST_P(MessagesTest, ExpiredMessagesAreDroppedAndTheRestReportsWhatIsLeft) {
  VXMD md = VXMD_DEFAULT;
  md.Expiry = 1;  // a tenth of a second
  ASSERT_EQ(put(out_, "short", &md), kOk);
  // Starts over from the defaults, since the first put filled in the descriptor, its identifier
  // included.
  md = VXMD_DEFAULT;
  md.Expiry = 600;
  ASSERT_EQ(put(out_, "long", &md), kOk);
  // 250 ms is well past the first message's 100 ms and takes about 2.5 from the second one's 600
  // tenths. The lower bound of 500 leaves a slow machine nearly ten seconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  std::string data;
  VXMD got = VXMD_DEFAULT;
  ASSERT_EQ(get(in_, &data, &got), kOk);
  EXPECT_EQ(data, "long");
  EXPECT_GT(got.Expiry, 500);
  EXPECT_LE(got.Expiry, 600);
  EXPECT_EQ(depth(), 0);
  EXPECT_EQ(attributes("M.Q").DequeueCount, 2) << "the expired one counts as gone";
}

TEST_P(MessagesTest, ALargeMessageComesBackByteForByte) {
  std::string big(1 << 20, '\0');
  // i * 7 alone would repeat every 256 bytes; i / 251 shifts each stretch, so that byte 0 is 0 and
  // byte 256 is 1. A block copied to the wrong place therefore shows.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
  ASSERT_EQ(put(out_, big), kOk);
  std::string data;
  int32_t length = -1;
  ASSERT_EQ(get(in_, &data, nullptr, nullptr, 1 << 20, &length), kOk);
  EXPECT_EQ(length, 1 << 20);
  // Compared as a bool so that a failure does not print two strings of a megabyte each.
  EXPECT_TRUE(data == big);
}

TEST_P(MessagesTest, LimitsAndInhibitsOfTheQueue) {
  // At most 2 messages of at most 8 bytes: the 9 bytes below are one too many, and the empty
  // message uses up the second place.
  define("SMALL.Q", 2, 8);
  int32_t h = open("SMALL.Q", VX_OO_OUTPUT | VX_OO_INPUT_SHARED);
  EXPECT_EQ(put(h, "123456789"), failed(VX_RC_MSG_TOO_BIG_FOR_Q));
  EXPECT_EQ(put(h, "12345678"), kOk);
  EXPECT_EQ(put(h, ""), kOk);
  EXPECT_EQ(put(h, "x"), failed(VX_RC_QUEUE_FULL));
  EXPECT_EQ(get(h), kOk);
  EXPECT_EQ(put(h, "x"), kOk);

  VXQA qa = VXQA_DEFAULT;
  setField(qa.QueueName, "SMALL.Q");
  qa.InhibitPut = 1;
  qa.InhibitGet = 1;
  Codes c;
  // The mask names the two inhibits as the fields to alter. The handle was opened before, so the
  // change must reach handles that are already open.
  vxicAlterQueue(hconn_, &qa, VX_QA_INHIBIT_PUT | VX_QA_INHIBIT_GET, &c.cc, &c.rc);
  ASSERT_EQ(c, kOk);
  // The queue again holds its 2 messages and is full as well; the inhibit is the reason reported.
  EXPECT_EQ(put(h, "x"), failed(VX_RC_PUT_INHIBITED));
  EXPECT_EQ(get(h), failed(VX_RC_GET_INHIBITED));
}

// ---- VXPUT and VXGET arguments ---------------------------------------------------------------

struct PutCase {
  const char* what;
  // Spoils one argument of a call that is otherwise good; null where passing a null pointer is the
  // whole case.
  void (*change)(VXMD* md, VXPMO* pmo, int32_t* length, bool* nullBuffer);
  bool nullMd;
  bool nullPmo;
  int32_t reason;
};

// Each case has a single fault, so the expected reason does not depend on the order of the checks.
// The lambdas capture nothing, which lets them convert to the plain function pointer.
const PutCase kPutCases[] = {
    {"null descriptor", nullptr, true, false, VX_RC_MSG_DESCRIPTOR},
    {"descriptor eye-catcher", [](VXMD* m, VXPMO*, int32_t*, bool*) { m->StrucId[1] = 'X'; }, false,
     false, VX_RC_MSG_DESCRIPTOR},
    {"descriptor version", [](VXMD* m, VXPMO*, int32_t*, bool*) { m->Version = 0; }, false, false,
     VX_RC_MSG_DESCRIPTOR},
    {"null put options", nullptr, false, true, VX_RC_PUT_OPTIONS},
    {"put options eye-catcher", [](VXMD*, VXPMO* p, int32_t*, bool*) { p->StrucId[0] = 'G'; },
     false, false, VX_RC_PUT_OPTIONS},
    {"put options version", [](VXMD*, VXPMO* p, int32_t*, bool*) { p->Version = 3; }, false, false,
     VX_RC_PUT_OPTIONS},
    {"unknown put option", [](VXMD*, VXPMO* p, int32_t*, bool*) { p->Options = 2; }, false, false,
     VX_RC_PUT_OPTIONS},
    {"negative length", [](VXMD*, VXPMO*, int32_t* l, bool*) { *l = -1; }, false, false,
     VX_RC_BUFFER_LENGTH},
    {"null buffer", [](VXMD*, VXPMO*, int32_t*, bool* n) { *n = true; }, false, false,
     VX_RC_BUFFER_ADDRESS},
    {"expiry 0", [](VXMD* m, VXPMO*, int32_t*, bool*) { m->Expiry = 0; }, false, false,
     VX_RC_EXPIRY},
    {"expiry -2", [](VXMD* m, VXPMO*, int32_t*, bool*) { m->Expiry = -2; }, false, false,
     VX_RC_EXPIRY},
    {"priority 10", [](VXMD* m, VXPMO*, int32_t*, bool*) { m->Priority = 10; }, false, false,
     VX_RC_PRIORITY},
    {"priority -2", [](VXMD* m, VXPMO*, int32_t*, bool*) { m->Priority = -2; }, false, false,
     VX_RC_PRIORITY},
    {"persistence 3", [](VXMD* m, VXPMO*, int32_t*, bool*) { m->Persistence = 3; }, false, false,
     VX_RC_PERSISTENCE},
    {"beyond every queue's limit",
     [](VXMD*, VXPMO*, int32_t* l, bool*) { *l = VX_MAX_MSG_LENGTH_LIMIT + 1; }, false, false,
     VX_RC_MSG_TOO_BIG_FOR_Q},
};

TEST_P(MessagesTest, PutRefusesBadArgumentsAndPutsNothing) {
  // As long as the longest length a case gives, so that only the length decides.
  zai::test::Pages area(VX_MAX_MSG_LENGTH_LIMIT / zai::test::Pages::size() + 1);
  // The division rounds down and one page is added, so the area holds at least the limit + 1 bytes
  // that the last case claims to pass.
  char* data = area.page(0);
  memcpy(data, "abc", 4);
  for (const PutCase& k : kPutCases) {
    SCOPED_TRACE(k.what);
    // Made anew for each case, so that one case's change does not carry over into the next.
    VXMD md = VXMD_DEFAULT;
    VXPMO pmo = VXPMO_DEFAULT;
    int32_t length = 3;
    bool nullBuffer = false;
    if (k.change != nullptr) k.change(&md, &pmo, &length, &nullBuffer);
    Codes c;
    VXPUT(hconn_, out_, k.nullMd ? nullptr : &md, k.nullPmo ? nullptr : &pmo, length,
          nullBuffer ? nullptr : data, &c.cc, &c.rc);
    EXPECT_EQ(c, failed(k.reason));
    // A put that went through would have left a generated identifier, which begins with \"VXID\",
    // so a zero first byte shows that none was written.
    EXPECT_EQ(md.MsgId[0], 0) << "the descriptor is left alone";
  }
  EXPECT_EQ(depth(), 0);
  // Put options without the no-syncpoint bit are accepted: there are no units of work.
  VXMD md = VXMD_DEFAULT;
  VXPMO pmo = VXPMO_DEFAULT;
  pmo.Options = VX_PMO_NONE;
  Codes c;
  VXPUT(hconn_, out_, &md, &pmo, 0, nullptr, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk) << "an empty message needs no buffer";
  EXPECT_EQ(fieldText(pmo.ResolvedQName), "M.Q");
}

TEST_P(MessagesTest, GetRefusesBadArgumentsAndTakesNothing) {
  ASSERT_EQ(put(out_, "stays"), kOk);
  // The null flags replace a pointer argument; the numbers go into the options, the wait interval
  // and the buffer length of the call.
  struct Case {
    const char* what;
    bool nullMd, nullGmo, nullBuffer, nullLength;
    int32_t options, waitInterval, bufferLength;
    int32_t reason;
  };
  const int32_t w = VX_GMO_WAIT;
  const Case cases[] = {
      {"null descriptor", true, false, false, false, 0, -1, 8, VX_RC_MSG_DESCRIPTOR},
      {"null get options", false, true, false, false, 0, -1, 8, VX_RC_GET_OPTIONS},
      {"unknown get option", false, false, false, false, 2, -1, 8, VX_RC_GET_OPTIONS},
      {"unknown high option", false, false, false, false, 0x10000, -1, 8, VX_RC_GET_OPTIONS},
      {"negative buffer length", false, false, false, false, 0, -1, -1, VX_RC_BUFFER_LENGTH},
      {"null buffer", false, false, true, false, 0, -1, 8, VX_RC_BUFFER_ADDRESS},
      {"null data length", false, false, false, true, 0, -1, 8, VX_RC_DATA_LENGTH_ADDRESS},
      {"wait interval -2", false, false, false, false, w, -2, 8, VX_RC_WAIT_INTERVAL},
      {"wait interval lowest", false, false, false, false, w, INT32_MIN, 8, VX_RC_WAIT_INTERVAL},
  };
  char buffer[8];
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    VXMD md = VXMD_DEFAULT;
    VXGMO gmo = VXGMO_DEFAULT;
    // Replaces the default options entirely, so that a case runs with just the bits it lists.
    gmo.Options = k.options;
    gmo.WaitInterval = k.waitInterval;
    // A value no get would report, to show that a refused call does not write the length.
    int32_t length = -7;
    Codes c;
    VXGET(hconn_, in_, k.nullMd ? nullptr : &md, k.nullGmo ? nullptr : &gmo, k.bufferLength,
          k.nullBuffer ? nullptr : buffer, k.nullLength ? nullptr : &length, &c.cc, &c.rc);
    EXPECT_EQ(c, failed(k.reason));
    EXPECT_EQ(length, -7);
  }
  // The message put at the start is still there, so none of the refused calls took it.
  EXPECT_EQ(depth(), 1);
  // Without the wait option the wait interval is not read.
  VXGMO gmo = VXGMO_DEFAULT;
  gmo.WaitInterval = -2;
  EXPECT_EQ(get(in_, nullptr, nullptr, &gmo), kOk);
}

TEST_P(MessagesTest, ScriptedGetsEndWithTheirCodesAndLeaveTheQueueAlone) {
  ASSERT_EQ(put(out_, "real"), kOk);
  // Lets 1 get through, then ends the next 2 with the given codes and a data length of 5000.
  vxicTestScript(VXIC_TEST_GET, 1, 2, VX_CC_FAILED, VX_RC_TRUNCATED, 5000);
  int32_t length = -1;
  std::string data;
  EXPECT_EQ(get(in_, &data, nullptr, nullptr, 100, &length), kOk) << "skipped";
  EXPECT_EQ(data, "real");
  ASSERT_EQ(put(out_, "next"), kOk);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(get(in_, nullptr, nullptr, nullptr, 100, &length), failed(VX_RC_TRUNCATED));
    EXPECT_EQ(length, 5000);
  }
  // Both scripted failures left \"next\" in the queue, so the first real get after them finds it.
  EXPECT_EQ(get(in_, &data), kOk) << "the script is used up";
  EXPECT_EQ(data, "next");

  vxicTestScript(VXIC_TEST_PUT, 0, 1, VX_CC_FAILED, VX_RC_QUEUE_FULL, -1);
  EXPECT_EQ(put(out_, "x"), failed(VX_RC_QUEUE_FULL));
  EXPECT_EQ(depth(), 0);
  // depth() is itself an inquiry and would meet this script; its success below shows that clearing
  // drops what has not been used.
  vxicTestScript(VXIC_TEST_INQ, 0, 5, VX_CC_FAILED, VX_RC_UNEXPECTED, -1);
  vxicTestClearScripts();
  EXPECT_EQ(depth(), 0);
}

}  // namespace
}  // namespace vxic::test
