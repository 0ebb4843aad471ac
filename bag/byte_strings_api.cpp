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
  // The operator decides between filter and plain byte string, and the item index between set and
  // add, so the two optionals together select one of four calls.
  int32_t type = op ? ZAI_ITEM_BYTE_STRING_FILTER : ZAI_ITEM_BYTE_STRING;
  // The trace parameters are built in every case and need some value; when an optional is empty,
  // its 0 stays out of the list passed on below.
  int32_t indexValue = itemIndex.value_or(0);
  int32_t opValue = op.value_or(0);
  TraceParam bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
             index = inValue("ItemIndex", indexValue),
             length = inValue("BufferLength", BufferLength), buffer = inBuffer("Buffer", Buffer),
             opIn = inValue("Operator", opValue);
  // Six places are enough for the longest list, that of a filter set: bag, selector, index,
  // length, buffer and operator. A plain add uses four of them, and n tells how many are filled.
  TraceParam* in[6] = {&bagIn, &selector};
  size_t n = 2;
  if (itemIndex) in[n++] = &index;
  in[n++] = &length;
  in[n++] = &buffer;
  if (op) in[n++] = &opIn;
  runExported(desc, {in, n}, {}, Compcode, Reason, [&](ApiCall& c) {
    // The order of these checks decides which reason a call with several bad arguments gets:
    // target first, then length and buffer, then operator. An add to selector -8 with length -1
    // therefore reports the selector.
    zaiBAG* bag = itemIndex ? checkSetTarget(c, Bag, Selector, type)
                            : checkAddTarget(c, Bag, Selector, type);
    ByteView bytes = checkBytesInput(c, buffer, BufferLength);
    if (op) checkFilterOperator(c, *op);
    // This stands before the return so that a refused call is traced as well. Past the return, bag
    // and bytes come from checks that succeeded.
    c.beginTraceAlways();
    if (!c.ok()) return;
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
  // The first empty optional makes this an add, the second one a plain byte string.
  changeBytes(api::kAddByteString, Bag, Selector, std::nullopt, BufferLength, Buffer,
              std::nullopt, Compcode, Reason);
}

void zaiVXAddByteStringFilter(int32_t Bag, int32_t Selector, int32_t BufferLength,
                              const unsigned char* Buffer, int32_t Operator, int32_t* Compcode,
                              int32_t* Reason) {
  // Operator arrives as a filled optional even when it is 0, so its value cannot turn the call
  // into one for plain byte strings.
  changeBytes(api::kAddByteStringFilter, Bag, Selector, std::nullopt, BufferLength, Buffer,
              Operator, Compcode, Reason);
}

void zaiVXSetByteString(int32_t Bag, int32_t Selector, int32_t ItemIndex, int32_t BufferLength,
                        const unsigned char* Buffer, int32_t* Compcode, int32_t* Reason) {
  // Index 0 is a filled optional too, so it sets the first occurrence and does not fall back to an
  // add.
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
  TraceParam bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
             index = inValue("ItemIndex", ItemIndex),
             length = inValue("BufferLength", BufferLength);
  TraceParam buffer = outBuffer("Buffer", Buffer),
             stringLength = outValue("Stringlength", StringLength);
  runExported(api::kInquireByteString, {&bagIn, &selector, &index, &length},
              {&buffer, &stringLength}, Compcode, Reason, [&](ApiCall& c) {
    // A bad length or buffer address is found before the handle is looked at and leaves no
    // exported-call trace, even when the handle is bad as well.
    checkBufferOutput(c, buffer, BufferLength);
    zaiBAG* bag = c.traced([&] { return checkBag(c, Bag); });
    // A bad handle is reported ahead of a bad length address. In the trace of that failure
    // StringLength appears as NULL even when the caller gave an address, because it has not been
    // tested by then.
    c.writable(stringLength, sizeof(int32_t), ZAI_RC_STRING_LENGTH_ADDRESS);
    c.traced([&] { checkInquireSelector(c, bag, Selector, ZAI_ITEM_BYTE_STRING); });
    c.beginTrace();
    // The bag pointer and the output places are used only when every check above has passed.
    if (c.ok()) {
      zaiInquireByteString(bag, Selector, ItemIndex, BufferLength, Buffer, StringLength,
                           c.codes());
    }
  });
}

void zaiVXInquireByteStringFilter(int32_t Bag, int32_t Selector, int32_t ItemIndex,
                                  int32_t BufferLength, unsigned char* Buffer,
                                  int32_t* StringLength, int32_t* Operator, int32_t* Compcode,
                                  int32_t* Reason) {
  TraceParam bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
             index = inValue("ItemIndex", ItemIndex),
             length = inValue("BufferLength", BufferLength);
  TraceParam buffer = outBuffer("Buffer", Buffer),
             stringLength = outValue("Stringlength", StringLength),
             op = outValue("Operator", Operator);
  runExported(api::kInquireByteStringFilter, {&bagIn, &selector, &index, &length},
              {&buffer, &stringLength, &op}, Compcode, Reason, [&](ApiCall& c) {
    // All output places are tested before the entry trace here, and the bag and selector after it.
    // That is why the last two need no c.traced wrapper, and why a bad length address is found
    // before a bad handle, the reverse of the plain inquire.
    checkBufferOutputs(c, buffer, BufferLength, stringLength);
    c.writableOrNull(op, sizeof(int32_t), ZAI_RC_FILTER_OPERATOR);
    c.beginTrace();
    zaiBAG* bag = checkBag(c, Bag);
    checkInquireSelector(c, bag, Selector, ZAI_ITEM_BYTE_STRING_FILTER);
    if (c.ok()) {
      zaiInquireByteStringFilter(bag, Selector, ItemIndex, BufferLength, Buffer, StringLength,
                                 Operator, c.codes());
    }
  });
}
