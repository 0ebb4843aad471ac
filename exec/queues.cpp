// Opening and closing the queues of an execute.
#include "exec/queues.h"

#include <cstring>

#include "frame/function_ids.h"
#include "frame/records.h"
#include "vxic.h"

namespace zai {
namespace {

// Opens, inquires and closes queues through the layer's calls, reporting through the caller's
// codes. Both opens work on a local handle and hand it out only on success, so a failed open
// leaves *hobj untouched. Whoever receives a handle must close it with the close function that
// matches its open.
constexpr int32_t kOpenPutInquire = VX_OO_OUTPUT | VX_OO_INQUIRE;

// A queue descriptor: the name from its first byte, zero bytes after it, and the dynamic name.
VXOD queueDescriptor(const char* name, const char* dynamicName) {
  VXOD od = VXOD_DEFAULT;
  std::memset(od.ObjectName, 0, sizeof od.ObjectName);
  std::memset(od.ObjectQMgrName, 0, sizeof od.ObjectQMgrName);
  std::memset(od.DynamicQName, 0, sizeof od.DynamicQName);
  std::memset(od.AlternateUserId, 0, sizeof od.AlternateUserId);
  // The copies have no bound of their own, so both strings must fit their fields.
  std::memcpy(od.ObjectName, name, std::strlen(name));
  std::memcpy(od.DynamicQName, dynamicName, std::strlen(dynamicName));
  return od;
}

// A handle opened with a warning is closed at once: it is not given out.
void closeOnWarning(int32_t hconn, int32_t* hobj, const Codes& codes,
                    void (*close)(int32_t, int32_t*, Codes&)) {
  if (codes.cc != ZAI_CC_WARNING) return;
  // Separate codes keep the close from overwriting the warning that the caller is to see.
  Codes own;
  close(hconn, hobj, own);
}

}  // namespace

void zaiOpenSysAdminCmdQueue(int32_t hconn, int32_t* hobj, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kOpenSysAdminCmdQueue, &codes.rc);
  VXOD od = queueDescriptor(kCommandQueueName, "AVX.*");
  int32_t handle = 0;
  VXOPEN(hconn, &od, kOpenPutInquire, &handle, &codes.cc, &codes.rc);
  closeOnWarning(hconn, &handle, codes, zaiCloseSysAdminCmdQueue);
  if (!codes.ok()) return;
  int32_t selector = VX_SEL_OPEN_INPUT_COUNT;
  int32_t readers = 0;
  VXINQ(hconn, handle, 1, &selector, 1, &readers, 0, nullptr, &codes.cc, &codes.rc);
  // A successful inquire that counts 0 readers becomes a failure: commands put there would find no
  // program waiting.
  if (codes.ok() && readers < 1) codes.fail(ZAI_RC_NO_COMMAND_SERVER);
  if (codes.ok()) {
    *hobj = handle;
    return;
  }
  // Reached when the inquire failed or found no reader. The close reports into its own codes, so
  // the first reason survives.
  Codes own;
  zaiCloseSysAdminCmdQueue(hconn, &handle, own);
}

void zaiOpenTempReplyQueue(int32_t hconn, int32_t* hobj, char* name, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kOpenTempReplyQueue, &codes.rc);
  VXOD od = queueDescriptor(kModelQueueName, kReplyQueuePattern);
  int32_t handle = 0;
  VXOPEN(hconn, &od, VX_OO_INPUT_EXCLUSIVE, &handle, &codes.cc, &codes.rc);
  closeOnWarning(hconn, &handle, codes, zaiCloseTempReplyQueue);
  if (!codes.ok()) return;
  *hobj = handle;
  // The open has replaced the model queue's name in the descriptor with that of the queue it
  // created. All 48 bytes are copied and no null byte is added.
  std::memcpy(name, od.ObjectName, kQueueNameBytes);
}

void zaiInquireReplyQueueName(int32_t hconn, int32_t hobj, char* name, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kInquireReplyQueueName, &codes.rc);
  int32_t selector = VX_SEL_QUEUE_NAME;
  // Asks for no integers and one character attribute, so name must have room for 48 bytes.
  VXINQ(hconn, hobj, 1, &selector, 0, nullptr, kQueueNameBytes, name, &codes.cc, &codes.rc);
}

void zaiCloseSysAdminCmdQueue(int32_t hconn, int32_t* hobj, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kCloseSysAdminCmdQueue, &codes.rc);
  VXCLOSE(hconn, hobj, VX_CO_NONE, &codes.cc, &codes.rc);
}

void zaiCloseTempReplyQueue(int32_t hconn, int32_t* hobj, Codes& codes) {
  codes.clear();
  FunctionScope scope(fn::kCloseTempReplyQueue, &codes.rc);
  VXCLOSE(hconn, hobj, VX_CO_DELETE_PURGE, &codes.cc, &codes.rc);
}

}  // namespace zai
