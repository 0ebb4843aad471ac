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

void checkRecord(ApiCall& c, TraceParam& param, size_t size, int32_t mode, int32_t reason) {
  if (!c.ok()) return;
  c.failIf(xcsCheckPointer(param.addr, size, mode) != 0, reason);
  param.shown = c.ok();
}

// A bag that may receive a message: live (2320), not a system bag (2315), not a group (2326).
zaiBAG* checkGetTarget(ApiCall& c, int32_t handle) {
  zaiBAG* bag = checkBag(c, handle);
  checkChangeable(c, bag);
  c.failIf(c.ok() && bag->groupBag != 0, ZAI_RC_BAG_KIND);
  return c.ok() ? bag : nullptr;
}

// The parameters of a put or get as the trace shows them: the descriptor's bytes and a text that
// refers to the messaging call for the options.
struct MessageTrace {
  TraceParam in[5];
  ApiTrace trace;
  MessageTrace(const char* name, int32_t hconn, int32_t hobj, void* msgdesc, size_t descBytes,
               const char* optionsName, const char* optionsRefer, const char* descRefer,
               int32_t bag)
      : in{traceInt("Hconn", hconn), traceInt("Hobj", hobj),
           traceRecord("Msgdesc", msgdesc, static_cast<int64_t>(descBytes), descRefer),
           traceRefer(optionsName, optionsRefer, optionsRefer), traceInt("Bag", bag)},
        trace{name, in, {}} {}
  MessageTrace(const MessageTrace&) = delete;
  MessageTrace& operator=(const MessageTrace&) = delete;
  TraceParam& descriptor() { return in[2]; }
  TraceParam& options() { return in[3]; }
};

}  // namespace

void zaiVXPutBag(int32_t Hconn, int32_t Hobj, void* Msgdesc, void* Putmsgopts, int32_t Bag,
                 int32_t* Compcode, int32_t* Reason) {
  MessageTrace t("vxPutBag", Hconn, Hobj, Msgdesc, kPutDescriptorBytes, "Putmsgopts",
                 "Putmsgopts    : Refer to VXPUT", "Msgdesc       : Refer to VXPUT", Bag);
  runExported(fn::kVXPutBag, t.trace, Compcode, Reason, [&](ApiCall& c) {
    checkRecord(c, t.descriptor(), kPutDescriptorBytes, kXcsCheckReadWrite, ZAI_RC_MSG_DESCRIPTOR);
    c.beginTrace();
    auto* md = static_cast<VXMD*>(Msgdesc);
    c.failIf(c.ok() && md->Encoding != kNativeEncoding, ZAI_RC_ENCODING);
    c.failIf(c.ok() && !isPCFFormat(md->Format), ZAI_RC_FORMAT);
    const zaiBAG* bag = checkBag(c, Bag);
    c.failIf(c.ok() && bag->groupBag != 0, ZAI_RC_BAG_KIND);
    if (c.ok()) zaiPutBag(Hconn, Hobj, md, Putmsgopts, bag, c.codes());
  });
}

void zaiVXGetBag(int32_t Hconn, int32_t Hobj, void* Msgdesc, void* Getmsgopts, int32_t Bag,
                 int32_t* Compcode, int32_t* Reason) {
  MessageTrace t("vxGetBag", Hconn, Hobj, Msgdesc, kGetDescriptorBytes, "Getmsgopts",
                 "Getmsgopts    : Refer to VXGET", "Msgdesc       : Refer to VXGET", Bag);
  runExported(fn::kVXGetBag, t.trace, Compcode, Reason, [&](ApiCall& c) {
    const bool discard = Bag == ZAI_NO_BAG;
    checkRecord(c, t.descriptor(), kGetDescriptorBytes, kXcsCheckReadWrite,
                ZAI_RC_MSG_DESCRIPTOR);
    checkRecord(c, t.options(), kGetOptionsBytes, discard ? kXcsCheckReadWrite : kXcsCheckRead,
                ZAI_RC_GET_OPTIONS);
    c.beginTrace();
    zaiBAG* bag = discard ? nullptr : checkGetTarget(c, Bag);
    auto* md = static_cast<VXMD*>(Msgdesc);
    auto* gmo = static_cast<VXGMO*>(Getmsgopts);
    c.failIf(c.ok() && (gmo->Options & VX_GMO_CONVERT) != 0 && md->Encoding != kNativeEncoding,
             ZAI_RC_ENCODING);
    c.failIf(c.ok() && (gmo->Options & VX_GMO_ACCEPT_TRUNCATED) != 0, ZAI_RC_OPTIONS);
    if (c.ok()) zaiGetBag(Hconn, Hobj, md, gmo, bag, c.codes());
  });
}
