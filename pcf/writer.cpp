// Writing a bag as a message: into the caller's buffer, or into one the writer obtains.
#include "pcf/writer.h"

#include <cstring>

#include "bag/bag_read.h"
#include "frame/caller_memory.h"
#include "frame/function_ids.h"
#include "frame/records.h"
#include "pcf/command_rules.h"
#include "pcf/control_area.h"
#include "pcf/format.h"
#include "pcf/parm_writer.h"
#include "platform/xcs/xcs.h"
#include "bag/bag_display.h"

namespace zai {
namespace {

constexpr int32_t kFirstBufferLength = 4096;

void writeMessage(const zaiBAG* bag, zaiPCFCONTROL* ctl, Codes& codes) {
  zaiWritePCFHeader(bag, ctl, codes);
  if (codes.ok() && reordersItems(bag)) {
    int32_t type = 0;
    readInteger(bag, ZAI_SEL_TYPE, ZAI_INDEX_ONLY, &type, codes);
    if (codes.ok() && type == PCF_COMMAND) zaiWriteRequiredParmsForCmd(bag, ctl, codes);
  }
  if (codes.ok()) writeBagItems(bag, ctl, nullptr, codes);
  if (ctl->deferredVersion != nullptr) {
    // The walk ended early: the header gets its version as the full calls would have given it.
    int32_t version = kPcfVersion1;
    Codes walk;
    zaiCheckRequiredVersion(bag, &version, walk);
    store32(ctl->deferredVersion, version);
  }
}

}  // namespace

void zaiBagToPCFMsg(const zaiBAG* bag, int32_t command, int32_t bufferLength, void* buffer,
                    int32_t* dataLength, int32_t* msgType, char* format, Codes& codes) {
  FunctionScope scope(fn::kBagToPCFMsg, &codes.rc);
  zaiDisplayBag(fn::kBagToPCFMsg, bag);
  codes.clear();
  ControlArea area;
  zaiPCFCONTROL* ctl = area.prepare(fn::kBagToPCFMsg, bag, command,
                                    static_cast<unsigned char*>(buffer), bufferLength, 0, 0, codes);
  if (ctl == nullptr) {
    storeTo(dataLength, 0);
    return;
  }
  writeMessage(bag, ctl, codes);
  // A failure with 2005 during the pass means the message would pass the greatest length.
  const bool tooLong = codes.rc == ZAI_RC_BUFFER_LENGTH;
  storeTo(dataLength, tooLong ? static_cast<int32_t>(kMaxMessageLength)
                               : static_cast<int32_t>(ctl->dataLength));
  if (!codes.ok()) return;
  if (ctl->dataLength > ctl->bufferLength) return codes.fail(ZAI_RC_BUFFER_LENGTH);
  const PcfMessageKind kind = pcfMessageKind(ctl->headerType);
  if (msgType != nullptr) storeTo(msgType, kind.msgType);
  if (format != nullptr) std::memcpy(format, kind.format, kPcfFormatLength);
}

void zaiBagToPCFInVXAIBuffer(const zaiBAG* bag, int32_t command, void** buffer, int32_t* length,
                             int32_t* msgType, char* format, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kBagToPCFInVXAIBuffer, &codes.rc);
  *buffer = nullptr;
  *length = kFirstBufferLength;
  for (int attempt = 0; attempt < 2; attempt++) {
    void* block = nullptr;
    if (xcsGetMemFn(0, fn::kBagToPCFInVXAIBuffer.component, fn::kBagToPCFInVXAIBuffer.function,
                    static_cast<size_t>(*length), 0, &block) != 0) {
      return codes.fail(ZAI_RC_NO_STORAGE);
    }
    const int32_t given = *length;
    zaiBagToPCFMsg(bag, command, given, block, length, msgType, format, codes);
    if (codes.ok()) {
      *buffer = block;
      return;
    }
    xcsFreeMemFn(0, fn::kBagToPCFInVXAIBuffer.component, 0, block);
    // Only a buffer that was too small is worth a second attempt; a message that would pass the
    // greatest length (reported as that length, which no message has) never fits.
    if (codes.rc != ZAI_RC_BUFFER_LENGTH || *length <= given || *length == kMaxMessageLength) {
      return;
    }
    codes.clear();
  }
}

void zaiFreeVXAIBuffer(void** buffer) {
  FunctionScope scope(fn::kFreeVXAIBuffer, nullptr);
  if (*buffer != nullptr) xcsFreeMemFn(0, fn::kFreeVXAIBuffer.component, 0, *buffer);
  *buffer = nullptr;
}

}  // namespace zai
