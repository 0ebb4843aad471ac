// The records a scripted workload leaves: every exported call, successes and failures, through
// libzai.so as a program uses it. The markers each call adds to the thread block's history, and
// the trace it writes with trace on, are compared with fixture files, so that no change to how
// the records are written alters what they say.
//
// To write the fixtures anew (after a deliberate change of the records), run the test with
// ZAI_UPDATE_FIXTURES=1 in the environment; it then writes them into the source tree.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>

#include "platform/xcs/xcs.h"
#include "platform/xcs/xcs_test.h"
#include "vxic.h"
#include "zai.h"
#include "zai_server.h"

namespace {

// Both codes start at -99, so a call that returns without setting one shows -99 in the fixture
// line instead of a leftover value from an earlier call.
struct Codes {
  int32_t cc = -99;
  int32_t rc = -99;
};

// Runs each exported call of the workload and hands its name, its codes and the markers it
// added to the history to `record`.
class Workload {
 public:
  using Sink = std::function<void(const std::string& name, const Codes& c, uint32_t from,
                                  uint32_t to)>;
  explicit Workload(Sink sink) : sink_(std::move(sink)) {}

  // Takes its readings around body, so whatever body does between them is charged to this name.
  // Code run outside call(), such as VXCONN in queues(), adds markers that no history line
  // reports.
  template <typename Call>
  void call(const std::string& name, Call&& body) {
    // Runs before historyNext is read, so any markers it adds stay out of the range handed to the
    // sink.
    xcsInitialize(48, 1031, 0, 0, 0);
    const xihTHREADBLOCK* tb = xihThreadBlock();
    // historyNext is a running count and not a slot number: the reader takes it modulo the
    // capacity, and to minus from is the number of markers added.
    const uint32_t from = tb->historyNext;
    const int32_t depth = tb->stackDepth;
    Codes c;
    body(c);
    // A non-fatal check, so the call is still recorded and the workload goes on after an
    // imbalance.
    EXPECT_EQ(tb->stackDepth, depth) << name << " left the stack unbalanced";
    sink_(name, c, from, tb->historyNext);
  }

  void run();

 private:
  void bags();
  void strings();
  void filters();
  void nesting();
  void buffers();
  void queues();
  void largeBags();

