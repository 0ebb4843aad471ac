// Checks of exported calls that concern bags and selectors. Each runs only while no earlier
// check of the call has failed, and records its reason on the call.
#ifndef ZAI_BAG_BAG_CHECKS_H
#define ZAI_BAG_BAG_CHECKS_H

#include <cstdint>

#include "bag/bag.h"
#include "bag/bag_handles.h"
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
void checkChangeable(ApiCall& call, const zaiBAG* bag);
// The selector rules of an item type, unforced (2318, 2304).
void checkSelectorRules(ApiCall& call, const zaiBAG* bag, int32_t selector, int32_t itemType,
                        bool addBag = false);
// Add: no negative selector (2304), then the rules.
void checkAddSelector(ApiCall& call, const zaiBAG* bag, int32_t selector, int32_t itemType);
// Set: not the bag-options item (2302), then the rules.
void checkSetSelector(ApiCall& call, const zaiBAG* bag, int32_t selector, int32_t itemType);
// Inquire: the special selectors pass, others follow the rules.
void checkInquireSelector(ApiCall& call, const zaiBAG* bag, int32_t selector, int32_t itemType);
// The first checks of every add and set call: the bag (2320), not a system bag (2315), and the
// selector of an add or of a set. Returns the bag, or null once a check has failed.
zaiBAG* checkAddTarget(ApiCall& call, int32_t handle, int32_t selector, int32_t itemType);
zaiBAG* checkSetTarget(ApiCall& call, int32_t handle, int32_t selector, int32_t itemType);
// Calls without an item type: negative selectors must be special or system (2318); user
// selectors lie in 1 to 9000 on a bag that checks selectors (2304).
void checkAnySelector(ApiCall& call, const zaiBAG* bag, int32_t selector);

// The buffer of a string add or set, at data and traced as `buffer`: -1 means null-terminated
// (readable for its first byte, then counted), more than 0 readable for that many bytes, 0 not
// looked at (2005, 2004). Returns the bytes to store.
ByteView checkStringInput(ApiCall& call, TraceParam& buffer, const char* data,
                          int32_t bufferLength);
// The buffer of a byte-string add or set: no negative length (2005), then readable for
// bufferLength bytes when that is more than 0 (2004). Returns the bytes to store.
ByteView checkBytesInput(ApiCall& call, TraceParam& buffer, const void* data,
                         int32_t bufferLength);
// The buffer of a string or byte-string inquire: no negative length (2005), then, unless the
// length is 0, a writable area of that length (2004).
void checkBufferOutput(ApiCall& call, TraceParam& buffer, const void* data, int32_t bufferLength);
// The buffer, then the length output at lengthOut (2323).
void checkBufferOutputs(ApiCall& call, TraceParam& buffer, const void* data,
                        int32_t bufferLength, TraceParam& length, const int32_t* lengthOut);
// The operator of a filter add or set is one of the twelve (2418).
void checkFilterOperator(ApiCall& call, int32_t op);

}  // namespace zai

#endif  // ZAI_BAG_BAG_CHECKS_H
