// Put and get of bags: the writer's buffer goes out in one put; a get starts with a 4096-byte
// buffer and, when the message is longer, gets again into a buffer of its reported length.
#include "exec/put_get.h"

#include <cstddef>
#include <cstring>

#include "bag/integers.h"
#include "exec/messages.h"
#include "frame/exported_calls.h"
#include "pcf/format.h"
#include "pcf/reader.h"
#include "pcf/writer.h"

namespace zai {
namespace {

constexpr const char* kPCFFormats[] = {kPcfFormatAdmin, kPcfFormatEvent, kPcfFormatPcf};
// The message and correlation identifiers lie next to each other in the descriptor.
constexpr size_t kIdBytes = sizeof(VXMD::MsgId) + sizeof(VXMD::CorrelId);
static_assert(offsetof(VXMD, CorrelId) == offsetof(VXMD, MsgId) + sizeof(VXMD::MsgId));
unsigned char* idsOf(VXMD* md) {
  return reinterpret_cast<unsigned char*>(md) + offsetof(VXMD, MsgId);
}

// The next buffer length after a get reported 2080 with length L into a buffer of B bytes, or 0
// when the message still does not fit: L once, then three times L when L already was the buffer.
int32_t nextBufferLength(int32_t b, int32_t l) {
  int64_t three = 3 * static_cast<int64_t>(l);
  if (b == three || l <= 0) return 0;
  int64_t next = b == l ? three : l;
  return next > INT32_MAX ? 0 : static_cast<int32_t>(next);
}

}  // namespace

bool isPCFFormat(const char* format) {
  for (const char* f : kPCFFormats) {
    if (std::memcmp(format, f, kPcfFormatLength) == 0) return true;
  }
  return false;
}

void zaiPutBag(int32_t hconn, int32_t hobj, VXMD* msgdesc, void* putmsgopts, const zaiBAG* bag,
               Codes& codes) {
  codes.clear();
  int32_t command = 0;
  zaiInquireInteger(bag, ZAI_SEL_COMMAND, ZAI_INDEX_ONLY, &command, codes);
  void* buffer = nullptr;
  int32_t length = 0;
  int32_t msgType = 0;  // the caller chose type and format; the writer's are not used
  char format[8];
  if (codes.ok()) {
    zaiBagToPCFInVXAIBuffer(bag, command, &buffer, &length, &msgType, format, codes);
  }
  if (codes.ok()) zaiSendPCFMsg(hconn, hobj, msgdesc, putmsgopts, length, buffer, codes);
  if (buffer != nullptr) zaiFreeVXAIBuffer(&buffer);
}

void zaiGetBag(int32_t hconn, int32_t hobj, VXMD* msgdesc, VXGMO* getmsgopts, zaiBAG* bag,
               Codes& codes) {
  codes.clear();
  unsigned char ids[kIdBytes];
  std::memcpy(ids, idsOf(msgdesc), kIdBytes);
  const bool convert = (getmsgopts->Options & VX_GMO_CONVERT) != 0;
  const int32_t ccsid = msgdesc->CodedCharSetId;
  const int32_t encoding = msgdesc->Encoding;

  void* buffer = nullptr;
  int32_t b = 0;
  const int32_t options = getmsgopts->Options;
  if (bag != nullptr) {
    buffer = obtainMessageBuffer(api::kGetBag.fn, kFirstBufferLength);
    if (buffer == nullptr) return codes.fail(ZAI_RC_NO_STORAGE);
    b = kFirstBufferLength;
  } else {
    getmsgopts->Options |= VX_GMO_ACCEPT_TRUNCATED;
  }

  int32_t l = 0;
  for (;;) {
    zaiReceivePCFMsg(hconn, hobj, msgdesc, getmsgopts, b, buffer, &l, codes);
    if (codes.rc != ZAI_RC_TRUNCATED || bag == nullptr) break;
    int32_t next = nextBufferLength(b, l);
    if (next == 0) break;  // the get's codes 2, 2080 stand
    releaseMessageBuffer(api::kGetBag.fn, &buffer);
    buffer = obtainMessageBuffer(api::kGetBag.fn, next);
    if (buffer == nullptr) {
      codes.fail(ZAI_RC_NO_STORAGE);
      break;
    }
    b = next;
    std::memcpy(idsOf(msgdesc), ids, kIdBytes);
    if (convert) {
      msgdesc->CodedCharSetId = ccsid;
      msgdesc->Encoding = encoding;
    }
  }

  if (codes.ok() && !isPCFFormat(msgdesc->Format)) codes.fail(ZAI_RC_FORMAT);
  if (codes.ok() && msgdesc->Encoding != kNativeEncoding) codes.fail(ZAI_RC_ENCODING);
  if (codes.ok() && bag != nullptr) {
    zaiPCFMsgToBag(ByteView::checked(buffer, l < b ? l : b), bag, codes);
  }
  releaseMessageBuffer(api::kGetBag.fn, &buffer);

  if (bag == nullptr) {
    getmsgopts->Options = options;
    if (codes.cc == ZAI_CC_WARNING && codes.rc == ZAI_RC_TRUNCATED_ACCEPTED) codes.clear();
  }
}

}  // namespace zai
