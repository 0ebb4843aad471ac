// The exported works, through libzai.so as a program uses it. Trace is off (no ZAI_TRACE).
#include <cstring>
#include <string>
#include <vector>

#include "raw_exchange.h"
#include "vxic.h"
#include "works.h"
#include "zai.h"
#include "zai_server.h"

namespace {

using namespace works;

int32_t newBag() {
  int32_t bag = ZAI_NO_BAG, cc, rc;
  zaiVXCreateBag(ZAI_OPT_NONE, &bag, &cc, &rc);
  return bag;
}

void deleteBag(int32_t bag) {
  int32_t cc, rc;
  zaiVXDeleteBag(&bag, &cc, &rc);
}

// A bag of options 0 (its nine system items) and one user integer.
int32_t inquireBag() {
  int32_t bag = newBag(), cc, rc;
  zaiVXAddInteger(bag, kUserSelector, 42, &cc, &rc);
  return bag;
}

__attribute__((noinline)) void work_inquire(int32_t bag, int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    int32_t value, cc, rc;
    zaiVXInquireInteger(bag, kUserSelector, 0, &value, &cc, &rc);
  }
}

__attribute__((noinline)) void work_add_delete(int32_t bag, int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    int32_t cc, rc;
    zaiVXAddInteger(bag, kUserSelector, i, &cc, &rc);
    zaiVXDeleteItem(bag, kUserSelector, 0, &cc, &rc);
  }
}

__attribute__((noinline)) void work_create_delete(int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    int32_t bag = ZAI_NO_BAG, cc, rc;
    zaiVXCreateBag(ZAI_OPT_NONE, &bag, &cc, &rc);
    zaiVXDeleteBag(&bag, &cc, &rc);
  }
}

// Adds of one selector: the bag grows by n items (its vector doubling as it goes).
__attribute__((noinline)) void work_add_string(int32_t bag, int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    int32_t cc, rc;
    zaiVXAddString(bag, kStringSelector, 16, const_cast<char*>(kString16), &cc, &rc);
  }
}

__attribute__((noinline)) void work_inquire_string(int32_t bag, int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    char buffer[16];
    int32_t length, ccsid, cc, rc;
    zaiVXInquireString(bag, kStringSelector, 0, 16, buffer, &length, &ccsid, &cc, &rc);
  }
}

// Clears of a bag holding only its system items.
__attribute__((noinline)) void work_clear_new(int32_t bag, int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    int32_t cc, rc;
    zaiVXClearBag(bag, &cc, &rc);
  }
}

// A refill of 30 user integers and the clear that frees them again.
__attribute__((noinline)) void work_clear_refill(int32_t bag, int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    int32_t cc, rc;
    for (int32_t k = 0; k < 30; k++) zaiVXAddInteger(bag, kUserSelector + k, k, &cc, &rc);
    zaiVXClearBag(bag, &cc, &rc);
  }
}

// Reads of a 30-item message into the same bag, each clearing the 30 items of the one before.
__attribute__((noinline)) void work_buffer_to_bag(const unsigned char* buffer, int32_t length,
                                                  int32_t bag, int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    int32_t cc, rc;
    zaiVXBufferToBag(ZAI_NO_BAG, length, buffer, bag, &cc, &rc);
  }
}

// Writes of one bag into a buffer that holds it: a list-form bag, and an administration bag.
void writeTimes(int32_t bag, unsigned char* buffer, int32_t length, int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    int32_t dataLength, cc, rc;
    zaiVXBagToBuffer(ZAI_NO_BAG, bag, length, buffer, &dataLength, &cc, &rc);
  }
}
// Two works of one body: noipa keeps the compiler from folding them into one function.
__attribute__((noipa)) void work_bag_to_buffer(int32_t bag, unsigned char* buffer,
                                               int32_t length, int32_t n) {
  writeTimes(bag, buffer, length, n);
}
__attribute__((noipa)) void work_admin_to_buffer(int32_t bag, unsigned char* buffer,
                                                 int32_t length, int32_t n) {
  writeTimes(bag, buffer, length, n);
}

// 20 integers, 8 strings of 16 bytes and a run of 2 integers of one selector, in a bag of
// options; with nested set, 10 more integers and a run of 2 in a group bag nested at its end.
int32_t writtenBag(int32_t options, bool nested) {
  int32_t bag = ZAI_NO_BAG, cc, rc;
  zaiVXCreateBag(options, &bag, &cc, &rc);
  for (int32_t k = 0; k < 20; k++) zaiVXAddInteger(bag, kUserSelector + k, k, &cc, &rc);
  for (int32_t k = 0; k < 8; k++) {
    zaiVXAddString(bag, kStringSelector + k, 16, const_cast<char*>(kString16), &cc, &rc);
  }
  for (int32_t k = 0; k < 2; k++) zaiVXAddInteger(bag, kUserSelector + 20, k, &cc, &rc);
  if (nested) {
    int32_t group = ZAI_NO_BAG;
    zaiVXCreateBag(ZAI_OPT_GROUP_BAG, &group, &cc, &rc);
    for (int32_t k = 0; k < 10; k++) zaiVXAddInteger(group, kUserSelector + k, k, &cc, &rc);
    for (int32_t k = 0; k < 2; k++) zaiVXAddInteger(group, kUserSelector + 10, k, &cc, &rc);
    zaiVXAddBag(bag, 8001, group, &cc, &rc);
  }
  return bag;
}

