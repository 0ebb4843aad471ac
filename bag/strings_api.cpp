// Exported calls of character-string items.
#include "bag/bag_checks.h"
#include "bag/integers.h"
#include "bag/strings.h"
#include "frame/api_call.h"

using namespace zai;

void zaiVXAddString(int32_t Bag, int32_t Selector, int32_t BufferLength, const char* Buffer,
                    int32_t* Compcode, int32_t* Reason) {
  TraceParam in[] = {traceInt("Bag", Bag), traceInt("Selector", Selector),
                     traceInt("BufferLength", BufferLength), traceBuffer("Buffer", Buffer)};
  ApiTrace trace{"vxAddString", in, {}};
  runExported(fn::kVXAddString, trace, Compcode, Reason, [&](ApiCall& c) {
    zaiBAG* bag = checkAddTarget(c, Bag, Selector, ZAI_ITEM_STRING);
    int32_t length = 0;
    checkStringInput(c, in[3], BufferLength, &length);
    int32_t ccsid = 0;
    if (c.ok()) readBagCcsid(bag, &ccsid, c.codes());
    c.failIf(ccsid == -1, ZAI_RC_CCSID);
    c.beginTraceAlways();
    if (c.ok()) zaiAddString(bag, Selector, ByteView::checked(Buffer, length), ccsid, c.codes());
  });
}

void zaiVXInquireString(int32_t Bag, int32_t Selector, int32_t ItemIndex, int32_t BufferLength,
                        char* Buffer, int32_t* StringLength, int32_t* CodedCharSetId,
                        int32_t* Compcode, int32_t* Reason) {
  TraceParam in[] = {traceInt("Bag", Bag), traceInt("Selector", Selector),
                     traceInt("ItemIndex", ItemIndex), traceInt("BufferLength", BufferLength)};
  TraceParam out[] = {traceBuffer("Buffer", Buffer), traceOut("Stringlength", StringLength),
                      traceOptOut("CodedCharSetId", CodedCharSetId)};
  ApiTrace trace{"vxInquireString", in, out};
  runExported(fn::kVXInquireString, trace, Compcode, Reason, [&](ApiCall& c) {
    c.failIf(BufferLength < 0, ZAI_RC_BUFFER_LENGTH);
    c.writableBuffer(out[0], BufferLength, ZAI_RC_BUFFER_ADDRESS);
    c.writable(out[1], sizeof(int32_t), ZAI_RC_STRING_LENGTH_ADDRESS);
    c.writableOrNull(out[2], sizeof(int32_t), ZAI_RC_CCSID);
    c.beginTrace();
    zaiBAG* bag = checkBag(c, Bag);
    checkInquireSelector(c, bag, Selector, ZAI_ITEM_STRING);
    if (c.ok()) {
      zaiInquireString(bag, Selector, ItemIndex, BufferLength, Buffer, StringLength, CodedCharSetId,
                       c.codes());
    }
  });
}

void zaiVXSetString(int32_t Bag, int32_t Selector, int32_t ItemIndex, int32_t BufferLength,
                    const char* Buffer, int32_t* Compcode, int32_t* Reason) {
  TraceParam in[] = {traceInt("Bag", Bag), traceInt("Selector", Selector),
                     traceInt("ItemIndex", ItemIndex), traceInt("BufferLength", BufferLength),
                     {"Buffer", TraceKind::kNullBuffer, Buffer}};
  ApiTrace trace{"vxSetString", in, {}};
  runExported(fn::kVXSetString, trace, Compcode, Reason, [&](ApiCall& c) {
    c.beginTrace();
    zaiBAG* bag = checkSetTarget(c, Bag, Selector, ZAI_ITEM_STRING);
    int32_t length = 0;
    checkStringInput(c, in[4], BufferLength, &length);
    if (c.ok()) zaiSetString(bag, Selector, ItemIndex, ByteView::checked(Buffer, length), c.codes());
  });
}
