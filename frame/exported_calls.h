// One descriptor per exported call: the identifier its records carry (from the table of
// frame/function_ids.h), the name its exported-call trace shows, and its exit-record rule. The
// frame (frame/api_call.h) takes the descriptor.
#ifndef ZAI_FRAME_EXPORTED_CALLS_H
#define ZAI_FRAME_EXPORTED_CALLS_H

#include "frame/function_ids.h"

namespace zai {

// What the exit record of an exported call carries.
enum ExitReasonRule : bool {
  // The default, because it is false and ExportedCall's initialiser names it, so a descriptor that
  // gives no rule keeps the reason.
  kExitReasonKept = false,  // the call's reason
  // Within api, kInquireItemInfo is the one descriptor that selects this.
  kExitReasonZero = true,   // always 0
};

// A plain aggregate filled by position, so the order of the fields is part of every initialiser
// below. The descriptors are constants with static storage, which lets ApiTrace hold one by
// reference without a lifetime concern. Both text fields point at string literals and own nothing.
struct ExportedCall {
  FnId fn;
  const char* traceName;                   // "vxCreateBag"
  ExitReasonRule exitRule = kExitReasonKept;
  // Null when the call has no such text; a reader has to test for that before using it.
  const char* exitPrefix = nullptr;        // a text written before the exit trace
};

namespace api {
// Two values are enough here and the rest take their defaults. The identifier comes out as 25 *
// 1024 + 93 = 25693.
inline constexpr ExportedCall kCreateBag{fn::kVXCreateBag, "vxCreateBag"};
inline constexpr ExportedCall kDeleteBag{fn::kVXDeleteBag, "vxDeleteBag"};
inline constexpr ExportedCall kAddString{fn::kVXAddString, "vxAddString"};
inline constexpr ExportedCall kSetString{fn::kVXSetString, "vxSetString"};
inline constexpr ExportedCall kInquireString{fn::kVXInquireString, "vxInquireString"};
inline constexpr ExportedCall kAddInteger{fn::kVXAddInteger, "vxAddInteger"};
inline constexpr ExportedCall kSetInteger{fn::kVXSetInteger, "vxSetInteger"};
inline constexpr ExportedCall kInquireInteger{fn::kVXInquireInteger, "vxInquireInteger"};
inline constexpr ExportedCall kInquireBag{fn::kVXInquireBag, "vxInquireBag"};
inline constexpr ExportedCall kInquireItemInfo{fn::kVXInquireItemInfo, "vxInquireItemInfo", kExitReasonZero};
inline constexpr ExportedCall kAddInquiry{fn::kVXAddInquiry, "vxAddInquiry"};
inline constexpr ExportedCall kDeleteItem{fn::kVXDeleteItem, "vxDeleteItem"};
inline constexpr ExportedCall kClearBag{fn::kVXClearBag, "vxClearBag"};
// The exit rule is spelled out although it equals the default, since the prefix is the fourth
// field and can't be reached by position without it.
inline constexpr ExportedCall kTruncateBag{fn::kVXTruncateBag, "vxTruncateBag", kExitReasonKept, "__________"};
inline constexpr ExportedCall kCountItems{fn::kVXCountItems, "vxCountItems"};
inline constexpr ExportedCall kExecute{fn::kVXExecute, "vxExecute"};
inline constexpr ExportedCall kPutBag{fn::kVXPutBag, "vxPutBag"};
inline constexpr ExportedCall kGetBag{fn::kVXGetBag, "vxGetBag"};
inline constexpr ExportedCall kBufferToBag{fn::kVXBufferToBag, "vxBufferToBag"};
inline constexpr ExportedCall kBagToBuffer{fn::kVXBagToBuffer, "vxBagToBuffer"};
inline constexpr ExportedCall kPad{fn::kVXPad, "vxPad"};
inline constexpr ExportedCall kTrim{fn::kVXTrim, "vxTrim"};
inline constexpr ExportedCall kAddByteString{fn::kVXAddByteString, "vxAddByteString"};
inline constexpr ExportedCall kSetByteString{fn::kVXSetByteString, "vxSetByteString"};
inline constexpr ExportedCall kInquireByteString{fn::kVXInquireByteString, "vxInquireByteString"};
// The identifier carries function 205 rather than the table's 206, because fn::kVXAddBag has
// already been through recordedNumber.
inline constexpr ExportedCall kAddBag{fn::kVXAddBag, "vxAddBag"};
inline constexpr ExportedCall kAddStringFilter{fn::kVXAddStringFilter, "vxAddStringFilter"};
inline constexpr ExportedCall kSetStringFilter{fn::kVXSetStringFilter, "vxSetStringFilter"};
inline constexpr ExportedCall kInquireStringFilter{fn::kVXInquireStringFilter, "vxInquireStringFilter"};
inline constexpr ExportedCall kAddInteger64{fn::kVXAddInteger64, "vxAddInteger64"};
inline constexpr ExportedCall kSetInteger64{fn::kVXSetInteger64, "vxSetInteger64"};
inline constexpr ExportedCall kInquireInteger64{fn::kVXInquireInteger64, "vxInquireInteger64"};
inline constexpr ExportedCall kAddIntegerFilter{fn::kVXAddIntegerFilter, "vxAddIntegerFilter"};
inline constexpr ExportedCall kSetIntegerFilter{fn::kVXSetIntegerFilter, "vxSetIntegerFilter"};
inline constexpr ExportedCall kInquireIntegerFilter{fn::kVXInquireIntegerFilter, "vxInquireIntegerFilter"};
// Only the text is shared with kAddByteString. The identifiers still differ, 25849 here against
// 25799 there, so records tell the two calls apart where the trace name can't.
inline constexpr ExportedCall kAddByteStringFilter{fn::kVXAddByteStringFilter, "vxAddByteString"};  // traced under the byte-string name
inline constexpr ExportedCall kInquireByteStringFilter{fn::kVXInquireByteStringFilter, "vxInquireByteString"};  // traced under the byte-string name
inline constexpr ExportedCall kSetByteStringFilter{fn::kVXSetByteStringFilter, "vxSetByteString"};  // traced under the byte-string name
}  // namespace api

}  // namespace zai

#endif  // ZAI_FRAME_EXPORTED_CALLS_H
