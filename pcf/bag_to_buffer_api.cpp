// The exported call that writes a bag as a message into the caller's buffer.
#include "bag/bag_checks.h"
#include "bag/integers.h"
#include "frame/api_call.h"
#include "pcf/parm_writer.h"
#include "pcf/writer.h"

using namespace zai;

void zaiVXBagToBuffer(int32_t OptionsBag, int32_t DataBag, int32_t BufferLength, void* Buffer,
                      int32_t* DataLength, int32_t* Compcode, int32_t* Reason) {
  TraceParam options, data, length, buffer, dataLength;
  runExported(api::kBagToBuffer, Compcode, Reason, [&](TraceList& t) {
    t.in(options = inValue("OptionsBag", OptionsBag), data = inValue("DataBag", DataBag),
         length = inValue("BufferLength", BufferLength));
    t.out(buffer = outBuffer("Buffer", Buffer), dataLength = outValue("DataLength", DataLength));
  }, [&](ApiCall& c) {
    c.writableBuffer(buffer, Buffer, BufferLength, ZAI_RC_BUFFER_ADDRESS);
    c.writable(dataLength, DataLength, sizeof(int32_t), ZAI_RC_DATA_LENGTH_ADDRESS);
    c.beginTrace();
    c.failIf(OptionsBag != ZAI_NO_BAG, ZAI_RC_OPTIONS);
    zaiBAG* bag = checkBag(c, DataBag);
    c.failIf(bag != nullptr && bag->groupBag != 0, ZAI_RC_BAG_KIND);
    int32_t system[9] = {};
    int32_t command = 0;
    if (c.ok() && quietThread() && readSystemIntegers(bag, {ZAI_SEL_COMMAND}, system)) {
      command = system[-ZAI_SEL_COMMAND - 1];
    } else if (c.ok()) {
      zaiInquireInteger(bag, ZAI_SEL_COMMAND, ZAI_INDEX_ONLY, &command, c.codes());
    }
    if (c.ok()) {
      zaiBagToPCFMsg(bag, command, BufferLength, Buffer, DataLength, nullptr, nullptr, c.codes());
    }
  });
}
