// The exported works, through libzai.so as a program uses it. Trace is off (no ZAI_TRACE).
#include <cstring>

#include "works.h"
#include "zai.h"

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
    if (cc != ZAI_CC_OK) {
      std::fprintf(stderr, "zaiVXBagToBuffer: reason %d\n", rc);
      return 1;
    }
    zaiVXBufferToBag(ZAI_NO_BAG, length, buffer, target, &cc, &rc);
    if (cc != ZAI_CC_OK) {
      std::fprintf(stderr, "zaiVXBufferToBag: reason %d\n", rc);
      return 1;
    }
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
  } else {
    return unknownWork(work);
  }
  return 0;
}
