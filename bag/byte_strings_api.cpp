// Exported calls of byte-string items and byte-string filters. They differ only in the operator
// that the filters carry; each add and set makes all its checks before the entry trace and
// writes both traces whatever they found.
#include <optional>

#include "bag/bag_checks.h"
#include "bag/byte_strings.h"
#include "bag/filters.h"
#include "frame/api_call.h"

using namespace zai;

namespace {

// An add (no item index) or a set of a byte string, or with an operator of a byte-string filter.
void changeBytes(const ExportedCall& desc, int32_t Bag, int32_t Selector,
                 std::optional<int32_t> itemIndex, int32_t BufferLength,
                 const unsigned char* Buffer, std::optional<int32_t> op, int32_t* Compcode,
                 int32_t* Reason) {
  // The presence of an operator picks the type, not its value, so a caller's operator 0 still
  // counts as a filter's and goes through checkFilterOperator.
  int32_t type = op ? ZAI_ITEM_BYTE_STRING_FILTER : ZAI_ITEM_BYTE_STRING;
  // Declared outside both lambdas because the first fills the parameters and the second passes
  // buffer on to its check.
  TraceParam bagIn, selector, index, length, buffer, opIn;
  runExported(desc, Compcode, Reason, [&](TraceList& t) {
    t.in(bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector));
    // An optional parameter is listed only for the calls that have it: adding a byte string shows
    // four inputs, setting a byte-string filter shows six, in the order of the exported signature.
    if (itemIndex) t.in(index = inValue("ItemIndex", *itemIndex));
    t.in(length = inValue("BufferLength", BufferLength), buffer = inBuffer("Buffer", Buffer));
    if (op) t.in(opIn = inValue("Operator", *op));
  }, [&](ApiCall& c) {
    // Both target checks receive the item type. The item index is not among their arguments and is
    // left to the internal set.
    zaiBAG* bag = itemIndex ? checkSetTarget(c, Bag, Selector, type)
                            : checkAddTarget(c, Bag, Selector, type);
    ByteView bytes = checkBytesInput(c, buffer, Buffer, BufferLength);
    if (op) checkFilterOperator(c, *op);
    c.beginTraceAlways();
    // bag and bytes are to be used only when every check has passed. This return has to stay below
    // the trace call, or a refused call would leave without its entry trace.
    if (!c.ok()) return;
    // The case with both must be tested first. Otherwise a filter set would fall into the next
    // branch and be carried out as a plain byte-string set, losing its operator.
    if (itemIndex && op) {
      zaiSetByteStringFilter(bag, Selector, *itemIndex, bytes, *op, c.codes());
    } else if (itemIndex) {
      zaiSetByteString(bag, Selector, *itemIndex, bytes, c.codes());
    } else if (op) {
      zaiAddByteStringFilter(bag, Selector, bytes, *op, c.codes());
    } else {
      zaiAddByteString(bag, Selector, bytes, c.codes());
    }
  });
}

}  // namespace

void zaiVXAddByteString(int32_t Bag, int32_t Selector, int32_t BufferLength,
                        const unsigned char* Buffer, int32_t* Compcode, int32_t* Reason) {
  // The first nullopt makes this an add, the second makes it a plain byte string.
  changeBytes(api::kAddByteString, Bag, Selector, std::nullopt, BufferLength, Buffer,
              std::nullopt, Compcode, Reason);
}

void zaiVXAddByteStringFilter(int32_t Bag, int32_t Selector, int32_t BufferLength,
                              const unsigned char* Buffer, int32_t Operator, int32_t* Compcode,
                              int32_t* Reason) {
  changeBytes(api::kAddByteStringFilter, Bag, Selector, std::nullopt, BufferLength, Buffer,
              Operator, Compcode, Reason);
}

void zaiVXSetByteString(int32_t Bag, int32_t Selector, int32_t ItemIndex, int32_t BufferLength,
                        const unsigned char* Buffer, int32_t* Compcode, int32_t* Reason) {
  // ItemIndex becomes an optional that holds a value even when it is 0, so index 0 still makes a
  // set and not an add.
  changeBytes(api::kSetByteString, Bag, Selector, ItemIndex, BufferLength, Buffer, std::nullopt,
              Compcode, Reason);
}