// A list-form bag of n items of the mix the PCF benchmarks use: in each block of 30, 20
// integers, 8 strings of 48 bytes and an integer list of 2 (two integers of one selector).
int32_t mixedBag(int32_t n) {
  int32_t bag = ZAI_NO_BAG, cc, rc;
  zaiVXCreateBag(ZAI_OPT_LIST_FORM, &bag, &cc, &rc);
  int32_t items = 0;
  for (int32_t block = 0; items < n; block++) {
    const int32_t base = 10000 + block * 40;
    for (int32_t i = 0; i < 20 && items < n; i++, items++) {
      zaiVXAddInteger(bag, base + i, block * 100 + i, &cc, &rc);
    }
    for (int32_t i = 0; i < 8 && items < n; i++, items++) {
      std::string text(48, static_cast<char>('a' + (block + i) % 26));
      zaiVXAddString(bag, base + 20 + i, 48, text.data(), &cc, &rc);
    }
    if (items + 2 <= n) {
      zaiVXAddInteger(bag, base + 30, block, &cc, &rc);
      zaiVXAddInteger(bag, base + 30, -block, &cc, &rc);
      items += 2;
    }
  }
  return bag;
}

__attribute__((noinline)) void work_write_mixed(int32_t bag, unsigned char* buffer,
                                                int32_t length, int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    int32_t written, cc, rc;
    zaiVXBagToBuffer(ZAI_NO_BAG, bag, length, buffer, &written, &cc, &rc);
  }
}

// The mixed content of `items` items as a message, read n times into one bag (converted) or
// written n times from one bag.
int mixedWork(bool read, int32_t items, int32_t n) {
  int32_t source = mixedBag(items), length = 0, cc, rc;
  std::vector<unsigned char> buffer(static_cast<size_t>(items) * 80 + 4096);
  const auto size = static_cast<int32_t>(buffer.size());
  zaiVXBagToBuffer(ZAI_NO_BAG, source, size, buffer.data(), &length, &cc, &rc);
  if (setUpFailed("zaiVXBagToBuffer", cc, rc)) return 1;
  if (read) {
    int32_t target = newBag();
    zaiVXBufferToBag(ZAI_NO_BAG, length, buffer.data(), target, &cc, &rc);
    if (setUpFailed("zaiVXBufferToBag", cc, rc)) return 1;
    work_buffer_to_bag(buffer.data(), length, target, n);
    deleteBag(target);
  } else {
    work_write_mixed(source, buffer.data(), size, n);
  }
  deleteBag(source);
  return 0;
}

__attribute__((noinline)) void work_execute(int32_t hconn, int32_t request, int32_t response,
                                            int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    int32_t cc, rc;
    zaiVXExecute(hconn, ZAIS_CMD_INQUIRE_QUEUE, ZAI_NO_BAG, request, response, 0, 0, &cc, &rc);
  }
}

// The exchange of an execute without the library, against an echoing thread.
__attribute__((noinline)) void work_raw_exchange(zaibench::RawExchange& raw, int32_t n) {
  for (int32_t i = 0; i < n; i++) raw.exchange();
}

