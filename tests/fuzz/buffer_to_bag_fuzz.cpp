// Fuzz target of zaiVXBufferToBag: any bytes are read into a bag of each kind the call accepts,
// and by the reader itself into a system bag as an execute does with its replies. Whatever a
// read leaves is written out again, and every bag is deleted. A read must end in a filled bag or
// one of the reader's reasons; no handle may stay in the table afterwards; and a user bag that
// was read and written reads back into the same message.
//
// A list of empty strings holds up to a bag's item cap of elements in a few bytes. Such a
// message is read once, into the first kind, and neither written nor read again: each round of
// millions of items would otherwise cost the fuzzer tens of seconds under the sanitizers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bag/bag_handles.h"
#include "bag/bag_life.h"
#include "frame/handle_table.h"
#include "pcf/reader.h"
#include "zai.h"

namespace {

int32_t liveHandles() {
  zai::zaiHANDLETABLE* table = zai::processHandleTable();
  if (table == nullptr) return 0;
  int32_t live = 0;
  for (int32_t slot = 1; slot < table->count.load(); slot++) {
    if (zai::zaiLookupHandle(table, 2 * slot) != nullptr) live++;
  }
  return live;
}

void check(bool ok) {
  if (!ok) std::abort();
}

// The reasons with which a read may end.
bool readReason(int32_t cc, int32_t rc) {
  if (cc == ZAI_CC_OK) return rc == ZAI_RC_NONE;
  return cc == ZAI_CC_FAILED && (rc == ZAI_RC_PCF_HEADER || rc == ZAI_RC_SELECTOR_RANGE ||
                                 rc == ZAI_RC_INCONSISTENT_TYPE || rc == ZAI_RC_NO_STORAGE);
}

// The bag's message, or an empty vector when the writer refuses the bag.
std::vector<unsigned char> write(int32_t bag) {
  int32_t cc = 0, rc = 0, length = 0;
  zaiVXBagToBuffer(ZAI_NO_BAG, bag, 0, nullptr, &length, &cc, &rc);
  if (cc != ZAI_CC_FAILED || rc != ZAI_RC_BUFFER_LENGTH) return {};
  check(length >= 36);
  std::vector<unsigned char> out(static_cast<size_t>(length));
  int32_t written = 0;
  zaiVXBagToBuffer(ZAI_NO_BAG, bag, length, out.data(), &written, &cc, &rc);
  if (cc != ZAI_CC_OK) return {};
  check(written >= 36 && written <= length);
  out.resize(static_cast<size_t>(written));
  return out;
}

constexpr int32_t kLargeBag = 65536;

// Returns false when the bag read was too large to go on with.
bool readWriteDelete(int32_t options, const uint8_t* data, int32_t size) {
  int32_t bag = ZAI_NO_BAG, cc = 0, rc = 0;
  zaiVXCreateBag(options, &bag, &cc, &rc);
  check(cc == ZAI_CC_OK);
  zaiVXBufferToBag(ZAI_NO_BAG, size, data, bag, &cc, &rc);
  check(readReason(cc, rc));
  int32_t items = 0, countCc = 0, countRc = 0;
  zaiVXCountItems(bag, ZAI_SEL_ALL, &items, &countCc, &countRc);
  if (items > kLargeBag) {
    zaiVXDeleteBag(&bag, &cc, &rc);
    check(cc == ZAI_CC_OK);
    return false;
  }
  std::vector<unsigned char> first = write(bag);
  if (options == ZAI_OPT_NONE && cc == ZAI_CC_OK && !first.empty()) {
    int32_t again = ZAI_NO_BAG;
    zaiVXCreateBag(options, &again, &cc, &rc);
    zaiVXBufferToBag(ZAI_NO_BAG, static_cast<int32_t>(first.size()), first.data(), again, &cc, &rc);
    check(cc == ZAI_CC_OK);
    check(write(again) == first);
    zaiVXDeleteBag(&again, &cc, &rc);
    check(cc == ZAI_CC_OK);
  }
  zaiVXDeleteBag(&bag, &cc, &rc);
  check(cc == ZAI_CC_OK);
  return true;
}

void readIntoSystemBag(const uint8_t* data, int32_t size) {
  zai::Codes codes;
  zai::zaiBAG* bag = nullptr;
  zai::zaiCreateBag(ZAI_OPT_SYSTEM_BAG | ZAI_OPT_CHECK_SELECTORS, &bag, codes);
  check(codes.ok());
  zai::zaiPCFMsgToBag(zai::ByteView::checked(data, size), bag, codes);
  check(readReason(codes.cc, codes.rc));
  zai::discardBag(bag);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT32_MAX) return -1;
  const int32_t length = static_cast<int32_t>(size);
  const int32_t before = liveHandles();
  bool small = true;
  for (int32_t options : {ZAI_OPT_NONE, ZAI_OPT_ADMIN_BAG, ZAI_OPT_COMMAND_BAG,
                          ZAI_OPT_CHECK_SELECTORS | ZAI_OPT_LIST_FORM | ZAI_OPT_REORDER}) {
    if (small) small = readWriteDelete(options, data, length);
  }
  if (small) readIntoSystemBag(data, length);
  check(liveHandles() == before);
  return 0;
}
