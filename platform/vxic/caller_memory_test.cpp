// The callers' memory: every address a call is given, on an unmapped page, on a read-only page
// and running off the end of a mapped page, is refused with the argument's reason before the
// call touches it (or, for what the call only reads, taken from the read-only page).
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "pages.h"
#include "vxic_fixture.h"

namespace vxic::test {
namespace {

using zai::test::Pages;

constexpr const char* kQueue = "PTR.Q";
constexpr const char* kEmptyQueue = "PTR.EMPTY";
// Serves both as the length passed to VXPUT and VXGET and as the size of the area laid on the
// pages, and the two must agree: at a page edge 99 bytes are mapped and the hundredth, still
// inside the length, is not.
constexpr int32_t kBufferLength = 100;

// What the cases' calls work on: a connection, and a handle open for every use on kQueue, which
// holds one message.
struct Env {
  std::string qmgr;
  int32_t hconn;
  int32_t hobj;
};

// T may be an array: for int32_t[2] the reference keeps the array type, so sizeof gives 8 bytes
// and not a pointer's size. The bytes are copied raw, so T has to be a plain record or number.
template <typename T>
std::vector<char> bytesOf(const T& value) {
  const char* p = reinterpret_cast<const char*>(&value);
  return std::vector<char>(p, p + sizeof value);
}

// A name field as a caller may give it: padded with blanks, with no null byte.
std::vector<char> nameField(const std::string& name) {
  // The name must fit in VX_NAME_LENGTH, as the copy below does not check it. "PTR.Q" gives its 5
  // characters and then blanks up to the full width, so no null byte ends the field early.
  std::vector<char> field(VX_NAME_LENGTH, ' ');
  memcpy(field.data(), name.data(), name.size());
  return field;
}

VXOD descriptorOf(const char* queue) {
  VXOD od = VXOD_DEFAULT;
  setField(od.ObjectName, queue);
  return od;
}

VXQA attributesOf(const char* queue) {
  VXQA qa = VXQA_DEFAULT;
  setField(qa.QueueName, queue);
  return qa;
}

// EXPECT and not ASSERT, here and in openInquire, because gtest's fatal assertions need a function
// returning void. The connection is separate from the fixture's, so a VXDISC case works on a
// handle that the later depth check does not need.
int32_t connectTo(const std::string& qmgr) {
  int32_t h = VX_HCONN_UNUSABLE;
  Codes c;
  VXCONN(qmgr.c_str(), &h, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  return h;
}

int32_t openInquire(const Env& e) {
  VXOD od = descriptorOf(kQueue);
  int32_t h = VX_HO_UNUSABLE;
  Codes c;
  VXOPEN(e.hconn, &od, VX_OO_INQUIRE, &h, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  return h;
}

// VXPUT, VXGET and VXINQ with every argument valid but those given (a null one: a valid one).
Codes putWith(const Env& e, VXMD* md, VXPMO* pmo, void* buffer) {
  // The defaults live on this function's stack until the call returns. As null picks a default,
  // these helpers cannot pass a null address on; the cases give addresses that are not null but
  // cannot be used.
  VXMD localMd = VXMD_DEFAULT;
  VXPMO localPmo = VXPMO_DEFAULT;
  char data[kBufferLength] = {};
  Codes c;
  VXPUT(e.hconn, e.hobj, md != nullptr ? md : &localMd, pmo != nullptr ? pmo : &localPmo,
        kBufferLength, buffer != nullptr ? buffer : data, &c.cc, &c.rc);
  return c;
}

Codes getWith(const Env& e, VXMD* md, VXGMO* gmo, void* buffer, int32_t* dataLength) {
  VXMD localMd = VXMD_DEFAULT;
  VXGMO localGmo = VXGMO_DEFAULT;
  char data[kBufferLength];
  int32_t length = -1;
  Codes c;
  VXGET(e.hconn, e.hobj, md != nullptr ? md : &localMd, gmo != nullptr ? gmo : &localGmo,
        kBufferLength, buffer != nullptr ? buffer : data,
        dataLength != nullptr ? dataLength : &length, &c.cc, &c.rc);
  return c;
}

// Two selectors: the depth, an integer, and the queue's name, VX_NAME_LENGTH characters.
Codes inquireWith(const Env& e, int32_t* selectors, int32_t* ints, char* chars) {
  int32_t localSelectors[2] = {VX_SEL_CURRENT_DEPTH, VX_SEL_QUEUE_NAME};
  int32_t depth = -1;
  char name[VX_NAME_LENGTH];
  Codes c;
  // The areas fit exactly: one integer for the depth and VX_NAME_LENGTH characters for the name.
  // With no slack, a last byte on an unmapped page is one that the call has to write.
  VXINQ(e.hconn, e.hobj, 2, selectors != nullptr ? selectors : localSelectors, 1,
        ints != nullptr ? ints : &depth, VX_NAME_LENGTH, chars != nullptr ? chars : name, &c.cc,
        &c.rc);
  return c;
}

// One pointer argument of one call: its valid content, the call with that argument at the given
// address (every other argument valid), the reason that refuses it, and what the call gives
// with the argument on a read-only page. A name argument also has a short form, ended by a null
// byte, that may end just before an inaccessible page.
struct ArgCase {
  const char* name;
  // Built at run time because some contents exist only then: the queue manager's name, or a handle
  // just connected or opened. It must not be empty, as lay() copies one byte less than its size at
  // a page edge.
  std::function<std::vector<char>(const Env&)> content;
  std::function<Codes(const Env&, void*)> call;
  int32_t reason;
  // Success for arguments the call just reads, and the refusal with `reason` for those it needs to
  // write. The pattern of vxicListQueues gives a warning instead, as it is read but the list has
  // no room.
  Codes readOnly;
  // Null marks an argument that the short-name test skips. An empty string means the queue
  // manager's own name, which is known only once the fixture is set up, long after this table is
  // built.
  const char* shortName = nullptr;
};

std::ostream& operator<<(std::ostream& os, const ArgCase& c) { return os << c.name; }

// Order matters to the short-name test, which runs its cases one after another on one queue
// manager: the vxicClearQueue case needs kEmptyQueue, so it has to come before the vxicDeleteQueue
// case removes it.
const ArgCase kArgCases[] = {
    {"VXCONN QMgrName", [](const Env& e) { return nameField(e.qmgr); },
     [](const Env&, void* a) {
       int32_t h = VX_HCONN_UNUSABLE;
       Codes c;
       VXCONN(static_cast<const char*>(a), &h, &c.cc, &c.rc);
       Codes ignored;
       // Ends the connection that a successful call made. Its codes go to a separate variable, so
       // the case still returns those of VXCONN.
       if (c == kOk) VXDISC(&h, &ignored.cc, &ignored.rc);
       return c;
     },
     VX_RC_QMGR_NAME, kOk, ""},
    {"VXCONN Hconn", [](const Env&) { return bytesOf(int32_t{0}); },
     [](const Env& e, void* a) {
       Codes c;
       VXCONN(e.qmgr.c_str(), static_cast<int32_t*>(a), &c.cc, &c.rc);
       return c;
     },
     VX_RC_HANDLE_ADDRESS, failed(VX_RC_HANDLE_ADDRESS)},
    {"VXDISC Hconn", [](const Env& e) { return bytesOf(connectTo(e.qmgr)); },
     [](const Env&, void* a) {
       Codes c;
       // A successful VXDISC sets the handle to VX_HCONN_UNUSABLE, so the address needs write
       // access and a valid handle on a read-only page is refused too.
       VXDISC(static_cast<int32_t*>(a), &c.cc, &c.rc);
       return c;
     },
     VX_RC_CONNECTION, failed(VX_RC_CONNECTION)},
    {"VXOPEN ObjDesc", [](const Env&) { return bytesOf(descriptorOf(kQueue)); },
     [](const Env& e, void* a) {
       int32_t h = VX_HO_UNUSABLE;
       Codes c;
       VXOPEN(e.hconn, static_cast<VXOD*>(a), VX_OO_INQUIRE, &h, &c.cc, &c.rc);
       return c;
     },
     VX_RC_OBJECT_DESCRIPTOR, failed(VX_RC_OBJECT_DESCRIPTOR)},
    {"VXOPEN Hobj", [](const Env&) { return bytesOf(int32_t{0}); },
     [](const Env& e, void* a) {
       VXOD od = descriptorOf(kQueue);
       Codes c;
       VXOPEN(e.hconn, &od, VX_OO_INQUIRE, static_cast<int32_t*>(a), &c.cc, &c.rc);
       return c;
     },
     VX_RC_HANDLE_ADDRESS, failed(VX_RC_HANDLE_ADDRESS)},
    {"VXCLOSE Hobj", [](const Env& e) { return bytesOf(openInquire(e)); },
     [](const Env& e, void* a) {
       Codes c;
       VXCLOSE(e.hconn, static_cast<int32_t*>(a), VX_CO_NONE, &c.cc, &c.rc);
       return c;
     },
     VX_RC_HANDLE_ADDRESS, failed(VX_RC_HANDLE_ADDRESS)},
    {"VXPUT MsgDesc", [](const Env&) { return bytesOf(VXMD(VXMD_DEFAULT)); },
     [](const Env& e, void* a) { return putWith(e, static_cast<VXMD*>(a), nullptr, nullptr); },
     VX_RC_MSG_DESCRIPTOR, failed(VX_RC_MSG_DESCRIPTOR)},
    {"VXPUT PutMsgOpts", [](const Env&) { return bytesOf(VXPMO(VXPMO_DEFAULT)); },
     [](const Env& e, void* a) { return putWith(e, nullptr, static_cast<VXPMO*>(a), nullptr); },
     VX_RC_PUT_OPTIONS, failed(VX_RC_PUT_OPTIONS)},
    {"VXPUT Buffer", [](const Env&) { return std::vector<char>(kBufferLength, 'p'); },
     [](const Env& e, void* a) { return putWith(e, nullptr, nullptr, a); }, VX_RC_BUFFER_ADDRESS,
     kOk},
    {"VXGET MsgDesc", [](const Env&) { return bytesOf(VXMD(VXMD_DEFAULT)); },
     [](const Env& e, void* a) {
       return getWith(e, static_cast<VXMD*>(a), nullptr, nullptr, nullptr);
     },
     VX_RC_MSG_DESCRIPTOR, failed(VX_RC_MSG_DESCRIPTOR)},
    {"VXGET GetMsgOpts", [](const Env&) { return bytesOf(VXGMO(VXGMO_DEFAULT)); },
     [](const Env& e, void* a) {
       return getWith(e, nullptr, static_cast<VXGMO*>(a), nullptr, nullptr);
     },
     VX_RC_GET_OPTIONS, failed(VX_RC_GET_OPTIONS)},
    {"VXGET Buffer", [](const Env&) { return std::vector<char>(kBufferLength, 0); },
     [](const Env& e, void* a) { return getWith(e, nullptr, nullptr, a, nullptr); },
     VX_RC_BUFFER_ADDRESS, failed(VX_RC_BUFFER_ADDRESS)},
    {"VXGET DataLength", [](const Env&) { return bytesOf(int32_t{0}); },
     [](const Env& e, void* a) {
       return getWith(e, nullptr, nullptr, nullptr, static_cast<int32_t*>(a));
     },
     VX_RC_DATA_LENGTH_ADDRESS, failed(VX_RC_DATA_LENGTH_ADDRESS)},
    {"VXINQ Selectors",
     [](const Env&) {
       const int32_t selectors[2] = {VX_SEL_CURRENT_DEPTH, VX_SEL_QUEUE_NAME};
       return bytesOf(selectors);
     },
     [](const Env& e, void* a) {
       return inquireWith(e, static_cast<int32_t*>(a), nullptr, nullptr);
     },
     VX_RC_SELECTOR, kOk},
    {"VXINQ IntAttrs", [](const Env&) { return bytesOf(int32_t{0}); },
     [](const Env& e, void* a) {
       // VX_RC_INT_ATTR_COUNT reports a bad area as well as a bad count. The count passed here is
       // 1, which is enough for the one integer selector, so the address is the cause.
       return inquireWith(e, nullptr, static_cast<int32_t*>(a), nullptr);
     },
     VX_RC_INT_ATTR_COUNT, failed(VX_RC_INT_ATTR_COUNT)},
    {"VXINQ CharAttrs", [](const Env&) { return std::vector<char>(VX_NAME_LENGTH, 0); },
     [](const Env& e, void* a) { return inquireWith(e, nullptr, nullptr, static_cast<char*>(a)); },
     VX_RC_CHAR_ATTR_LENGTH, failed(VX_RC_CHAR_ATTR_LENGTH)},
    {"vxicDefineQueue Attrs", [](const Env&) { return bytesOf(attributesOf("PTR.NEW")); },
     [](const Env& e, void* a) {
       Codes c;
       // The mask selects the maximum depth alone, but the whole record must be readable: at the
       // page edge just its last byte is out of reach, and the call is still refused.
       vxicDefineQueue(e.hconn, static_cast<const VXQA*>(a), VX_QA_MAX_DEPTH, &c.cc, &c.rc);
       return c;
     },
     VX_RC_ATTRIBUTES, kOk},
    {"vxicAlterQueue Attrs", [](const Env&) { return bytesOf(attributesOf(kQueue)); },
     [](const Env& e, void* a) {
       Codes c;
       vxicAlterQueue(e.hconn, static_cast<const VXQA*>(a), VX_QA_DESCRIPTION, &c.cc, &c.rc);
       return c;
     },
     VX_RC_ATTRIBUTES, kOk},
    {"vxicClearQueue QName", [](const Env&) { return nameField(kEmptyQueue); },
     [](const Env& e, void* a) {
       int32_t cleared = -1;
       Codes c;
       vxicClearQueue(e.hconn, static_cast<const char*>(a), &cleared, &c.cc, &c.rc);
       return c;
     },
     VX_RC_QUEUE_NAME, kOk, kEmptyQueue},
    {"vxicClearQueue Cleared", [](const Env&) { return bytesOf(int32_t{0}); },
     [](const Env& e, void* a) {
       Codes c;
       vxicClearQueue(e.hconn, kEmptyQueue, static_cast<int32_t*>(a), &c.cc, &c.rc);
       return c;
     },
     VX_RC_DATA_LENGTH_ADDRESS, failed(VX_RC_DATA_LENGTH_ADDRESS)},
    {"vxicDeleteQueue QName", [](const Env&) { return nameField(kEmptyQueue); },
     [](const Env& e, void* a) {
       Codes c;
       vxicDeleteQueue(e.hconn, static_cast<const char*>(a), VX_DQ_NONE, &c.cc, &c.rc);
       return c;
     },
     VX_RC_QUEUE_NAME, kOk, kEmptyQueue},
    {"vxicInquireQueue QName", [](const Env&) { return nameField(kQueue); },
     [](const Env& e, void* a) {
       VXQA qa = VXQA_DEFAULT;
       Codes c;
       vxicInquireQueue(e.hconn, static_cast<const char*>(a), &qa, &c.cc, &c.rc);
       return c;
     },
     VX_RC_QUEUE_NAME, kOk, kQueue},
    {"vxicInquireQueue Attrs", [](const Env&) { return bytesOf(VXQA(VXQA_DEFAULT)); },
     [](const Env& e, void* a) {
       Codes c;
       vxicInquireQueue(e.hconn, kQueue, static_cast<VXQA*>(a), &c.cc, &c.rc);
       return c;
     },
     VX_RC_ATTRIBUTES, failed(VX_RC_ATTRIBUTES)},
    {"vxicListQueues Pattern", [](const Env&) { return nameField("PTR.*"); },
     [](const Env& e, void* a) {
       int32_t total = -1;
       Codes c;
       // PTR.Q and PTR.EMPTY match the pattern but there is room for 0 names, hence the truncation
       // warning once the pattern is read. The null name area is accepted because its count is 0.
       vxicListQueues(e.hconn, static_cast<const char*>(a), 0, nullptr, &total, &c.cc, &c.rc);
       return c;
     },
     VX_RC_QUEUE_NAME, warned(VX_RC_NAMES_TRUNCATED), "PTR.*"},
    {"vxicListQueues Names", [](const Env&) { return std::vector<char>(2 * VX_NAME_LENGTH, 0); },
     [](const Env& e, void* a) {
       int32_t total = -1;
       Codes c;
       vxicListQueues(e.hconn, "*", 2, static_cast<char*>(a), &total, &c.cc, &c.rc);
       return c;
     },
     VX_RC_BUFFER_ADDRESS, failed(VX_RC_BUFFER_ADDRESS)},
    {"vxicListQueues Total", [](const Env&) { return bytesOf(int32_t{0}); },
     [](const Env& e, void* a) {
       Codes c;
       vxicListQueues(e.hconn, "*", 0, nullptr, static_cast<int32_t*>(a), &c.cc, &c.rc);
       return c;
     },
     VX_RC_DATA_LENGTH_ADDRESS, failed(VX_RC_DATA_LENGTH_ADDRESS)},
    {"vxicInquireQMgr Attrs", [](const Env&) { return bytesOf(VXQMA(VXQMA_DEFAULT)); },
     [](const Env& e, void* a) {
       Codes c;
       vxicInquireQMgr(e.hconn, static_cast<VXQMA*>(a), &c.cc, &c.rc);
       return c;
     },
     VX_RC_ATTRIBUTES, failed(VX_RC_ATTRIBUTES)},
    {"vxicSetQMgrLocation QMgrName", [](const Env&) { return nameField("CHECKED.LOCATION"); },
     [](const Env&, void* a) {
       Codes c;
       vxicSetQMgrLocation(static_cast<const char*>(a), "memory", &c.cc, &c.rc);
       return c;
     },
     VX_RC_QMGR_NAME, kOk, "CHECKED.LOCATION"},
    {"vxicSetQMgrLocation Location",
     [](const Env&) {
       const char text[] = "memory";
       // sizeof takes in the null byte: 7 bytes for "memory". At the page edge the 6 letters are
       // mapped and the null byte is not, so the string has no end that can be read.
       return std::vector<char>(text, text + sizeof text);
     },
     [](const Env&, void* a) {
       Codes c;
       vxicSetQMgrLocation("CHECKED.LOCATION", static_cast<const char*>(a), &c.cc, &c.rc);
       return c;
     },
     VX_RC_LOCATION, kOk},
};

enum class Place { kUnmapped, kReadOnly, kPageEdge };

std::string placeName(Place p) {
  switch (p) {
    case Place::kUnmapped:
      return "Unmapped";
    case Place::kReadOnly:
      return "ReadOnly";
    default:
      return "PageEdge";
  }
}

// Three pages: the first mapped, the second unmapped, the third read-only once filled.
// The checks come before any store is reached: the memory store stands for all.
class CallerMemoryTest : public QueueManagerFixture {
 protected:
  std::string storeKind() const override { return "memory"; }
  void SetUp() override {
    QueueManagerFixture::SetUp();
    define(kQueue);
    define(kEmptyQueue);
    // Opened for input, output and inquiry at once, so that putWith, getWith, inquireWith and
    // depth() can share the handle and no case is refused for want of an open option.
    env_ = {qmgr_, hconn_, open(kQueue, VX_OO_INPUT_SHARED | VX_OO_OUTPUT | VX_OO_INQUIRE)};
    // This one message makes a depth of 1 the sign of an untouched queue: an unwanted put would
    // give 2, an unwanted get or clear 0.
    ASSERT_EQ(put(env_.hobj, "stays"), kOk);
    pages_.unmap(1);
  }
  // The content laid out as placed: on the unmapped page, on the read-only page, or on the end
  // of the mapped page with its last byte on the unmapped one.
  void* lay(Place place, const std::vector<char>& content) {
    switch (place) {
      case Place::kUnmapped:
        return pages_.page(1);
      case Place::kReadOnly:
        memcpy(pages_.page(2), content.data(), content.size());
        // The protection comes after the copy, which would fault on a read-only page.
        pages_.protect(2, PROT_READ);
        return pages_.page(2);
      default:
        // Starts size - 1 bytes before the end of page 0. Of a 4-byte handle, 3 bytes lie on page
        // 0 and the fourth is the first byte of page 1. That last byte is left out of the copy,
        // since writing it would crash the test.
        char* at = pages_.end(0) - (content.size() - 1);
        memcpy(at, content.data(), content.size() - 1);
        return at;
    }
  }
  int32_t depth() { return inquire(env_.hobj, VX_SEL_CURRENT_DEPTH); }

  Env env_;
  // gtest builds a new fixture object for each test, so a page made read-only by one test does not
  // stay so for the next.
  Pages pages_{3};
};

class CallerArgumentTest : public CallerMemoryTest,
                           public ::testing::WithParamInterface<std::tuple<ArgCase, Place>> {};

TEST_P(CallerArgumentTest, RefusedWithTheArgumentsReasonOrReadFromReadOnly) {
  const auto& [k, place] = GetParam();
  void* at = lay(place, k.content(env_));
  // The unmapped page and the page edge share one expectation, the argument's reason; what happens
  // on the read-only page depends on whether the call writes there.
  const Codes expected = place == Place::kReadOnly ? k.readOnly : failed(k.reason);
  EXPECT_EQ(k.call(env_, at), expected);
  // A refused call changed nothing: the queue still holds its one message, the handle works.
  if (expected.cc == VX_CC_FAILED) {
    // Not checked after a success, because the call may have changed the queue: a VXPUT that reads
    // its buffer from the read-only page leaves 2 messages. Inquiring through env_.hobj also shows
    // that the handle and its connection still work.
    EXPECT_EQ(depth(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryPointer, CallerArgumentTest,
    ::testing::Combine(::testing::ValuesIn(kArgCases),
                       ::testing::Values(Place::kUnmapped, Place::kReadOnly, Place::kPageEdge)),
    [](const auto& info) {
      std::string name = std::get<0>(info.param).name + placeName(std::get<1>(info.param));
      // gtest takes letters, digits and underscores in these names, so "VXCONN QMgrName" on the
      // unmapped page becomes VXCONNQMgrNameUnmapped. The cast is needed because isalnum is
      // undefined for negative char values.
      std::erase_if(name, [](char c) { return !isalnum(static_cast<unsigned char>(c)); });
      return name;
    });

// A name is read only as far as its null byte: a short one that ends on the last byte of a page
// before an unmapped one is taken.
TEST_F(CallerMemoryTest, ShortNamesEndingAtAPageEdgeAreTaken) {
  for (const ArgCase& k : kArgCases) {
    if (k.shortName == nullptr) continue;
    SCOPED_TRACE(k.name);
    std::string text = *k.shortName != 0 ? k.shortName : env_.qmgr;
    // The null byte is the last byte of page 0. "PTR.Q" takes 6 bytes with it, so the rest of the
    // VX_NAME_LENGTH field would lie on the unmapped page, and a check of the full width would
    // wrongly refuse the name.
    char* at = pages_.end(0) - (text.size() + 1);
    memcpy(at, text.c_str(), text.size() + 1);
    // A short name that is taken gives the same result as the padded one on a read-only page:
    // success, or the truncation warning for the pattern.
    EXPECT_EQ(k.call(env_, at), k.readOnly);
  }
}

// Without usable code outputs a call does nothing, and leaves the other output alone.
TEST_F(CallerMemoryTest, UnusableCodesMakeTheCallDoNothing) {
  using Call = std::function<void(const Env&, int32_t*, int32_t*)>;
  // Each entry gives its call good arguments apart from the codes, and where the call has another
  // output, most entries check that it keeps its starting value. Effects on the queues show in the
  // depth check of the loop and in the calls after it.
  const std::vector<std::pair<const char*, Call>> calls = {
      {"VXCONN",
       [](const Env& e, int32_t* cc, int32_t* rc) {
         int32_t h = VX_HCONN_UNUSABLE;
         VXCONN(e.qmgr.c_str(), &h, cc, rc);
         EXPECT_EQ(h, VX_HCONN_UNUSABLE);
       }},
      {"VXDISC",
       [](const Env& e, int32_t* cc, int32_t* rc) {
         // A copy, so env_ keeps its handle whatever happens. A disconnect that went ahead would
         // set h to VX_HCONN_UNUSABLE.
         int32_t h = e.hconn;
         VXDISC(&h, cc, rc);
         EXPECT_EQ(h, e.hconn);
       }},
      {"VXOPEN",
       [](const Env& e, int32_t* cc, int32_t* rc) {
         VXOD od = descriptorOf(kQueue);
         int32_t h = VX_HO_UNUSABLE;
         VXOPEN(e.hconn, &od, VX_OO_INQUIRE, &h, cc, rc);
         EXPECT_EQ(h, VX_HO_UNUSABLE);
       }},
      {"VXCLOSE",
       [](const Env& e, int32_t* cc, int32_t* rc) {
         int32_t h = e.hobj;
         VXCLOSE(e.hconn, &h, VX_CO_NONE, cc, rc);
         EXPECT_EQ(h, e.hobj);
       }},
      {"VXPUT",
       [](const Env& e, int32_t* cc, int32_t* rc) {
         VXMD md = VXMD_DEFAULT;
         VXPMO pmo = VXPMO_DEFAULT;
         // A null buffer goes with length 0, so this is a valid put of an empty message. If it
         // were carried out, the depth would be 2.
         VXPUT(e.hconn, e.hobj, &md, &pmo, 0, nullptr, cc, rc);
       }},
      {"VXGET",
       [](const Env& e, int32_t* cc, int32_t* rc) {
         VXMD md = VXMD_DEFAULT;
         VXGMO gmo = VXGMO_DEFAULT;
         char buffer[kBufferLength];
         int32_t length = -1;
         VXGET(e.hconn, e.hobj, &md, &gmo, kBufferLength, buffer, &length, cc, rc);
       }},
      {"VXINQ",
       [](const Env& e, int32_t* cc, int32_t* rc) {
         int32_t selector = VX_SEL_CURRENT_DEPTH, depth = -1;
         VXINQ(e.hconn, e.hobj, 1, &selector, 1, &depth, 0, nullptr, cc, rc);
         EXPECT_EQ(depth, -1);
       }},
      {"vxicDefineQueue",
       [](const Env& e, int32_t* cc, int32_t* rc) {
         VXQA qa = attributesOf("PTR.NEW");
         vxicDefineQueue(e.hconn, &qa, 0, cc, rc);
       }},
      {"vxicAlterQueue",
       [](const Env& e, int32_t* cc, int32_t* rc) {
         VXQA qa = attributesOf(kQueue);
         // Chosen so that an alteration that went ahead shows: the put of "more" at the end would
         // then be refused.
         qa.InhibitPut = 1;
         vxicAlterQueue(e.hconn, &qa, VX_QA_INHIBIT_PUT, cc, rc);
       }},
      {"vxicDeleteQueue",
       [](const Env& e, int32_t* cc, int32_t* rc) {
         vxicDeleteQueue(e.hconn, kEmptyQueue, VX_DQ_PURGE, cc, rc);
       }},
      {"vxicClearQueue", [](const Env& e, int32_t* cc,
                            int32_t* rc) { vxicClearQueue(e.hconn, kQueue, nullptr, cc, rc); }},
      {"vxicInquireQueue",
       [](const Env& e, int32_t* cc, int32_t* rc) {
         VXQA qa = VXQA_DEFAULT;
         vxicInquireQueue(e.hconn, kQueue, &qa, cc, rc);
         // kQueue holds one message, so an inquiry that ran would have stored 1 here.
         EXPECT_EQ(qa.CurrentDepth, 0);
       }},
      {"vxicListQueues",
       [](const Env& e, int32_t* cc, int32_t* rc) {
         int32_t total = -1;
         vxicListQueues(e.hconn, "*", 0, nullptr, &total, cc, rc);
         EXPECT_EQ(total, -1);
       }},
      {"vxicInquireQMgr",
       [](const Env& e, int32_t* cc, int32_t* rc) {
         VXQMA qma = VXQMA_DEFAULT;
         vxicInquireQMgr(e.hconn, &qma, cc, rc);
         EXPECT_EQ(qma.QueueCount, 0);
       }},
  };
  for (const auto& [name, call] : calls) {
    for (Place place : {Place::kUnmapped, Place::kReadOnly, Place::kPageEdge}) {
      // One output is bad and the other good in each run, which makes 6 runs for each call: three
      // places times two outputs.
      for (bool badCompcode : {true, false}) {
        SCOPED_TRACE(std::string(name) + " " + placeName(place) +
                     (badCompcode ? " Compcode" : " Reason"));
        // New pages for each run, since the read-only step changes their protection. They are
        // separate from the fixture's pages_.
        Pages pages(3);
        pages.unmap(1);
        int32_t* bad = nullptr;
        if (place == Place::kUnmapped) bad = reinterpret_cast<int32_t*>(pages.page(1));
        if (place == Place::kReadOnly) {
          pages.protect(2, PROT_READ);
          bad = reinterpret_cast<int32_t*>(pages.page(2));
        }
        if (place == Place::kPageEdge) bad = reinterpret_cast<int32_t*>(pages.end(0) - 3);
        int32_t good = -99;
        call(env_, badCompcode ? bad : &good, badCompcode ? &good : bad);
        // The usable output held -99 before the call. The call must not report even there, so any
        // code it wrote would show.
        EXPECT_EQ(good, -99);
        // The inquiry needs a working connection and handle, so it also catches a VXDISC or
        // VXCLOSE that took effect.
        EXPECT_EQ(depth(), 1);
      }
    }
  }
  // The queues are as they were: the one still open and put to freely, the empty one there, and
  // no other defined.
  EXPECT_EQ(put(env_.hobj, "more"), kOk);
  VXQA qa = VXQA_DEFAULT;
  Codes c;
  vxicInquireQueue(hconn_, kEmptyQueue, &qa, &c.cc, &c.rc);
  EXPECT_EQ(c, kOk);
  vxicInquireQueue(hconn_, "PTR.NEW", &qa, &c.cc, &c.rc);
  EXPECT_EQ(c, failed(VX_RC_UNKNOWN_QUEUE));
}

}  // namespace
}  // namespace vxic::test