// One-reply executes against the in-process command server: an inquiry of three attributes of
// one queue. With raw set, one execute gives the lengths of its request and reply, and the raw
// exchange of those lengths runs once the server has stopped.
int executeWork(bool raw, int32_t n) {
  int32_t hconn = 0, cc, rc;
  VXCONN("QM.INSTR", &hconn, &cc, &rc);
  VXQA qa = VXQA_DEFAULT;
  std::memcpy(qa.QueueName, "INSTR.Q", 7);
  vxicDefineQueue(hconn, &qa, 0, &cc, &rc);
  zaiSERVER* server = nullptr;
  zaiServerStart(hconn, &server, &cc, &rc);
  int32_t request = ZAI_NO_BAG, response = ZAI_NO_BAG;
  zaiVXCreateBag(ZAI_OPT_ADMIN_BAG, &request, &cc, &rc);
  zaiVXCreateBag(ZAI_OPT_ADMIN_BAG, &response, &cc, &rc);
  zaiVXAddString(request, ZAIS_SEL_QUEUE_NAME, -1, "INSTR.Q", &cc, &rc);
  zaiVXAddInquiry(request, ZAIS_SEL_CURRENT_DEPTH, &cc, &rc);
  zaiVXAddInquiry(request, ZAIS_SEL_MAX_DEPTH, &cc, &rc);
  zaiVXAddInquiry(request, ZAIS_SEL_OPEN_INPUT_COUNT, &cc, &rc);
  zaiVXExecute(hconn, ZAIS_CMD_INQUIRE_QUEUE, ZAI_NO_BAG, request, response, 0, 0, &cc, &rc);
  if (setUpFailed("zaiVXExecute", cc, rc)) return 1;
  int32_t requestLength = 0, replyLength = 0;
  if (raw) {
    zaibench::exchangeLengths(request, ZAIS_CMD_INQUIRE_QUEUE, response, &requestLength,
                              &replyLength);
  } else {
    work_execute(hconn, request, response, n);
  }
  deleteBag(request);
  deleteBag(response);
  zaiServerStop(&server, &cc, &rc);
  VXDISC(&hconn, &cc, &rc);
  if (raw) {
    zaibench::RawExchange exchange("QM.INSTR.RAW", requestLength, replyLength);
    work_raw_exchange(exchange, n);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return unknownWork("(none)");
  const char* work = argv[1];
  int32_t n = timesFrom(argc, argv);
  // Warms the thread block, the handle table and its locks before anything is counted.
  work_create_delete(2);
  if (std::strcmp(work, "inquire") == 0) {
    int32_t bag = inquireBag();
    work_inquire(bag, n);
    deleteBag(bag);
  } else if (std::strcmp(work, "add_delete") == 0) {
    int32_t bag = newBag();
    work_add_delete(bag, n);
    deleteBag(bag);
  } else if (std::strcmp(work, "create_delete") == 0) {
    work_create_delete(n);
  } else if (std::strcmp(work, "add_string") == 0) {
    int32_t bag = newBag();
    work_add_string(bag, n);
    deleteBag(bag);
  } else if (std::strcmp(work, "inquire_string") == 0) {
    int32_t bag = newBag(), cc, rc;
    zaiVXAddString(bag, kStringSelector, 16, const_cast<char*>(kString16), &cc, &rc);
    work_inquire_string(bag, n);
    deleteBag(bag);
  } else if (std::strcmp(work, "clear_new") == 0 || std::strcmp(work, "clear_refill") == 0) {
    int32_t bag = newBag();
    if (work[6] == 'n') {
      work_clear_new(bag, n);
    } else {
      work_clear_refill(bag, n);
    }
    deleteBag(bag);
  } else if (std::strcmp(work, "buffer_to_bag") == 0) {
    int32_t source = newBag(), target = newBag(), length = 0, cc, rc;
    for (int32_t k = 0; k < 30; k++) zaiVXAddInteger(source, kUserSelector + k, k, &cc, &rc);
    static unsigned char buffer[4096];
    zaiVXBagToBuffer(ZAI_NO_BAG, source, sizeof buffer, buffer, &length, &cc, &rc);
    if (setUpFailed("zaiVXBagToBuffer", cc, rc)) return 1;
    zaiVXBufferToBag(ZAI_NO_BAG, length, buffer, target, &cc, &rc);
    if (setUpFailed("zaiVXBufferToBag", cc, rc)) return 1;
    work_buffer_to_bag(buffer, length, target, n);
    deleteBag(source);
    deleteBag(target);
  } else if (std::strcmp(work, "bag_to_buffer") == 0 ||
             std::strcmp(work, "admin_to_buffer") == 0) {
    const bool admin = work[0] == 'a';
    int32_t bag = writtenBag(admin ? ZAI_OPT_ADMIN_BAG : ZAI_OPT_LIST_FORM, admin), length = 0,
            cc, rc;
    static unsigned char buffer[4096];
    zaiVXBagToBuffer(ZAI_NO_BAG, bag, sizeof buffer, buffer, &length, &cc, &rc);
    if (cc != ZAI_CC_OK) {
      std::fprintf(stderr, "zaiVXBagToBuffer: reason %d\n", rc);
      return 1;
    }
    if (admin) {
      work_admin_to_buffer(bag, buffer, length, n);
    } else {
      work_bag_to_buffer(bag, buffer, length, n);
    }
    deleteBag(bag);
  } else if (std::strcmp(work, "read_mixed") == 0 || std::strcmp(work, "write_mixed") == 0) {
    return mixedWork(work[0] == 'r', 30, n);
  } else if (std::strcmp(work, "read_mixed_10k") == 0 ||
             std::strcmp(work, "write_mixed_10k") == 0) {
    return mixedWork(work[0] == 'r', 10000, n);
  } else if (std::strcmp(work, "execute") == 0 || std::strcmp(work, "raw_exchange") == 0) {
    return executeWork(work[0] == 'r', n);
  } else {
    return unknownWork(work);
  }
  return 0;
}