  Sink sink_;
  // These handles carry state from one step to the next: bags() makes bag_ and admin_, nesting()
  // makes group_ and puts it in bag_, and run() deletes all three at the end.
  int32_t bag_ = ZAI_NO_BAG;
  int32_t admin_ = ZAI_NO_BAG;
  int32_t group_ = ZAI_NO_BAG;
};

// Leaves bag_ and admin_ open for the later steps. The items left in them are also input to the
// conversions and puts further on, so a change here can alter records well beyond this method.
void Workload::bags() {
  call("CreateBag none", [&](Codes& c) { zaiVXCreateBag(ZAI_OPT_NONE, &bag_, &c.cc, &c.rc); });
  call("CreateBag admin",
       [&](Codes& c) { zaiVXCreateBag(ZAI_OPT_ADMIN_BAG, &admin_, &c.cc, &c.rc); });
  // Uses a local handle, so that the refused create cannot disturb bag_ or admin_.
  call("CreateBag bad options", [&](Codes& c) {
    int32_t h = ZAI_NO_BAG;
    zaiVXCreateBag(0x4000, &h, &c.cc, &c.rc);
  });
  call("CreateBag null handle",
       [&](Codes& c) { zaiVXCreateBag(ZAI_OPT_NONE, nullptr, &c.cc, &c.rc); });
  // Spreads twelve items over four selectors, three each: k = 1, 5 and 9 go to selector 101, k =
  // 2, 6 and 10 to 102. The index cases below depend on these counts.
  for (int32_t k = 0; k < 12; k++) {
    call("AddInteger " + std::to_string(k),
         [&](Codes& c) { zaiVXAddInteger(bag_, 100 + k % 4, k, &c.cc, &c.rc); });
  }
  call("AddInteger bad handle", [&](Codes& c) { zaiVXAddInteger(12345, 1, 1, &c.cc, &c.rc); });
  call("AddInteger system selector",
       [&](Codes& c) { zaiVXAddInteger(bag_, ZAI_SEL_CCSID, 1, &c.cc, &c.rc); });
  call("AddInteger string selector",
       [&](Codes& c) { zaiVXAddInteger(admin_, 2001, 1, &c.cc, &c.rc); });
  // The value 1 << 40 does not fit in 32 bits, so it can only be held as a 64-bit item.
  call("AddInteger64", [&](Codes& c) { zaiVXAddInteger64(bag_, 200, 1LL << 40, &c.cc, &c.rc); });
  call("AddInquiry", [&](Codes& c) { zaiVXAddInquiry(admin_, 7, &c.cc, &c.rc); });
  call("AddInquiry not admin", [&](Codes& c) { zaiVXAddInquiry(bag_, 7, &c.cc, &c.rc); });
  call("CountItems", [&](Codes& c) {
    int32_t n = 0;
    zaiVXCountItems(bag_, ZAI_SEL_ALL, &n, &c.cc, &c.rc);
  });
  call("CountItems one", [&](Codes& c) {
    int32_t n = 0;
    zaiVXCountItems(bag_, 101, &n, &c.cc, &c.rc);
  });
  call("CountItems null count",
       [&](Codes& c) { zaiVXCountItems(bag_, 101, nullptr, &c.cc, &c.rc); });
  call("InquireItemInfo", [&](Codes& c) {
    int32_t selector = 0, type = 0;
    zaiVXInquireItemInfo(bag_, ZAI_SEL_ALL_USER, 3, &selector, &type, &c.cc, &c.rc);
  });
  // Selector 101 exists but has three items, so it is the index 9 that is out of range, not the
  // selector.
  call("InquireItemInfo index", [&](Codes& c) {
    int32_t selector = 0, type = 0;
    zaiVXInquireItemInfo(bag_, 101, 9, &selector, &type, &c.cc, &c.rc);
  });
  call("InquireInteger", [&](Codes& c) {
    int32_t v = 0;
    zaiVXInquireInteger(bag_, 102, 1, &v, &c.cc, &c.rc);
  });
  call("InquireInteger system", [&](Codes& c) {
    int32_t v = 0;
    zaiVXInquireInteger(bag_, ZAI_SEL_CCSID, ZAI_INDEX_ONLY, &v, &c.cc, &c.rc);
  });
  // Selector 102 has three items at this point, so asking for the only one cannot be met; the
  // system selector above is the case where it can.
  call("InquireInteger not only", [&](Codes& c) {
    int32_t v = 0;
    zaiVXInquireInteger(bag_, 102, ZAI_INDEX_ONLY, &v, &c.cc, &c.rc);
  });
  call("InquireInteger missing", [&](Codes& c) {
    int32_t v = 0;
    zaiVXInquireInteger(bag_, 999, 0, &v, &c.cc, &c.rc);
  });
  call("InquireInteger null value",
       [&](Codes& c) { zaiVXInquireInteger(bag_, 102, 0, nullptr, &c.cc, &c.rc); });
  call("InquireInteger64", [&](Codes& c) {
    int64_t v = 0;
    zaiVXInquireInteger64(bag_, 200, 0, &v, &c.cc, &c.rc);
  });
  call("SetInteger", [&](Codes& c) { zaiVXSetInteger(bag_, 103, 2, 77, &c.cc, &c.rc); });
  call("SetInteger all", [&](Codes& c) {
    zaiVXSetInteger(bag_, 100, ZAI_INDEX_ALL, 5, &c.cc, &c.rc);
  });
  call("SetInteger64", [&](Codes& c) { zaiVXSetInteger64(bag_, 200, 0, -5, &c.cc, &c.rc); });
  // Selector 201 has not been added before, so this covers setting an item that is not there yet,
  // while the call above changes the existing item of selector 200.
  call("SetInteger64 new",
       [&](Codes& c) { zaiVXSetInteger64(bag_, 201, ZAI_INDEX_ALL, 9, &c.cc, &c.rc); });
  // Removes one of the three items of selector 101; the next call removes every item of 102 at
  // once.
  call("DeleteItem", [&](Codes& c) { zaiVXDeleteItem(bag_, 101, 1, &c.cc, &c.rc); });
  call("DeleteItem all", [&](Codes& c) {
    zaiVXDeleteItem(bag_, 102, ZAI_INDEX_ALL, &c.cc, &c.rc);
  });
  call("DeleteItem system",
       [&](Codes& c) { zaiVXDeleteItem(bag_, ZAI_SEL_CCSID, 0, &c.cc, &c.rc); });
  call("DeleteItem missing", [&](Codes& c) { zaiVXDeleteItem(bag_, 999, 0, &c.cc, &c.rc); });
  call("TruncateBag", [&](Codes& c) { zaiVXTruncateBag(bag_, 4, &c.cc, &c.rc); });
  // Asks for 400 items, far more than this method adds, so it covers a count above what the bag
  // holds.
  call("TruncateBag too many", [&](Codes& c) { zaiVXTruncateBag(bag_, 400, &c.cc, &c.rc); });
}

// Works on bag_, and leaves string and byte string items there that later go through the nested
// conversion and put. The output buffers are not looked at here: only codes, markers and trace are
// compared.
void Workload::strings() {
  const char* text = "ABCDEFGHIJKLMNOP";
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  call("AddString", [&](Codes& c) { zaiVXAddString(bag_, 2001, 16, text, &c.cc, &c.rc); });
  // A length of -1 means the text ends at its terminator, whereas the -7 in the next call is a
  // negative length with no such meaning.
  call("AddString terminated",
       [&](Codes& c) { zaiVXAddString(bag_, 2002, -1, "QUEUE", &c.cc, &c.rc); });
  call("AddString bad length",
       [&](Codes& c) { zaiVXAddString(bag_, 2001, -7, text, &c.cc, &c.rc); });
  call("AddString null buffer",
       [&](Codes& c) { zaiVXAddString(bag_, 2001, 4, nullptr, &c.cc, &c.rc); });
  call("InquireString", [&](Codes& c) {
    char out[32] = {};
    int32_t length = 0, ccsid = 0;
    zaiVXInquireString(bag_, 2001, 0, 32, out, &length, &ccsid, &c.cc, &c.rc);
  });
  // The stored item is 16 characters and the buffer takes 4, so this records what a cut-off read
  // reports.
  call("InquireString truncated", [&](Codes& c) {
    char out[4] = {};
    int32_t length = 0, ccsid = 0;
    zaiVXInquireString(bag_, 2001, 0, 4, out, &length, &ccsid, &c.cc, &c.rc);
  });
  // Selector 100 was filled with integers in bags(), so a string read of it cannot succeed.
  call("InquireString wrong type", [&](Codes& c) {
    char out[4] = {};
    int32_t length = 0, ccsid = 0;
    zaiVXInquireString(bag_, 100, 0, 4, out, &length, &ccsid, &c.cc, &c.rc);
  });
  call("SetString", [&](Codes& c) { zaiVXSetString(bag_, 2002, 0, 3, "XYZ", &c.cc, &c.rc); });
  // Selector 2002 was added once, so index 5 names no item.
  call("SetString index",
       [&](Codes& c) { zaiVXSetString(bag_, 2002, 5, 3, "XYZ", &c.cc, &c.rc); });
  call("AddByteString",
       [&](Codes& c) { zaiVXAddByteString(bag_, 7001, 8, bytes, &c.cc, &c.rc); });
  call("AddByteString bad selector",
       [&](Codes& c) { zaiVXAddByteString(bag_, -77, 8, bytes, &c.cc, &c.rc); });
  call("InquireByteString", [&](Codes& c) {
    unsigned char out[16] = {};
    int32_t length = 0;
    zaiVXInquireByteString(bag_, 7001, 0, 16, out, &length, &c.cc, &c.rc);
  });
  call("InquireByteString null length", [&](Codes& c) {
    unsigned char out[16] = {};
    zaiVXInquireByteString(bag_, 7001, 0, 16, out, nullptr, &c.cc, &c.rc);
  });
  // Replaces the 8-byte value with a 4-byte one, so the item changes length as well as content.
  call("SetByteString",
       [&](Codes& c) { zaiVXSetByteString(bag_, 7001, 0, 4, bytes, &c.cc, &c.rc); });
  call("Pad", [&](Codes& c) {
    char out[12] = {};
    zaiVXPad("ABC", 12, out, &c.cc, &c.rc);
  });
  // The text has three characters and the field two, so it cannot fit.
  call("Pad short", [&](Codes& c) {
    char out[2] = {};
    zaiVXPad("ABC", 2, out, &c.cc, &c.rc);
  });
  // The input is exactly 12 characters, ABC and nine blanks; the output has a 13th byte to leave
  // room for a terminator.
  call("Trim", [&](Codes& c) {
    char out[13] = {};
    zaiVXTrim(12, "ABC         ", out, &c.cc, &c.rc);
  });
  call("Trim null", [&](Codes& c) { zaiVXTrim(12, "ABC", nullptr, &c.cc, &c.rc); });
}

// Adds, reads and changes a filter of each kind in admin_. They stay there, so BagToBuffer and
// PutBag later have filter items to convert.
void Workload::filters() {
  const auto* bytes = reinterpret_cast<const unsigned char*>("\x01\x02\x03\x04");
  call("AddIntegerFilter", [&](Codes& c) {
    zaiVXAddIntegerFilter(admin_, 20, 3, ZAI_FILTER_GREATER, &c.cc, &c.rc);
  });
  call("AddIntegerFilter bad operator",
       [&](Codes& c) { zaiVXAddIntegerFilter(admin_, 20, 3, 99, &c.cc, &c.rc); });
  call("InquireIntegerFilter", [&](Codes& c) {
    int32_t v = 0, op = 0;
    zaiVXInquireIntegerFilter(admin_, 20, 0, &v, &op, &c.cc, &c.rc);
  });
  call("SetIntegerFilter", [&](Codes& c) {
    zaiVXSetIntegerFilter(admin_, 20, 0, 4, ZAI_FILTER_LESS, &c.cc, &c.rc);
  });
  call("AddStringFilter", [&](Codes& c) {
    zaiVXAddStringFilter(admin_, 2016, 3, "SYS", ZAI_FILTER_LIKE, &c.cc, &c.rc);
  });
  call("InquireStringFilter", [&](Codes& c) {
    char out[8] = {};
    int32_t length = 0, ccsid = 0, op = 0;
    zaiVXInquireStringFilter(admin_, 2016, 0, 8, out, &length, &ccsid, &op, &c.cc, &c.rc);
  });
  call("SetStringFilter", [&](Codes& c) {
    zaiVXSetStringFilter(admin_, 2016, 0, 2, "AB", ZAI_FILTER_EQUAL, &c.cc, &c.rc);
  });
  call("AddByteStringFilter", [&](Codes& c) {
    zaiVXAddByteStringFilter(admin_, 7002, 4, bytes, ZAI_FILTER_EQUAL, &c.cc, &c.rc);
  });
  call("InquireByteStringFilter", [&](Codes& c) {
    unsigned char out[8] = {};
    int32_t length = 0, op = 0;
    zaiVXInquireByteStringFilter(admin_, 7002, 0, 8, out, &length, &op, &c.cc, &c.rc);
  });
  call("SetByteStringFilter", [&](Codes& c) {
    zaiVXSetByteStringFilter(admin_, 7002, 0, 2, bytes, ZAI_FILTER_NOT_EQUAL, &c.cc, &c.rc);
  });
  // Selector 2016 holds a string filter from the calls above, so the selector is found but its
  // item is of another type.
  call("InquireIntegerFilter wrong type", [&](Codes& c) {
    int32_t v = 0, op = 0;
    zaiVXInquireIntegerFilter(admin_, 2016, 0, &v, &op, &c.cc, &c.rc);
  });
}

void Workload::nesting() {
  call("CreateBag group",
       [&](Codes& c) { zaiVXCreateBag(ZAI_OPT_GROUP_BAG, &group_, &c.cc, &c.rc); });
  call("AddInteger group", [&](Codes& c) { zaiVXAddInteger(group_, 5, 1, &c.cc, &c.rc); });
  call("AddBag", [&](Codes& c) { zaiVXAddBag(bag_, 300, group_, &c.cc, &c.rc); });
  // admin_ was not created as a group bag, so the add is refused and selector 301 stays absent;
  // the missing case below needs that.
  call("AddBag not group", [&](Codes& c) { zaiVXAddBag(bag_, 301, admin_, &c.cc, &c.rc); });
  call("InquireBag", [&](Codes& c) {
    int32_t h = 0;
    zaiVXInquireBag(bag_, 300, 0, &h, &c.cc, &c.rc);
  });
  call("InquireBag missing", [&](Codes& c) {
    int32_t h = 0;
    zaiVXInquireBag(bag_, 301, 0, &h, &c.cc, &c.rc);
  });
}

// Turns admin_ into a message and reads it back into a separate bag. It must follow filters() and
// nesting(), which give admin_ and bag_ the contents converted here.
void Workload::buffers() {
  static unsigned char buffer[4096];
  // The buffer is static and both tests run the workload, possibly in one process, so it is
  // cleared to make each run start from the same bytes.
  std::memset(buffer, 0, sizeof buffer);
  // Set by the first BagToBuffer and read by the BufferToBag calls. The conversions in between
  // write their lengths to a local n, so that this one stays that of the admin_ message.
  int32_t length = 0;
  int32_t reader = ZAI_NO_BAG;
  call("CreateBag reader",
       [&](Codes& c) { zaiVXCreateBag(ZAI_OPT_ADMIN_BAG, &reader, &c.cc, &c.rc); });
  call("BagToBuffer", [&](Codes& c) {
    zaiVXBagToBuffer(ZAI_NO_BAG, admin_, sizeof buffer, buffer, &length, &c.cc, &c.rc);
  });
  // Offers 8 bytes in the second half of the buffer, so nothing it writes can reach the first 2048
  // bytes, where the message to be read back begins.
  call("BagToBuffer short", [&](Codes& c) {
    int32_t n = 0;
    zaiVXBagToBuffer(ZAI_NO_BAG, admin_, 8, buffer + 2048, &n, &c.cc, &c.rc);
  });
  call("BagToBuffer nested", [&](Codes& c) {
    int32_t n = 0;
    zaiVXBagToBuffer(ZAI_NO_BAG, bag_, 2048, buffer + 2048, &n, &c.cc, &c.rc);
  });
  // Round 0 reads into an empty bag; round 1 reads the same message into a bag that already holds
  // its items.
  for (int round = 0; round < 2; round++) {
    call("BufferToBag " + std::to_string(round), [&](Codes& c) {
      zaiVXBufferToBag(ZAI_NO_BAG, length, buffer, reader, &c.cc, &c.rc);
    });
  }
  call("BufferToBag short",
       [&](Codes& c) { zaiVXBufferToBag(ZAI_NO_BAG, 20, buffer, reader, &c.cc, &c.rc); });
  call("BufferToBag null",
       [&](Codes& c) { zaiVXBufferToBag(ZAI_NO_BAG, length, nullptr, reader, &c.cc, &c.rc); });
  call("ClearBag reader", [&](Codes& c) { zaiVXClearBag(reader, &c.cc, &c.rc); });
  call("DeleteBag reader", [&](Codes& c) { zaiVXDeleteBag(&reader, &c.cc, &c.rc); });
}

// Bags past their own selector lists, on their selector index: adds of new and present
// selectors, of a wrong type, after a removal, and reads into a bag that held the last read.
void Workload::largeBags() {
  int32_t large = ZAI_NO_BAG;
  int32_t reader = ZAI_NO_BAG;
  call("CreateBag large", [&](Codes& c) { zaiVXCreateBag(ZAI_OPT_NONE, &large, &c.cc, &c.rc); });
  call("CreateBag large reader",
       [&](Codes& c) { zaiVXCreateBag(ZAI_OPT_NONE, &reader, &c.cc, &c.rc); });
  // Gives 30 selectors, 500 to 529, then repeats the first ten: k = 7 and k = 37 both go to 507.
  // The adds thus meet new selectors up to k = 29 and present ones from k = 30.
  for (int32_t k = 0; k < 40; k++) {
    call("AddInteger large " + std::to_string(k),
         [&](Codes& c) { zaiVXAddInteger(large, 500 + k % 30, k, &c.cc, &c.rc); });
  }
  call("AddString large wrong type",
       [&](Codes& c) { zaiVXAddString(large, 505, 3, "ABC", &c.cc, &c.rc); });
  // Makes the same mistake in bag_, which has far fewer selectors, so both ways of finding a
  // selector's type are recorded.
  call("AddString small wrong type",
       [&](Codes& c) { zaiVXAddString(bag_, 103, 3, "ABC", &c.cc, &c.rc); });
  call("AddString large", [&](Codes& c) { zaiVXAddString(large, 2100, 3, "ABC", &c.cc, &c.rc); });
  static unsigned char buffer[8192];
  std::memset(buffer, 0, sizeof buffer);
  int32_t length = 0;
  call("BagToBuffer large", [&](Codes& c) {
    zaiVXBagToBuffer(ZAI_NO_BAG, large, sizeof buffer, buffer, &length, &c.cc, &c.rc);
  });
  for (int round = 0; round < 3; round++) {
    call("BufferToBag large " + std::to_string(round), [&](Codes& c) {
      zaiVXBufferToBag(ZAI_NO_BAG, length, buffer, reader, &c.cc, &c.rc);
    });
  }
  // Selector 507 has two items, so one remains after this. The next add therefore meets a selector
  // still present, and the one after it, 900, a selector never used.
  call("DeleteItem large", [&](Codes& c) { zaiVXDeleteItem(large, 507, 0, &c.cc, &c.rc); });
  call("AddInteger large after removal",
       [&](Codes& c) { zaiVXAddInteger(large, 507, 1, &c.cc, &c.rc); });
  call("AddInteger large new after removal",
       [&](Codes& c) { zaiVXAddInteger(large, 900, 1, &c.cc, &c.rc); });
  call("TruncateBag large", [&](Codes& c) { zaiVXTruncateBag(large, 10, &c.cc, &c.rc); });
  call("ClearBag large", [&](Codes& c) { zaiVXClearBag(large, &c.cc, &c.rc); });
  // Selector 505 held integers before the clear; adding it again shows whether anything of the old
  // contents still counts.
  call("AddInteger large after clear",
       [&](Codes& c) { zaiVXAddInteger(large, 505, 1, &c.cc, &c.rc); });
  call("DeleteBag large", [&](Codes& c) { zaiVXDeleteBag(&large, &c.cc, &c.rc); });
  call("DeleteBag large reader", [&](Codes& c) { zaiVXDeleteBag(&reader, &c.cc, &c.rc); });
}

// Opens a queue outside the recorded calls. The name must fit ObjectName; it is copied without its
// terminator, so the rest of the field keeps its default. A failed open is reported without
// stopping, since a function that returns a value cannot use the fatal assertions.
int32_t openQueue(int32_t hconn, const char* name, int32_t options) {
  VXOD od = VXOD_DEFAULT;
  std::memcpy(od.ObjectName, name, std::strlen(name));
  int32_t hobj = VX_HO_UNUSABLE, cc = 0, rc = 0;
  VXOPEN(hconn, &od, options, &hobj, &cc, &rc);
  EXPECT_EQ(cc, VX_CC_OK) << "opening " << name << ", reason " << rc;
  return hobj;
}

// Needs a queue manager that accepts the connection. A failed ASSERT here leaves only this method:
// run() still goes on to clear and delete the bags, and the text then lacks the remaining queue
// calls.
void Workload::queues() {
  int32_t hconn = VX_HCONN_UNUSABLE, cc = 0, rc = 0;
  VXCONN("QM.HISTORY", &hconn, &cc, &rc);
  ASSERT_EQ(cc, VX_CC_OK);
  VXQA qa = VXQA_DEFAULT;
  std::memcpy(qa.QueueName, "HISTORY.Q", 9);
  // The codes are not checked at this point; if the queue is not usable, the opens below report
  // it.
  vxicDefineQueue(hconn, &qa, 0, &cc, &rc);
  int32_t out = openQueue(hconn, "HISTORY.Q", VX_OO_OUTPUT);
  int32_t in = openQueue(hconn, "HISTORY.Q", VX_OO_INPUT_SHARED);
  // Builds a fresh descriptor and options for each put, so nothing one call writes into them
  // reaches the next.
  auto put = [&](const std::string& name, int32_t hobj, int32_t bag) {
    call(name, [&](Codes& c) {
      VXMD md = VXMD_DEFAULT;
      VXPMO pmo = VXPMO_DEFAULT;
      zaiVXPutBag(hconn, hobj, &md, &pmo, bag, &c.cc, &c.rc);
    });
  };
  put("PutBag", out, admin_);
  put("PutBag nested", out, bag_);
  put("PutBag bad hobj", 999, admin_);
  int32_t got = ZAI_NO_BAG;
  call("CreateBag got", [&](Codes& c) { zaiVXCreateBag(ZAI_OPT_ADMIN_BAG, &got, &c.cc, &c.rc); });
  // Both rounds make the same call into the same bag and differ only in name; what changes between
  // them is what the first get took from the queue and left in got.
  for (const char* name : {"GetBag", "GetBag empty"}) {
    call(name, [&](Codes& c) {
      VXMD md = VXMD_DEFAULT;
      VXGMO gmo = VXGMO_DEFAULT;
      zaiVXGetBag(hconn, in, &md, &gmo, got, &c.cc, &c.rc);
    });
  }
  VXCLOSE(hconn, &out, VX_CO_NONE, &cc, &rc);
  VXCLOSE(hconn, &in, VX_CO_NONE, &cc, &rc);

  zaiSERVER* server = nullptr;
  // The server must be running before the first Execute and is stopped after the last, while the
  // connection it was given is still open.
  zaiServerStart(hconn, &server, &cc, &rc);
  ASSERT_EQ(cc, 0);
  int32_t request = ZAI_NO_BAG;
  call("CreateBag request",
       [&](Codes& c) { zaiVXCreateBag(ZAI_OPT_ADMIN_BAG, &request, &c.cc, &c.rc); });
  call("AddString request", [&](Codes& c) {
    zaiVXAddString(request, ZAIS_SEL_QUEUE_NAME, -1, "HISTORY.Q", &c.cc, &c.rc);
  });
  call("AddInquiry request",
       [&](Codes& c) { zaiVXAddInquiry(request, ZAIS_SEL_CURRENT_DEPTH, &c.cc, &c.rc); });
  // Empties got of what the gets left, so that the first Execute starts with an empty response
  // bag.
  call("ClearBag got", [&](Codes& c) { zaiVXClearBag(got, &c.cc, &c.rc); });
  call("Execute", [&](Codes& c) {
    zaiVXExecute(hconn, ZAIS_CMD_INQUIRE_QUEUE, ZAI_NO_BAG, request, got, 0, 0, &c.cc, &c.rc);
  });
  // The SetString runs inside the recorded body, so its markers and trace records count under this
  // name. Its codes go to cc2 and rc2, leaving c with those of Execute alone.
  call("Execute unknown queue", [&](Codes& c) {
    int32_t cc2 = 0, rc2 = 0;
    zaiVXSetString(request, ZAIS_SEL_QUEUE_NAME, 0, -1, "NO.SUCH.Q", &cc2, &rc2);
    zaiVXExecute(hconn, ZAIS_CMD_INQUIRE_QUEUE, ZAI_NO_BAG, request, got, 0, 0, &c.cc, &c.rc);
  });
  call("Execute bad command", [&](Codes& c) {
    zaiVXExecute(hconn, -5, ZAI_NO_BAG, request, got, 0, 0, &c.cc, &c.rc);
  });
  zaiServerStop(&server, &cc, &rc);
  call("DeleteBag request", [&](Codes& c) { zaiVXDeleteBag(&request, &c.cc, &c.rc); });
  call("DeleteBag got", [&](Codes& c) { zaiVXDeleteBag(&got, &c.cc, &c.rc); });
  VXDISC(&hconn, &cc, &rc);
}

// The order is part of the fixture, and later steps use the bags as earlier ones left them, so a
// call moved or inserted can change the records of the calls after it.
void Workload::run() {
  bags();
  strings();
  filters();
  nesting();
  buffers();
  largeBags();
  queues();
  call("ClearBag", [&](Codes& c) { zaiVXClearBag(bag_, &c.cc, &c.rc); });
  call("ClearBag bad handle", [&](Codes& c) { zaiVXClearBag(-7, &c.cc, &c.rc); });
  call("DeleteBag", [&](Codes& c) { zaiVXDeleteBag(&bag_, &c.cc, &c.rc); });
  call("DeleteBag admin", [&](Codes& c) { zaiVXDeleteBag(&admin_, &c.cc, &c.rc); });
  // group_ was nested in bag_, which has been cleared and deleted by now, so this records what its
  // own handle gives after the parent is gone.
  call("DeleteBag nested group", [&](Codes& c) { zaiVXDeleteBag(&group_, &c.cc, &c.rc); });
  // The first delete sets bag_ to ZAI_DELETED_BAG, so this call passes that value and not the old
  // handle.
  call("DeleteBag again", [&](Codes& c) { zaiVXDeleteBag(&bag_, &c.cc, &c.rc); });
}

std::string fixturePath(const char* name) {
  return std::string(ZAI_FIXTURE_DIR) + "/" + name;
}

// Compares text with the fixture line by line (so a difference names its call), or writes the
// fixture when asked to.
void compareWithFixture(const std::string& text, const char* name) {
  const std::string path = fixturePath(name);
  // Any non-empty value asks for an update, even 0; a variable set to nothing counts as unset. An
  // update returns without comparing, so the run says nothing about whether the records changed.
  if (const char* update = std::getenv("ZAI_UPDATE_FIXTURES"); update != nullptr && *update) {
    // Binary mode here and in the read below keeps line ends as they are, so both sides hold the
    // same bytes on every platform.
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "no fixture " << path;
  std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream want(expected), got(text);
  std::string w, g;
  int line = 0;
  // Goes on until both texts have ended. If one is shorter, its line reads as empty and fails
  // against the next line of the other, so missing or added calls at the end are caught too.
  while (true) {
    line++;
    bool haveW = static_cast<bool>(std::getline(want, w));
    bool haveG = static_cast<bool>(std::getline(got, g));
    if (!haveW && !haveG) break;
    ASSERT_EQ(g, w) << name << ", line " << line;
  }
}

TEST(CallHistoryTest, EveryCallWritesTheMarkersItAlwaysHas) {
  std::string text;
  // Writes one line per call: the name, both codes, then each marker as eight hex digits, oldest
  // first.
  Workload workload([&](const std::string& name, const Codes& c, uint32_t from, uint32_t to) {
    // The history is a ring, so a call that added more markers than it holds would have
    // overwritten its own first ones. The assertion leaves only this lambda: that call's line is
    // missing and the workload continues.
    ASSERT_LE(to - from, static_cast<uint32_t>(kXihHistoryCapacity)) << name;
    const xihTHREADBLOCK* tb = xihThreadBlock();
    char head[96];
    std::snprintf(head, sizeof head, "%s: %d %d:", name.c_str(), c.cc, c.rc);
    text += head;
    // Compares with != because the counter is unsigned and may wrap: from 0xFFFFFFFE to 1 is three
    // markers, while a less-than test would visit none.
    for (uint32_t i = from; i != to; i++) {
      char marker[16];
      std::snprintf(marker, sizeof marker, " %08x",
                    tb->functionHistory[i % kXihHistoryCapacity]);
      text += marker;
    }
    text += '\n';
  });
  workload.run();
  compareWithFixture(text, "call_history.txt");
}

// Addresses in parameter lines differ from run to run.
std::string withoutAddresses(const std::string& text) {
  // Matches 0x with any number of hex digits, or a bare run of 8 to 16. Long decimal numbers match
  // as well: 1099511627776, the value 1 << 40, becomes # while 12345 stays, so a change in such a
  // number does not show in the fixture.
  static const std::regex address("\\b0x[0-9a-fA-F]+\\b|\\b[0-9a-fA-F]{8,16}\\b");
  return std::regex_replace(text, address, "#");
}

// Gives two lower-case digits per byte, so 0x0a becomes 0a, and an empty string for no data. The
// three-byte buffer holds the digits and the terminator.
std::string hex(const std::vector<unsigned char>& data) {
  std::string out;
  char byte[3];
  for (unsigned char b : data) {
    std::snprintf(byte, sizeof byte, "%02x", b);
    out += byte;
  }
  return out;
}

// Message descriptors and identifiers made by the queue manager differ from run to run, so the
// data records of put, get and execute are left out, and the dumps of the library's own blocks
// are compared by length; every other record is compared.
TEST(CallHistoryTest, TraceOnWritesTheRecordsItAlwaysHas) {
  XcsTraceSettings settings{true, 0xFFFFFFFFu, -1, false, true};
  xcsInitialize(48, 1031, 0, 0, 0);
  xcsTestSetTrace(settings);
  // The result is dropped on purpose: this discards records kept from before, so the first call's
  // section holds none of them.
  xcsTestTakeTrace();
  xcsTestCaptureTrace(true);
  std::string text;
  Workload workload([&](const std::string& name, const Codes& c, uint32_t, uint32_t) {
    // The choice goes by the start of the name, so a new queue call must be named with one of
    // these prefixes, or its varying data is written to the fixture in full.
    const bool queues = name.starts_with("PutBag") || name.starts_with("GetBag") ||
                        name.starts_with("Execute");
    text += "== " + name + ": " + std::to_string(c.cc) + " " + std::to_string(c.rc) + "\n";
    // Takes what has gathered since the previous call. Records made between two calls, for
    // instance while connecting or starting the server, therefore appear under the later name,
    // unlike in the marker test.
    for (const XcsTraceRecord& r : xcsTestTakeTrace()) {
      // The kind is written as its number, so reordering the enumerators changes the fixture even
      // when the records are the same.
      std::string line = std::to_string(static_cast<int>(r.kind)) + " " +
                         std::to_string(r.component) + "." + std::to_string(r.function);
      switch (r.kind) {
        case XcsTraceRecord::Kind::kExit:
          line += " rc=" + std::to_string(r.reason);
          break;
        case XcsTraceRecord::Kind::kParms:
          line += " " + std::to_string(r.parmKind) + ": " + withoutAddresses(r.text);
          break;
        case XcsTraceRecord::Kind::kText:
          line += " " + withoutAddresses(r.text);
          break;
        // Needs its own case, although it adds nothing, to keep entry records out of the default
        // branch, which would append data.
        case XcsTraceRecord::Kind::kEntry:
          break;
        // The length is still compared, so a block that grows or shrinks does change the fixture.
        case XcsTraceRecord::Kind::kDataDetail:
          // Dumps of the library's own blocks, which hold addresses.
          line += " (" + std::to_string(r.data.size()) + " bytes)";
          break;
        // Every kind not named above is treated as a data record, including one added to the
        // enumeration later.
        default:
          line += " " + (queues ? std::string("(data)") : hex(r.data));
          break;
      }
      text += line + "\n";
    }
  });
  workload.run();
  // Ends capture and trace before comparing, so that tests run later in the same process start
  // without them whatever the comparison finds.
  xcsTestCaptureTrace(false);
  xcsTestTraceOff();
  compareWithFixture(text, "call_trace.txt");
}

}  // namespace
