// Put and get of PCF messages, and the buffers that carry them.
#include "exec/messages.h"

#include "frame/function_ids.h"
#include "frame/records.h"
#include "platform/xcs/xcs.h"

namespace zai {

void zaiSendPCFMsg(int32_t hconn, int32_t hobj, void* msgdesc, void* putmsgopts, int32_t length,
                   const void* message, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kSendPCFMsg, &codes.rc);
  // The layer takes the message by a non-const pointer but does not change it.
  VXPUT(hconn, hobj, static_cast<VXMD*>(msgdesc), static_cast<VXPMO*>(putmsgopts), length,
        const_cast<void*>(message), &codes.cc, &codes.rc);
}

void zaiReceivePCFMsg(int32_t hconn, int32_t hobj, void* msgdesc, void* getmsgopts,
                      int32_t bufferLength, void* buffer, int32_t* dataLength, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kReceivePCFMsg, &codes.rc);
  VXGET(hconn, hobj, static_cast<VXMD*>(msgdesc), static_cast<VXGMO*>(getmsgopts), bufferLength,
        buffer, dataLength, &codes.cc, &codes.rc);
}

void* obtainMessageBuffer(FnId fn, int32_t length) {
  void* buffer = nullptr;
  if (length <= 0 ||
      xcsGetMemFn(0, fn.component, fn.function, static_cast<size_t>(length), 0, &buffer) != 0) {
    return nullptr;
  }
  return buffer;
}

void releaseMessageBuffer(FnId fn, void** buffer) {
  if (*buffer != nullptr) xcsFreeMemFn(0, fn.component, 0, *buffer);
  *buffer = nullptr;
}

}  // namespace zai
