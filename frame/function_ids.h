// Trace identifiers: every function of the library records its component and function number in
// its entry and exit records; the identifier is component * 1024 + function. The exported calls'
// numbers are in their descriptors (frame/exported_calls.h).
#ifndef ZAI_FRAME_FUNCTION_IDS_H
#define ZAI_FRAME_FUNCTION_IDS_H

#include <cstdint>

namespace zai {

// Pairs a component number with a function number and folds the two into one trace identifier.
// Functions of the main component are built through zaiFn, while the two handle table functions
// spell out component 33. The pairs are compile-time constants; the memory services and the
// failure probe take their two halves separately. No number is used twice across these constants
// and the exported descriptors, so a new one has to be checked against both lists.
inline constexpr uint16_t kComponentZai = 25;
inline constexpr uint16_t kComponentHandles = 33;

struct FnId {
  uint16_t component;
  uint16_t function;
  // kPadString gives 25 * 1024 + 115 = 25715. Identifiers stay distinct while function is below
  // 1024; a larger one would run into the next component's range.
  constexpr uint32_t id() const { return component * 1024u + function; }
};

constexpr FnId zaiFn(uint16_t function) { return FnId{kComponentZai, function}; }

namespace fn {
// Internal functions.
inline constexpr FnId kPadString = zaiFn(115);
inline constexpr FnId kTrimBuffer = zaiFn(116);
inline constexpr FnId kVectorCreate = zaiFn(117);
inline constexpr FnId kVectorDestroy = zaiFn(118);
inline constexpr FnId kVectorAdd = zaiFn(119);
inline constexpr FnId kVectorRemoveAt = zaiFn(120);
inline constexpr FnId kFreeItem = zaiFn(150);
// The exported descriptor of the same name, api::kCreateBag, carries 93 instead, so the namespace
// decides which number a record shows.
inline constexpr FnId kCreateBag = zaiFn(152);
inline constexpr FnId kDeleteBag = zaiFn(153);
inline constexpr FnId kAddString = zaiFn(154);
inline constexpr FnId kSetString = zaiFn(155);
inline constexpr FnId kInquireString = zaiFn(156);
inline constexpr FnId kAddInteger = zaiFn(157);
inline constexpr FnId kSetInteger = zaiFn(158);
inline constexpr FnId kInquireInteger = zaiFn(159);
inline constexpr FnId kInquireBag = zaiFn(160);
inline constexpr FnId kInquireItemInfo = zaiFn(161);
inline constexpr FnId kDeleteItem = zaiFn(162);
inline constexpr FnId kClearBag = zaiFn(163);
inline constexpr FnId kTruncateBag = zaiFn(164);
inline constexpr FnId kCountItems = zaiFn(165);
inline constexpr FnId kAddBag = zaiFn(166);
inline constexpr FnId kFindSelector = zaiFn(167);
inline constexpr FnId kDisplayBag = zaiFn(168);
inline constexpr FnId kCheckSelector = zaiFn(169);
inline constexpr FnId kCheckUniqueSelector = zaiFn(170);
inline constexpr FnId kAddDefaultSystemItems = zaiFn(171);
// The byte-string numbers alternate with the exported ones: 198, 200 and 202 here, 199, 201 and
// 203 there.
inline constexpr FnId kAddByteString = zaiFn(198);
inline constexpr FnId kSetByteString = zaiFn(200);
inline constexpr FnId kInquireByteString = zaiFn(202);
inline constexpr FnId kAddStringFilter = zaiFn(210);
inline constexpr FnId kSetStringFilter = zaiFn(211);
inline constexpr FnId kInquireStringFilter = zaiFn(212);
inline constexpr FnId kAddInteger64 = zaiFn(220);
inline constexpr FnId kSetInteger64 = zaiFn(221);
inline constexpr FnId kInquireInteger64 = zaiFn(222);
inline constexpr FnId kAddIntegerFilter = zaiFn(230);
inline constexpr FnId kSetIntegerFilter = zaiFn(231);
inline constexpr FnId kInquireIntegerFilter = zaiFn(232);
inline constexpr FnId kCheckGroupSelectors = zaiFn(239);
inline constexpr FnId kAddByteStringFilter = zaiFn(246);
inline constexpr FnId kInquireByteStringFilter = zaiFn(247);
inline constexpr FnId kSetByteStringFilter = zaiFn(248);

// The handle table.
inline constexpr FnId kHandleTableCreate = FnId{kComponentHandles, 86};
inline constexpr FnId kHandleTableStore = FnId{kComponentHandles, 87};
}  // namespace fn

}  // namespace zai

#endif  // ZAI_FRAME_FUNCTION_IDS_H
