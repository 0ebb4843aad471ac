// zaiVXBufferToBag: fills a bag from a PCF message in the caller's memory.
#include "bag/bag_checks.h"
#include "frame/api_call.h"
#include "pcf/reader.h"

using namespace zai;

void zaiVXBufferToBag(int32_t OptionsBag, int32_t BufferLength, const void* Buffer, int32_t DataBag,
                      int32_t* Compcode, int32_t* Reason) {
  TraceParam options, length, buffer, dataBag;
  runExported(api::kBufferToBag, Compcode, Reason, [&](TraceList& t) {
    t.in(options = inValue("OptionsBag", OptionsBag),
         length = inValue("BufferLength", BufferLength), buffer = inBuffer("Buffer", Buffer),
         dataBag = inValue("DataBag", DataBag));
  }, [&](ApiCall& c) {
    c.failIf(BufferLength < 0, ZAI_RC_BUFFER_LENGTH);
    ByteView message = c.readableBytes(buffer, Buffer, BufferLength, ZAI_RC_BUFFER_ADDRESS);
    c.beginTrace();
    c.failIf(OptionsBag != ZAI_NO_BAG, ZAI_RC_OPTIONS);
    zaiBAG* bag = checkBag(c, DataBag);
    c.failIf(c.ok() && bag->groupBag != 0, ZAI_RC_BAG_KIND);
    checkChangeable(c, bag);
    if (c.ok()) zaiPCFMsgToBag(message, bag, c.codes());
  });
}