void zaiVXSetByteStringFilter(int32_t Bag, int32_t Selector, int32_t ItemIndex,
                              int32_t BufferLength, const unsigned char* Buffer, int32_t Operator,
                              int32_t* Compcode, int32_t* Reason) {
  changeBytes(api::kSetByteStringFilter, Bag, Selector, ItemIndex, BufferLength, Buffer,
              Operator, Compcode, Reason);
}

// The plain inquire tests the bag handle and the selector before its entry trace as well, and
// its bag before the length output; their failures are traced.
void zaiVXInquireByteString(int32_t Bag, int32_t Selector, int32_t ItemIndex,
                            int32_t BufferLength, unsigned char* Buffer, int32_t* StringLength,
                            int32_t* Compcode, int32_t* Reason) {
  TraceParam bagIn, selector, index, length, buffer, stringLength;
  runExported(api::kInquireByteString, Compcode, Reason, [&](TraceList& t) {
    t.in(bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
         index = inValue("ItemIndex", ItemIndex), length = inValue("BufferLength", BufferLength));
    t.out(buffer = outBuffer("Buffer", Buffer),
          stringLength = outValue("Stringlength", StringLength));
  }, [&](ApiCall& c) {
    // Only the buffer is tested here; the length output has to wait until the bag has been looked
    // up.
    checkBufferOutput(c, buffer, Buffer, BufferLength);
    // c.traced hands back what checkBag returns, and the selector check below needs that bag.
    zaiBAG* bag = c.traced([&] { return checkBag(c, Bag); });
    c.writable(stringLength, StringLength, sizeof(int32_t), ZAI_RC_STRING_LENGTH_ADDRESS);
    c.traced([&] { checkInquireSelector(c, bag, Selector, ZAI_ITEM_BYTE_STRING); });
    c.beginTrace();
    if (c.ok()) {
      // With 5 bytes stored and a BufferLength of 8, Buffer receives the 5 bytes and 3 zero bytes,
      // and StringLength becomes 5. These addresses are written through, so the call must stay
      // behind the checks above.
      zaiInquireByteString(bag, Selector, ItemIndex, BufferLength, Buffer, StringLength,
                           c.codes());
    }
  });
}

void zaiVXInquireByteStringFilter(int32_t Bag, int32_t Selector, int32_t ItemIndex,
                                  int32_t BufferLength, unsigned char* Buffer,
                                  int32_t* StringLength, int32_t* Operator, int32_t* Compcode,
                                  int32_t* Reason) {
  TraceParam bagIn, selector, index, length, buffer, stringLength, op;
  runExported(api::kInquireByteStringFilter, Compcode, Reason, [&](TraceList& t) {
    t.in(bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
         index = inValue("ItemIndex", ItemIndex), length = inValue("BufferLength", BufferLength));
    t.out(buffer = outBuffer("Buffer", Buffer),
          stringLength = outValue("Stringlength", StringLength),
          op = outValue("Operator", Operator));
  }, [&](ApiCall& c) {
    // Unlike the plain inquire, this tests the buffer and the length output together, before the
    // bag.
    checkBufferOutputs(c, buffer, Buffer, BufferLength, stringLength, StringLength);
    // A null Operator is accepted and means that the caller does not want it; the internal inquire
    // allows null there too.
    c.writableOrNull(op, Operator, sizeof(int32_t), ZAI_RC_FILTER_OPERATOR);
    c.beginTrace();
    // The handle is looked up after beginTrace, where the plain inquire does it before. Moving it
    // would change when a bad handle is found relative to the trace.
    zaiBAG* bag = checkBag(c, Bag);
    checkInquireSelector(c, bag, Selector, ZAI_ITEM_BYTE_STRING_FILTER);
    if (c.ok()) {
      zaiInquireByteStringFilter(bag, Selector, ItemIndex, BufferLength, Buffer, StringLength,
                                 Operator, c.codes());
    }
  });
}
