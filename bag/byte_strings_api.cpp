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

// op: the filter's operator, or none for a plain byte string.
void addBytes(const ExportedCall& desc, int32_t Bag, int32_t Selector, int32_t BufferLength,
              const unsigned char* Buffer, std::optional<int32_t> op, int32_t* Compcode,
              int32_t* Reason) {
  int32_t type = op ? ZAI_ITEM_BYTE_STRING_FILTER : ZAI_ITEM_BYTE_STRING;
  int32_t opValue = op.value_or(0);
  TraceParam bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
             length = inValue("BufferLength", BufferLength), buffer = inBuffer("Buffer", Buffer),
             opIn = inValue("Operator", opValue);
  auto body = [&](ApiCall& c) {
    zaiBAG* bag = checkAddTarget(c, Bag, Selector, type);
    ByteView bytes = checkBytesInput(c, buffer, BufferLength);
    if (op) checkFilterOperator(c, *op);
    c.beginTraceAlways();
    if (!c.ok()) return;
    if (op) {
      zaiAddByteStringFilter(bag, Selector, bytes, *op, c.codes());
    } else {
      zaiAddByteString(bag, Selector, bytes, c.codes());
    }
  };
  if (op) {
    runExported(desc, {&bagIn, &selector, &length, &buffer, &opIn}, {}, Compcode, Reason, body);
  } else {
    runExported(desc, {&bagIn, &selector, &length, &buffer}, {}, Compcode, Reason, body);
  }
}

void setBytes(const ExportedCall& desc, int32_t Bag, int32_t Selector, int32_t ItemIndex,
              int32_t BufferLength, const unsigned char* Buffer, std::optional<int32_t> op,
              int32_t* Compcode, int32_t* Reason) {
  int32_t type = op ? ZAI_ITEM_BYTE_STRING_FILTER : ZAI_ITEM_BYTE_STRING;
  int32_t opValue = op.value_or(0);
  TraceParam bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
             index = inValue("ItemIndex", ItemIndex),
             length = inValue("BufferLength", BufferLength), buffer = inBuffer("Buffer", Buffer),
             opIn = inValue("Operator", opValue);
  auto body = [&](ApiCall& c) {
    zaiBAG* bag = checkSetTarget(c, Bag, Selector, type);
    ByteView bytes = checkBytesInput(c, buffer, BufferLength);
    if (op) checkFilterOperator(c, *op);
    c.beginTraceAlways();
    if (!c.ok()) return;
    if (op) {
      zaiSetByteStringFilter(bag, Selector, ItemIndex, bytes, *op, c.codes());
    } else {
      zaiSetByteString(bag, Selector, ItemIndex, bytes, c.codes());
    }
  };
  if (op) {
    runExported(desc, {&bagIn, &selector, &index, &length, &buffer, &opIn}, {}, Compcode, Reason,
                body);
  } else {
    runExported(desc, {&bagIn, &selector, &index, &length, &buffer}, {}, Compcode, Reason, body);
  }
}

}  // namespace

void zaiVXAddByteString(int32_t Bag, int32_t Selector, int32_t BufferLength,
                        const unsigned char* Buffer, int32_t* Compcode, int32_t* Reason) {
  addBytes(api::kAddByteString, Bag, Selector, BufferLength, Buffer, std::nullopt, Compcode,
           Reason);
}

void zaiVXAddByteStringFilter(int32_t Bag, int32_t Selector, int32_t BufferLength,
                              const unsigned char* Buffer, int32_t Operator, int32_t* Compcode,
                              int32_t* Reason) {
  addBytes(api::kAddByteStringFilter, Bag, Selector, BufferLength, Buffer, Operator, Compcode,
           Reason);
}

void zaiVXSetByteString(int32_t Bag, int32_t Selector, int32_t ItemIndex, int32_t BufferLength,
                        const unsigned char* Buffer, int32_t* Compcode, int32_t* Reason) {
  setBytes(api::kSetByteString, Bag, Selector, ItemIndex, BufferLength, Buffer, std::nullopt,
           Compcode, Reason);
}

void zaiVXSetByteStringFilter(int32_t Bag, int32_t Selector, int32_t ItemIndex,
                              int32_t BufferLength, const unsigned char* Buffer, int32_t Operator,
                              int32_t* Compcode, int32_t* Reason) {
  setBytes(api::kSetByteStringFilter, Bag, Selector, ItemIndex, BufferLength, Buffer, Operator,
           Compcode, Reason);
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
    c.failIf(BufferLength < 0, ZAI_RC_BUFFER_LENGTH);
    c.writableBuffer(buffer, BufferLength, ZAI_RC_BUFFER_ADDRESS);
    zaiBAG* bag = c.traced([&] { return checkBag(c, Bag); });
    c.writable(stringLength, sizeof(int32_t), ZAI_RC_STRING_LENGTH_ADDRESS);
    c.traced([&] { checkInquireSelector(c, bag, Selector, ZAI_ITEM_BYTE_STRING); });
    c.beginTrace();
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
    c.failIf(BufferLength < 0, ZAI_RC_BUFFER_LENGTH);
    c.writableBuffer(buffer, BufferLength, ZAI_RC_BUFFER_ADDRESS);
    c.writable(stringLength, sizeof(int32_t), ZAI_RC_STRING_LENGTH_ADDRESS);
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
