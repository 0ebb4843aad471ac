// Exported calls of integer filters and string filters. In every add and set the operator is the
// last argument test; every inquire tests all its outputs before the bag.
#include "bag/bag_checks.h"
#include "bag/filters.h"
#include "bag/integers.h"
#include "frame/api_call.h"

using namespace zai;

// Checks the arguments of outside calls on integer and string filters and passes them to the
// internal filter calls. In each call a first lambda lists the parameters for the trace, and a
// second turns the handle into a bag, makes the remaining tests and acts only while c.ok() holds.
// That guard matters because the internal calls store whatever operator they are given. Where the
// trace begins differs from call to call, so the order of checks in one is no model for another.
void zaiVXAddIntegerFilter(int32_t Bag, int32_t Selector, int32_t ItemValue, int32_t Operator,
                           int32_t* Compcode, int32_t* Reason) {
  TraceParam bagIn, selector, value, op;
  runExported(api::kAddIntegerFilter, Compcode, Reason, [&](TraceList& t) {
    t.in(bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
         value = inValue("ItemValue", ItemValue), op = inValue("Operator", Operator));
  }, [&](ApiCall& c) {
    c.beginTrace();
    zaiBAG* bag = checkAddTarget(c, Bag, Selector, ZAI_ITEM_INTEGER_FILTER);
    checkFilterOperator(c, Operator);
    if (c.ok()) zaiAddIntegerFilter(bag, Selector, ItemValue, Operator, c.codes());
  });
}

void zaiVXSetIntegerFilter(int32_t Bag, int32_t Selector, int32_t ItemIndex, int32_t ItemValue,
                           int32_t Operator, int32_t* Compcode, int32_t* Reason) {
  TraceParam bagIn, selector, index, value, op;
  runExported(api::kSetIntegerFilter, Compcode, Reason, [&](TraceList& t) {
    t.in(bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
         index = inValue("ItemIndex", ItemIndex), value = inValue("ItemValue", ItemValue),
         op = inValue("Operator", Operator));
  }, [&](ApiCall& c) {
    c.beginTrace();
    // ItemIndex is not part of this check, so a wrong index comes to light only in
    // zaiSetIntegerFilter.
    zaiBAG* bag = checkSetTarget(c, Bag, Selector, ZAI_ITEM_INTEGER_FILTER);
    // ItemValue is free to be any integer, but the operator must be one of the twelve in
    // isFilterOperator: 6 passes and 7 is refused.
    checkFilterOperator(c, Operator);
    if (c.ok()) zaiSetIntegerFilter(bag, Selector, ItemIndex, ItemValue, Operator, c.codes());
  });
}

// The operator output is required here (2418 for a null address).
void zaiVXInquireIntegerFilter(int32_t Bag, int32_t Selector, int32_t ItemIndex,
                               int32_t* ItemValue, int32_t* Operator, int32_t* Compcode,
                               int32_t* Reason) {
  TraceParam bagIn, selector, index, value, op;
  runExported(api::kInquireIntegerFilter, Compcode, Reason, [&](TraceList& t) {
    t.in(bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
         index = inValue("ItemIndex", ItemIndex));
    t.out(value = outValue("ItemValue", ItemValue), op = outValue("Operator", Operator));
  }, [&](ApiCall& c) {
    c.writable(value, ItemValue, sizeof(int32_t), ZAI_RC_ITEM_VALUE);
    // Both outputs must be writable because zaiInquireIntegerFilter writes both and accepts null
    // for neither.
    c.writable(op, Operator, sizeof(int32_t), ZAI_RC_FILTER_OPERATOR);
    c.beginTrace();
    zaiBAG* bag = checkBag(c, Bag);
    // This comes after checkBag because it looks for the selector in the bag found there.
    checkInquireSelector(c, bag, Selector, ZAI_ITEM_INTEGER_FILTER);
    if (c.ok()) zaiInquireIntegerFilter(bag, Selector, ItemIndex, ItemValue, Operator, c.codes());
  });
}

