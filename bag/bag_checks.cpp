// Bag and selector checks of the exported calls.
#include "bag/bag_checks.h"

#include "bag/filters.h"
#include "bag/selectors.h"

namespace zai {

void checkChangeable(ApiCall& call, const zaiBAG* bag) {
  if (call.ok()) call.failIf(bag->systemBag != 0, ZAI_RC_SYSTEM_BAG_READ_ONLY);
}

void checkSelectorRules(ApiCall& call, const zaiBAG* bag, int32_t selector, int32_t itemType,
                        bool addBag) {
  if (call.ok()) zaiCheckSelector(bag, selector, itemType, addBag, false, call.codes());
}

void checkAddSelector(ApiCall& call, const zaiBAG* bag, int32_t selector, int32_t itemType) {
  call.failIf(selector < 0, ZAI_RC_SELECTOR_RANGE);
  checkSelectorRules(call, bag, selector, itemType);
}

void checkSetSelector(ApiCall& call, const zaiBAG* bag, int32_t selector, int32_t itemType) {
  call.failIf(selector == ZAI_SEL_BAG_OPTIONS, ZAI_RC_SYSTEM_ITEM_READ_ONLY);
  checkSelectorRules(call, bag, selector, itemType);
}

void checkInquireSelector(ApiCall& call, const zaiBAG* bag, int32_t selector, int32_t itemType) {
  if (!isSpecialSelector(selector)) checkSelectorRules(call, bag, selector, itemType);
}

zaiBAG* checkAddTarget(ApiCall& call, int32_t handle, int32_t selector, int32_t itemType) {
  zaiBAG* bag = checkBag(call, handle);
  checkChangeable(call, bag);
  checkAddSelector(call, bag, selector, itemType);
  return call.ok() ? bag : nullptr;
}

zaiBAG* checkSetTarget(ApiCall& call, int32_t handle, int32_t selector, int32_t itemType) {
  zaiBAG* bag = checkBag(call, handle);
  checkChangeable(call, bag);
  checkSetSelector(call, bag, selector, itemType);
  return call.ok() ? bag : nullptr;
}

void checkAnySelector(ApiCall& call, const zaiBAG* bag, int32_t selector) {
  if (!call.ok()) return;
  call.failIf(selector < 0 && !isSpecialSelector(selector) && !isSystemSelector(selector),
              ZAI_RC_SELECTOR_NOT_SUPPORTED);
  call.failIf(selector >= 0 && bag->checkSelectors && !kUserSelectors.holds(selector),
              ZAI_RC_SELECTOR_RANGE);
}

ByteView checkStringInput(ApiCall& c, TraceParam& buffer, const char* data,
                          int32_t bufferLength) {
  c.failIf(bufferLength < -1, ZAI_RC_BUFFER_LENGTH);
  if (bufferLength == -1) return c.readableString(buffer, data, ZAI_RC_BUFFER_ADDRESS);
  return c.readableBytes(buffer, data, bufferLength, ZAI_RC_BUFFER_ADDRESS);
}

ByteView checkBytesInput(ApiCall& c, TraceParam& buffer, const void* data, int32_t bufferLength) {
  c.failIf(bufferLength < 0, ZAI_RC_BUFFER_LENGTH);
  return c.readableBytes(buffer, data, bufferLength, ZAI_RC_BUFFER_ADDRESS);
}

void checkBufferOutput(ApiCall& c, TraceParam& buffer, const void* data, int32_t bufferLength) {
  c.failIf(bufferLength < 0, ZAI_RC_BUFFER_LENGTH);
  c.writableBuffer(buffer, data, bufferLength, ZAI_RC_BUFFER_ADDRESS);
}

void checkBufferOutputs(ApiCall& c, TraceParam& buffer, const void* data, int32_t bufferLength,
                        TraceParam& length, const int32_t* lengthOut) {
  checkBufferOutput(c, buffer, data, bufferLength);
  c.writable(length, lengthOut, sizeof(int32_t), ZAI_RC_STRING_LENGTH_ADDRESS);
}

void checkFilterOperator(ApiCall& c, int32_t op) {
  c.failIf(!isFilterOperator(op), ZAI_RC_FILTER_OPERATOR);
}

}  // namespace zai
