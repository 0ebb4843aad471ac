// One descriptor per exported call: the function number its records carry, the name its
// exported-call trace shows, and its exit-record rule. The frame (frame/api_call.h) takes the
// descriptor; nothing else names these numbers.
#ifndef ZAI_FRAME_EXPORTED_CALLS_H
#define ZAI_FRAME_EXPORTED_CALLS_H

#include "frame/function_ids.h"

namespace zai {

// What the exit record of an exported call carries.
enum ExitReasonRule : bool {
  kExitReasonKept = false,  // the call's reason
  kExitReasonZero = true,   // always 0
};

struct ExportedCall {
  FnId fn;
  const char* traceName;                   // "vxCreateBag"
  ExitReasonRule exitRule = kExitReasonKept;
  const char* exitPrefix = nullptr;        // a text written before the exit trace
};

namespace api {
inline constexpr ExportedCall kCreateBag{zaiFn(93), "vxCreateBag"};
inline constexpr ExportedCall kDeleteBag{zaiFn(94), "vxDeleteBag"};
inline constexpr ExportedCall kAddString{zaiFn(95), "vxAddString"};
inline constexpr ExportedCall kSetString{zaiFn(96), "vxSetString"};
inline constexpr ExportedCall kInquireString{zaiFn(97), "vxInquireString"};
inline constexpr ExportedCall kAddInteger{zaiFn(98), "vxAddInteger"};
inline constexpr ExportedCall kSetInteger{zaiFn(99), "vxSetInteger"};
inline constexpr ExportedCall kInquireInteger{zaiFn(100), "vxInquireInteger"};
inline constexpr ExportedCall kInquireBag{zaiFn(101), "vxInquireBag"};
inline constexpr ExportedCall kInquireItemInfo{zaiFn(102), "vxInquireItemInfo", kExitReasonZero};
inline constexpr ExportedCall kAddInquiry{zaiFn(103), "vxAddInquiry"};
inline constexpr ExportedCall kDeleteItem{zaiFn(104), "vxDeleteItem"};
inline constexpr ExportedCall kClearBag{zaiFn(105), "vxClearBag"};
inline constexpr ExportedCall kTruncateBag{zaiFn(106), "vxTruncateBag", kExitReasonKept, "__________"};
inline constexpr ExportedCall kCountItems{zaiFn(107), "vxCountItems"};
inline constexpr ExportedCall kExecute{zaiFn(108), "vxExecute"};
inline constexpr ExportedCall kPutBag{zaiFn(109), "vxPutBag"};
inline constexpr ExportedCall kGetBag{zaiFn(110), "vxGetBag"};
inline constexpr ExportedCall kBufferToBag{zaiFn(111), "vxBufferToBag"};
inline constexpr ExportedCall kBagToBuffer{zaiFn(112), "vxBagToBuffer"};
inline constexpr ExportedCall kPad{zaiFn(113), "vxPad"};
inline constexpr ExportedCall kTrim{zaiFn(114), "vxTrim"};
inline constexpr ExportedCall kAddByteString{zaiFn(199), "vxAddByteString"};
inline constexpr ExportedCall kSetByteString{zaiFn(201), "vxSetByteString"};
inline constexpr ExportedCall kInquireByteString{zaiFn(203), "vxInquireByteString"};
inline constexpr ExportedCall kAddBag{zaiFn(205), "vxAddBag"};  // records 205, not its own 206
inline constexpr ExportedCall kAddStringFilter{zaiFn(213), "vxAddStringFilter"};
inline constexpr ExportedCall kSetStringFilter{zaiFn(214), "vxSetStringFilter"};
inline constexpr ExportedCall kInquireStringFilter{zaiFn(215), "vxInquireStringFilter"};
inline constexpr ExportedCall kAddInteger64{zaiFn(223), "vxAddInteger64"};
inline constexpr ExportedCall kSetInteger64{zaiFn(224), "vxSetInteger64"};
inline constexpr ExportedCall kInquireInteger64{zaiFn(225), "vxInquireInteger64"};
inline constexpr ExportedCall kAddIntegerFilter{zaiFn(233), "vxAddIntegerFilter"};
inline constexpr ExportedCall kSetIntegerFilter{zaiFn(234), "vxSetIntegerFilter"};
inline constexpr ExportedCall kInquireIntegerFilter{zaiFn(235), "vxInquireIntegerFilter"};
inline constexpr ExportedCall kAddByteStringFilter{zaiFn(249), "vxAddByteString"};  // traced under the byte-string name
inline constexpr ExportedCall kInquireByteStringFilter{zaiFn(250), "vxInquireByteString"};  // traced under the byte-string name
inline constexpr ExportedCall kSetByteStringFilter{zaiFn(251), "vxSetByteString"};  // traced under the byte-string name
}  // namespace api

}  // namespace zai

#endif  // ZAI_FRAME_EXPORTED_CALLS_H
