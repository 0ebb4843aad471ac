// The exported execute call.
#include "bag/bag_checks.h"
#include "exec/execute.h"
#include "frame/api_call.h"

using namespace zai;

namespace {

// A request or response bag: live (2320) and not a group bag (2326).
zaiBAG* checkCommandBag(ApiCall& c, int32_t handle) {
  zaiBAG* bag = checkBag(c, handle);
  // The c.ok() test stands first so that the bag is not read after a failed check.
  c.failIf(c.ok() && bag->groupBag != 0, ZAI_RC_BAG_KIND);
  return c.ok() ? bag : nullptr;
}

}  // namespace

void zaiVXExecute(int32_t Hconn, int32_t Command, int32_t OptionsBag, int32_t RequestBag,
                  int32_t ReplyBag, int32_t Requestq, int32_t Replyq, int32_t* Compcode,
                  int32_t* Reason) {
  // Declared outside the lambda that assigns them, so they last until runExported returns.
  TraceParam hconn, command, options, request, reply, requestq, replyq;
  runExported(api::kExecute, Compcode, Reason, [&](TraceList& t) {
    t.in(hconn = inValue("Hconn", Hconn), command = inValue("Command", Command),
         options = inValue("OptionsBag", OptionsBag), request = inValue("RequestBag", RequestBag),
         reply = inValue("ReplyBag", ReplyBag), requestq = inValue("Requestq", Requestq),
         replyq = inValue("Replyq", Replyq));
  }, [&](ApiCall& c) {
    c.beginTrace();
    // ZAI_NO_BAG becomes null, which zaiProcessExecuteOptionsBag answers with the default wait of
    // 30000.
    const zaiBAG* optionsBag = OptionsBag == ZAI_NO_BAG ? nullptr : checkBag(c, OptionsBag);
    zaiBAG* requestBag = checkCommandBag(c, RequestBag);
    zaiBAG* responseBag = checkCommandBag(c, ReplyBag);
    // Checks record their failure in the call's codes, so one bad handle among the three bags
    // keeps any queue from being opened.
    if (c.ok()) {
      zaiExecute(Hconn, Command, optionsBag, requestBag, responseBag, Requestq, Replyq,
                 c.codes());
    }
  });
}
