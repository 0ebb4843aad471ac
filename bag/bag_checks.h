// Checks of exported calls that concern bags and selectors. Each runs only while no earlier
// check of the call has failed, and records its reason on the call.
#ifndef ZAI_BAG_BAG_CHECKS_H
#define ZAI_BAG_BAG_CHECKS_H

#include <cstdint>

#include "bag/bag.h"
#include "bag/bag_handles.h"
#include "bag/selectors.h"
#include "frame/api_call.h"

namespace zai {

// The live bag that handle names (2320), or null once any check has failed.
inline zaiBAG* checkBag(ApiCall& call, int32_t handle) {
  if (!call.ok()) return nullptr;
  zaiBAG* bag = resolveBag(handle);
  call.failIf(bag == nullptr, ZAI_RC_BAG_HANDLE);
  return bag;
}
// The bag is not a system bag (2315).
inline void checkChangeable(ApiCall& call, const zaiBAG* bag) {
  if (call.ok()) call.failIf(bag->systemBag != 0, ZAI_RC_SYSTEM_BAG_READ_ONLY);
}
// The selector rules of an item type, unforced (2318, 2304).
inline void checkSelectorRules(ApiCall& call, const zaiBAG* bag, int32_t selector,
                               int32_t itemType, bool addBag = false) {
  if (call.ok()) zaiCheckSelector(bag, selector, itemType, addBag, false, call.codes());
}
// Add: no negative selector (2304), then the rules.
inline void checkAddSelector(ApiCall& call, const zaiBAG* bag, int32_t selector,
                             int32_t itemType) {
  call.failIf(selector < 0, ZAI_RC_SELECTOR_RANGE);
  checkSelectorRules(call, bag, selector, itemType);
}
// Set: not the bag-options item (2302), then the rules.
inline void checkSetSelector(ApiCall& call, const zaiBAG* bag, int32_t selector,
                             int32_t itemType) {
  call.failIf(selector == ZAI_SEL_BAG_OPTIONS, ZAI_RC_SYSTEM_ITEM_READ_ONLY);
  checkSelectorRules(call, bag, selector, itemType);
}
// Inquire: the special selectors pass, others follow the rules.
inline void checkInquireSelector(ApiCall& call, const zaiBAG* bag, int32_t selector,
                                 int32_t itemType) {
  if (!isSpecialSelector(selector)) checkSelectorRules(call, bag, selector, itemType);
}
// The first checks of every add and set call: the bag (2320), not a system bag (2315), and the
// selector of an add or of a set. Returns the bag, or null once a check has failed.
inline zaiBAG* checkAddTarget(ApiCall& call, int32_t handle, int32_t selector,
                              int32_t itemType) {
  zaiBAG* bag = checkBag(call, handle);
  checkChangeable(call, bag);
  checkAddSelector(call, bag, selector, itemType);
  return call.ok() ? bag : nullptr;
}
inline zaiBAG* checkSetTarget(ApiCall& call, int32_t handle, int32_t selector,
                              int32_t itemType) {
  zaiBAG* bag = checkBag(call, handle);
  checkChangeable(call, bag);
  checkSetSelector(call, bag, selector, itemType);
  return call.ok() ? bag : nullptr;
}
// Calls without an item type: negative selectors must be special or system (2318); user
// selectors lie in 1 to 9000 on a bag that checks selectors (2304).
void checkAnySelector(ApiCall& call, const zaiBAG* bag, int32_t selector);

// The buffer of a string add or set, at data and traced as `buffer`: -1 means null-terminated
// (readable for its first byte, then counted), more than 0 readable for that many bytes, 0 not
// looked at (2005, 2004). Returns the bytes to store.
inline ByteView checkStringInput(ApiCall& c, TraceParam& buffer, const char* data,
                                 int32_t bufferLength) {
  c.failIf(bufferLength < -1, ZAI_RC_BUFFER_LENGTH);
  if (bufferLength == -1) return c.readableString(buffer, data, ZAI_RC_BUFFER_ADDRESS);
  return c.readableBytes(buffer, data, bufferLength, ZAI_RC_BUFFER_ADDRESS);
}
// The buffer of a byte-string add or set: no negative length (2005), then readable for
// bufferLength bytes when that is more than 0 (2004). Returns the bytes to store.
inline ByteView checkBytesInput(ApiCall& c, TraceParam& buffer, const void* data,
                                int32_t bufferLength) {
  c.failIf(bufferLength < 0, ZAI_RC_BUFFER_LENGTH);
  return c.readableBytes(buffer, data, bufferLength, ZAI_RC_BUFFER_ADDRESS);
}
// The buffer of a string or byte-string inquire: no negative length (2005), then, unless the
// length is 0, a writable area of that length (2004).
inline void checkBufferOutput(ApiCall& c, TraceParam& buffer, const void* data,
                              int32_t bufferLength) {
  c.failIf(bufferLength < 0, ZAI_RC_BUFFER_LENGTH);
  c.writableBuffer(buffer, data, bufferLength, ZAI_RC_BUFFER_ADDRESS);
}
// The buffer, then the length output at lengthOut (2323).
inline void checkBufferOutputs(ApiCall& c, TraceParam& buffer, const void* data,
                               int32_t bufferLength, TraceParam& length,
                               const int32_t* lengthOut) {
  checkBufferOutput(c, buffer, data, bufferLength);
  c.writable(length, lengthOut, sizeof(int32_t), ZAI_RC_STRING_LENGTH_ADDRESS);
}
// The operator of a filter add or set is one of the twelve (2418).
void checkFilterOperator(ApiCall& call, int32_t op);

}  // namespace zai

#endif  // ZAI_BAG_BAG_CHECKS_H
