// Exported calls of character-string items.
#include "bag/bag_checks.h"
#include "bag/integers.h"
#include "bag/strings.h"
#include "frame/api_call.h"

using namespace zai;

// Each exported call describes its parameters for the trace, then runs its checks and the internal
// string call inside runExported. The internal call is made only while c.ok() holds. When several
// arguments are bad, the order of the checks decides which reason the caller sees, and it differs
// between the three calls.
void zaiVXAddString(int32_t Bag, int32_t Selector, int32_t BufferLength, const char* Buffer,
                    int32_t* Compcode, int32_t* Reason) {
  TraceParam bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
             length = inValue("BufferLength", BufferLength), buffer = inBuffer("Buffer", Buffer);
  runExported(api::kAddString, {&bagIn, &selector, &length, &buffer}, {}, Compcode, Reason,
              [&](ApiCall& c) {
    zaiBAG* bag = checkAddTarget(c, Bag, Selector, ZAI_ITEM_STRING);
    ByteView bytes = checkStringInput(c, buffer, BufferLength);
    int32_t ccsid = 0;
    // The bag is read only once the handle, selector and buffer have passed. ccsid starts at 0, so
    // a skipped read cannot trip the test for -1 below.
    if (c.ok()) readBagCcsid(bag, &ccsid, c.codes());
    c.failIf(ccsid == -1, ZAI_RC_CCSID);
    // Reached after failed checks too, so a refused add is still traced.
    c.beginTraceAlways();
    if (c.ok()) zaiAddString(bag, Selector, bytes, ccsid, c.codes());
  });
}

void zaiVXInquireString(int32_t Bag, int32_t Selector, int32_t ItemIndex, int32_t BufferLength,
                        char* Buffer, int32_t* StringLength, int32_t* CodedCharSetId,
                        int32_t* Compcode, int32_t* Reason) {
  TraceParam bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
             index = inValue("ItemIndex", ItemIndex),
             length = inValue("BufferLength", BufferLength);
  TraceParam buffer = outBuffer("Buffer", Buffer),
             stringLength = outValue("Stringlength", StringLength),
             ccsid = outValue("CodedCharSetId", CodedCharSetId);
  runExported(api::kInquireString, {&bagIn, &selector, &index, &length},
              {&buffer, &stringLength, &ccsid}, Compcode, Reason, [&](ApiCall& c) {
    // The output addresses are checked before the trace begins and before the handle: a null
    // length with a bad handle gives the length's reason.
    checkBufferOutputs(c, buffer, BufferLength, stringLength);
    c.writableOrNull(ccsid, sizeof(int32_t), ZAI_RC_CCSID);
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
  TraceParam bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
             index = inValue("ItemIndex", ItemIndex),
             length = inValue("BufferLength", BufferLength), buffer = inUnshownBuffer("Buffer");
  // The address is filled in after the parameter was made as unshown: checkStringInput needs it,
  // while the trace shows NULL.
  buffer.addr = Buffer;
  runExported(api::kSetString, {&bagIn, &selector, &index, &length, &buffer}, {}, Compcode,
              Reason, [&](ApiCall& c) {
    // Unlike an add, a set starts its trace before its checks.
    c.beginTrace();
    zaiBAG* bag = checkSetTarget(c, Bag, Selector, ZAI_ITEM_STRING);
    ByteView bytes = checkStringInput(c, buffer, BufferLength);
    if (c.ok()) zaiSetString(bag, Selector, ItemIndex, bytes, c.codes());
  });
}
