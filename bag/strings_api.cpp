// Exported calls of character-string items.
#include "bag/bag_checks.h"
#include "bag/integers.h"
#include "bag/strings.h"
#include "frame/api_call.h"

using namespace zai;

// The first lambda describes the parameters for the trace, the second checks them and does the
// work. The TraceParams stand outside both because the checks need what the first one filled in.
void zaiVXAddString(int32_t Bag, int32_t Selector, int32_t BufferLength, const char* Buffer,
                    int32_t* Compcode, int32_t* Reason) {
  TraceParam bagIn, selector, length, buffer;
  runExported(api::kAddString, Compcode, Reason, [&](TraceList& t) {
    t.in(bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
         length = inValue("BufferLength", BufferLength), buffer = inBuffer("Buffer", Buffer));
  }, [&](ApiCall& c) {
    zaiBAG* bag = checkAddTarget(c, Bag, Selector, ZAI_ITEM_STRING);
    // Only the view is used from here on: BufferLength itself may be -1, as when the execute
    // benchmark adds APP.* with it.
    ByteView bytes = checkStringInput(c, buffer, Buffer, BufferLength);
    // Starts at 0 so that, when a check above failed and the read is skipped, the test for -1
    // stays false.
    int32_t ccsid = 0;
    if (c.ok()) readBagCcsid(bag, &ccsid, c.codes());
    // A bag whose character set reads as -1 cannot take a string: the add below would have none to
    // store with the bytes.
    c.failIf(ccsid == -1, ZAI_RC_CCSID);
    c.beginTraceAlways();
    if (c.ok()) zaiAddString(bag, Selector, bytes, ccsid, c.codes());
  });
}

void zaiVXInquireString(int32_t Bag, int32_t Selector, int32_t ItemIndex, int32_t BufferLength,
                        char* Buffer, int32_t* StringLength, int32_t* CodedCharSetId,
                        int32_t* Compcode, int32_t* Reason) {
  TraceParam bagIn, selector, index, length, buffer, stringLength, ccsid;
  runExported(api::kInquireString, Compcode, Reason, [&](TraceList& t) {
    t.in(bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
         index = inValue("ItemIndex", ItemIndex), length = inValue("BufferLength", BufferLength));
    t.out(buffer = outBuffer("Buffer", Buffer),
          stringLength = outValue("Stringlength", StringLength),
          ccsid = outValue("CodedCharSetId", CodedCharSetId));
  }, [&](ApiCall& c) {
    // The output areas are checked before the bag is looked up, and nothing is written to them
    // here until c.ok() has held.
    checkBufferOutputs(c, buffer, Buffer, BufferLength, stringLength, StringLength);
    // The one output that may be null; zaiInquireString accepts that too.
    c.writableOrNull(ccsid, CodedCharSetId, sizeof(int32_t), ZAI_RC_CCSID);
    c.beginTrace();
    zaiBAG* bag = checkBag(c, Bag);
    checkInquireSelector(c, bag, Selector, ZAI_ITEM_STRING);
    if (c.ok()) {
      zaiInquireString(bag, Selector, ItemIndex, BufferLength, Buffer, StringLength, CodedCharSetId,
                       c.codes());
    }
  });
}

// Reads no character set, unlike the add: zaiSetString deals with the bag's own.
void zaiVXSetString(int32_t Bag, int32_t Selector, int32_t ItemIndex, int32_t BufferLength,
                    const char* Buffer, int32_t* Compcode, int32_t* Reason) {
  TraceParam bagIn, selector, index, length, buffer;
  runExported(api::kSetString, Compcode, Reason, [&](TraceList& t) {
    t.in(bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
         index = inValue("ItemIndex", ItemIndex), length = inValue("BufferLength", BufferLength),
         buffer = inUnshownBuffer("Buffer"));
    // inUnshownBuffer was given only a name, so the address is filled in here, before
    // checkStringInput receives the parameter.
    buffer.addr = Buffer;
  }, [&](ApiCall& c) {
    c.beginTrace();
    zaiBAG* bag = checkSetTarget(c, Bag, Selector, ZAI_ITEM_STRING);
    ByteView bytes = checkStringInput(c, buffer, Buffer, BufferLength);
    // The bag and the view count only if both checks passed, hence the single test after them.
    if (c.ok()) zaiSetString(bag, Selector, ItemIndex, bytes, c.codes());
  });
}
