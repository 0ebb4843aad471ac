// Exported calls that put a bag on a queue and get one from it.
#include "bag/bag_checks.h"
#include "exec/put_get.h"
#include "frame/api_call.h"
#include "platform/xcs/xcs.h"

using namespace zai;

namespace {

constexpr size_t kPutDescriptorBytes = sizeof(VXMD);
// A get reads and writes only the descriptor's first 96 bytes itself.
constexpr size_t kGetDescriptorBytes = 96;
constexpr size_t kGetOptionsBytes = 12;

// The trace parameters of a put or get: the descriptor's bytes on entry, and texts that refer
// to the messaging call for the options, and for the descriptor on exit.
struct MessageTrace {
  TraceParam hconn, hobj, msgdesc, options, bag;
  // Describes them and lists them as the call's inputs.
  void describe(TraceList& t, const int32_t& hc, const int32_t& ho, const void* md,
                size_t mdBytes, const char* optionsText, const char* descText, const int32_t& b) {
    t.in(hconn = inValue("Hconn", hc), hobj = inValue("Hobj", ho),
         msgdesc = inDump("Msgdesc", md, static_cast<int64_t>(mdBytes)).textOnExit(descText),
         options = inTexts("Options", optionsText, optionsText), bag = inValue("Bag", b));
  }
};

// A caller's record usable for size bytes in mode, else reason; the trace may then dump it.
void checkRecord(ApiCall& c, TraceParam& param, const void* record, size_t size, int32_t mode,
                 int32_t reason) {
  if (!c.ok()) return;
  c.failIf(xcsCheckPointer(record, size, mode) != 0, reason);
  c.show(param, c.ok());
}

bool writableRecord(const void* record, size_t size) {
  return xcsCheckPointer(record, size, kXcsCheckReadWrite) == 0;
}

// A bag that may receive a message: live (2320), not a system bag (2315), not a group (2326).
zaiBAG* checkGetTarget(ApiCall& c, int32_t handle) {
  zaiBAG* bag = checkBag(c, handle);
  checkChangeable(c, bag);
  c.failIf(c.ok() && bag->groupBag != 0, ZAI_RC_BAG_KIND);
  return c.ok() ? bag : nullptr;
}

}  // namespace

void zaiVXPutBag(int32_t Hconn, int32_t Hobj, void* Msgdesc, void* Putmsgopts, int32_t Bag,
                 int32_t* Compcode, int32_t* Reason) {
  MessageTrace t;
  runExported(api::kPutBag, Compcode, Reason, [&](TraceList& list) {
    t.describe(list, Hconn, Hobj, Msgdesc, kPutDescriptorBytes, "Putmsgopts    : Refer to VXPUT",
               "Msgdesc       : Refer to VXPUT", Bag);
  }, [&](ApiCall& c) {
    checkRecord(c, t.msgdesc, Msgdesc, kPutDescriptorBytes, kXcsCheckReadWrite,
                ZAI_RC_MSG_DESCRIPTOR);
    c.beginTrace();
    auto* md = static_cast<VXMD*>(Msgdesc);
    c.failIf(c.ok() && md->Encoding != kNativeEncoding, ZAI_RC_ENCODING);
    c.failIf(c.ok() && !isPCFFormat(md->Format), ZAI_RC_FORMAT);
    const zaiBAG* bag = checkBag(c, Bag);
    c.failIf(c.ok() && bag->groupBag != 0, ZAI_RC_BAG_KIND);
    // The layer writes the options back: options it cannot write get its own reason for them.
    c.failIf(c.ok() && !writableRecord(Putmsgopts, sizeof(VXPMO)), VX_RC_PUT_OPTIONS);
    if (c.ok()) zaiPutBag(Hconn, Hobj, md, Putmsgopts, bag, c.codes());
  });
}

void zaiVXGetBag(int32_t Hconn, int32_t Hobj, void* Msgdesc, void* Getmsgopts, int32_t Bag,
                 int32_t* Compcode, int32_t* Reason) {
  MessageTrace t;
  runExported(api::kGetBag, Compcode, Reason, [&](TraceList& list) {
    t.describe(list, Hconn, Hobj, Msgdesc, kGetDescriptorBytes, "Getmsgopts    : Refer to VXGET",
               "Msgdesc       : Refer to VXGET", Bag);
    t.options.addr = Getmsgopts;
  }, [&](ApiCall& c) {
    const bool discard = Bag == ZAI_NO_BAG;
    checkRecord(c, t.msgdesc, Msgdesc, kGetDescriptorBytes, kXcsCheckReadWrite,
                ZAI_RC_MSG_DESCRIPTOR);
    checkRecord(c, t.options, Getmsgopts, kGetOptionsBytes,
                discard ? kXcsCheckReadWrite : kXcsCheckRead, ZAI_RC_GET_OPTIONS);
    c.beginTrace();
    zaiBAG* bag = discard ? nullptr : checkGetTarget(c, Bag);
    auto* md = static_cast<VXMD*>(Msgdesc);
    auto* gmo = static_cast<VXGMO*>(Getmsgopts);
    c.failIf(c.ok() && (gmo->Options & VX_GMO_CONVERT) != 0 && md->Encoding != kNativeEncoding,
             ZAI_RC_ENCODING);
    c.failIf(c.ok() && (gmo->Options & VX_GMO_ACCEPT_TRUNCATED) != 0, ZAI_RC_OPTIONS);
    // The layer fills in the whole descriptor and writes the options back.
    c.failIf(c.ok() && !writableRecord(Msgdesc, sizeof(VXMD)), ZAI_RC_MSG_DESCRIPTOR);
    c.failIf(c.ok() && !writableRecord(Getmsgopts, sizeof(VXGMO)), ZAI_RC_GET_OPTIONS);
    if (c.ok()) zaiGetBag(Hconn, Hobj, md, gmo, bag, c.codes());
  });
}