// Makes all its checks, the bag's character set included, before the entry trace, and writes
// both traces whatever they found.
void zaiVXAddStringFilter(int32_t Bag, int32_t Selector, int32_t BufferLength, const char* Buffer,
                          int32_t Operator, int32_t* Compcode, int32_t* Reason) {
  TraceParam bagIn, selector, length, buffer, op;
  runExported(api::kAddStringFilter, Compcode, Reason, [&](TraceList& t) {
    t.in(bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
         length = inValue("BufferLength", BufferLength), buffer = inBuffer("Buffer", Buffer),
         op = inValue("Operator", Operator));
  }, [&](ApiCall& c) {
    zaiBAG* bag = checkAddTarget(c, Bag, Selector, ZAI_ITEM_STRING_FILTER);
    ByteView bytes = checkStringInput(c, buffer, Buffer, BufferLength);
    // Starting from 0 keeps the test for -1 below from failing the call a second time when an
    // earlier check has failed and the read is skipped.
    int32_t ccsid = 0;
    if (c.ok()) readBagCcsid(bag, &ccsid, c.codes());
    // zaiAddStringFilter keeps the character set it is given, so a bag whose character set is -1
    // has to be refused here.
    c.failIf(ccsid == -1, ZAI_RC_CCSID);
    checkFilterOperator(c, Operator);
    c.beginTraceAlways();
    if (c.ok()) zaiAddStringFilter(bag, Selector, bytes, ccsid, Operator, c.codes());
  });
}

void zaiVXSetStringFilter(int32_t Bag, int32_t Selector, int32_t ItemIndex, int32_t BufferLength,
                          const char* Buffer, int32_t Operator, int32_t* Compcode,
                          int32_t* Reason) {
  TraceParam bagIn, selector, index, length, buffer, op;
  runExported(api::kSetStringFilter, Compcode, Reason, [&](TraceList& t) {
    t.in(bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
         index = inValue("ItemIndex", ItemIndex), length = inValue("BufferLength", BufferLength),
         buffer = inUnshownBuffer("Buffer"), op = inValue("Operator", Operator));
    // inUnshownBuffer takes only the name, so the address is filled in separately;
    // checkStringInput is given this parameter below.
    buffer.addr = Buffer;
  }, [&](ApiCall& c) {
    // The trace begins before the checks here, while the add of a string filter begins it after
    // them.
    c.beginTrace();
    zaiBAG* bag = checkSetTarget(c, Bag, Selector, ZAI_ITEM_STRING_FILTER);
    ByteView bytes = checkStringInput(c, buffer, Buffer, BufferLength);
    checkFilterOperator(c, Operator);
    // No character set is passed: zaiSetStringFilter takes the bag's current one itself and fails
    // with 2330 when that is -1. The add, by contrast, reads it beforehand.
    if (c.ok()) zaiSetStringFilter(bag, Selector, ItemIndex, bytes, Operator, c.codes());
  });
}

void zaiVXInquireStringFilter(int32_t Bag, int32_t Selector, int32_t ItemIndex,
                              int32_t BufferLength, char* Buffer, int32_t* StringLength,
                              int32_t* CodedCharSetId, int32_t* Operator, int32_t* Compcode,
                              int32_t* Reason) {
  TraceParam bagIn, selector, index, length, buffer, stringLength, ccsid, op;
  runExported(api::kInquireStringFilter, Compcode, Reason, [&](TraceList& t) {
    t.in(bagIn = inValue("Bag", Bag), selector = inValue("Selector", Selector),
         index = inValue("ItemIndex", ItemIndex), length = inValue("BufferLength", BufferLength));
    t.out(buffer = outBuffer("Buffer", Buffer),
          stringLength = outValue("Stringlength", StringLength),
          ccsid = outValue("CodedCharSetId", CodedCharSetId), op = outValue("Operator", Operator));
  }, [&](ApiCall& c) {
    // The results are stored straight through these addresses, so they are tested before any work
    // on the bag.
    checkBufferOutputs(c, buffer, Buffer, BufferLength, stringLength, StringLength);
    // The character set and the operator are optional outputs. Null means not wanted, and the
    // internal inquire accepts null for both.
    c.writableOrNull(ccsid, CodedCharSetId, sizeof(int32_t), ZAI_RC_CCSID);
    c.writableOrNull(op, Operator, sizeof(int32_t), ZAI_RC_FILTER_OPERATOR);
    c.beginTrace();
    zaiBAG* bag = checkBag(c, Bag);
    checkInquireSelector(c, bag, Selector, ZAI_ITEM_STRING_FILTER);
    // A failed check leaves no bag that may be used, and an output address may be bad, so nothing
    // is read or written then.
    if (c.ok()) {
      // With 10 bytes stored, a BufferLength of 4 yields the first 4 bytes, a StringLength of 10
      // and the truncation warning. A BufferLength of 12 yields all 10 bytes followed by 2 blanks.
      zaiInquireStringFilter(bag, Selector, ItemIndex, BufferLength, Buffer, StringLength,
                             CodedCharSetId, Operator, c.codes());
    }
  });
}
