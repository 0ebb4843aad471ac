// Trace identifiers: every function of the library records its component and function number in
// its entry and exit records; the identifier is component * 1024 + function. ZAI_FUNCTION_TABLE is
// the one list of function numbers of component 25, each beside the name of its function
// (without the "zai" prefix); fn::k<Name> is the identifier that function records. The exported
// calls' descriptors (frame/exported_calls.h) take their numbers from here too.
#ifndef ZAI_FRAME_FUNCTION_IDS_H
#define ZAI_FRAME_FUNCTION_IDS_H

#include <cstddef>
#include <cstdint>

namespace zai {

// Turns one list of numbers and names into compile-time trace identifiers and proves at build time
// that they don't collide. The list is expanded three times: into the fn constants, into the plain
// numbers, and into the identifiers as recorded. On the way to an fn constant each number passes
// through recordedNumber, which swaps in another number for the few listed exceptions, and then
// through zaiFn, which adds the component. The static assertions at the end compare the
// expansions, so a duplicate or a stray exception stops the build instead of blurring a trace.
// Nothing here holds state at run time.
inline constexpr uint16_t kComponentZai = 25;
// The handle table's two identifiers use this component. They are written by hand under fn and
// don't come from the table.
inline constexpr uint16_t kComponentHandles = 33;

// The two parts stay separate because some services take them as separate arguments, as the handle
// table's memory calls do; id() joins them where one number is wanted.
struct FnId {
  uint16_t component;
  uint16_t function;
  // The function number has to stay below 1024 for the result to be unambiguous: component 25 with
  // function 1024 would give 26624, the same as component 26 with function 0. The unsigned factor
  // keeps the arithmetic unsigned, and even the largest 16-bit parts fit in 32 bits.
  constexpr uint32_t id() const { return component * 1024u + function; }
};

// Takes the number to be recorded, not the function's own, so callers apply recordedNumber first.
constexpr FnId zaiFn(uint16_t function) { return FnId{kComponentZai, function}; }

// X(number, Name): the function zai<Name> has the number.
#define ZAI_FUNCTION_TABLE(X)               \
  X(93, VXCreateBag)                        \
  X(94, VXDeleteBag)                        \
  X(95, VXAddString)                        \
  X(96, VXSetString)                        \
  X(97, VXInquireString)                    \
  X(98, VXAddInteger)                       \
  X(99, VXSetInteger)                       \
  X(100, VXInquireInteger)                  \
  X(101, VXInquireBag)                      \
  X(102, VXInquireItemInfo)                 \
  X(103, VXAddInquiry)                      \
  X(104, VXDeleteItem)                      \
  X(105, VXClearBag)                        \
  X(106, VXTruncateBag)                     \
  X(107, VXCountItems)                      \
  X(108, VXExecute)                         \
  X(109, VXPutBag)                          \
  X(110, VXGetBag)                          \
  X(111, VXBufferToBag)                     \
  X(112, VXBagToBuffer)                     \
  X(113, VXPad)                             \
  X(114, VXTrim)                            \
  X(115, PadString)                         \
  X(116, TrimBuffer)                        \
  X(117, VectorCreate)                      \
  X(118, VectorDestroy)                     \
  X(119, VectorAdd)                         \
  X(120, VectorRemoveAt)                    \
  X(122, OpenSysAdminCmdQueue)              \
  X(123, OpenTempReplyQueue)                \
  X(124, CloseSysAdminCmdQueue)             \
  X(125, CloseTempReplyQueue)               \
  X(126, ProcessExecuteOptionsBag)          \
  X(127, InquireReplyQueueName)             \
  X(128, SendPCFMsg)                        \
  X(129, BagToPCFMsg)                       \
  X(130, BagToPCFInVXAIBuffer)              \
  X(131, FreeVXAIBuffer)                    \
  X(132, SendReceivePCFMsg)                 \
  X(133, WritePCFHeader)                    \
  X(134, WriteSinglePCFParm)                \
  X(135, WriteSingleOrListPCFParm)          \
  X(136, MapInquiryFromCommand)             \
  X(137, WritePCFListHeader)                \
  X(138, WritePCFListValue)                 \
  X(139, WriteRequiredParmsForCmd)          \
  X(140, WriteMandatoryParm)                \
  X(141, WriteOptionalParm)                 \
  X(142, FindLargestString)                 \
  X(143, ReceivePCFMsg)                     \
  X(144, PCFMsgToBag)                       \
  X(145, ReadPCFHeader)                     \
  X(146, ReadPCFIntListParm)                \
  X(147, ReadPCFIntParm)                    \
  X(148, ReadPCFStringParm)                 \
  X(149, ReadPCFStringListParm)             \
  X(150, FreeItem)                          \
  X(151, ProcessPCFReplyMsg)                \
  X(152, CreateBag)                         \
  X(153, DeleteBag)                         \
  X(154, AddString)                         \
  X(155, SetString)                         \
  X(156, InquireString)                     \
  X(157, AddInteger)                        \
  X(158, SetInteger)                        \
  X(159, InquireInteger)                    \
  X(160, InquireBag)                        \
  X(161, InquireItemInfo)                   \
  X(162, DeleteItem)                        \
  X(163, ClearBag)                          \
  X(164, TruncateBag)                       \
  X(165, CountItems)                        \
  X(166, AddBag)                            \
  X(167, FindSelector)                      \
  X(168, DisplayBag)                        \
  X(169, CheckSelector)                     \
  X(170, CheckUniqueSelector)               \
  X(171, AddDefaultSystemItems)             \
  X(198, AddByteString)                     \
  X(199, VXAddByteString)                   \
  X(200, SetByteString)                     \
  X(201, VXSetByteString)                   \
  X(202, InquireByteString)                 \
  X(203, VXInquireByteString)               \
  X(204, ReadPCFByteStringParm)             \
  X(206, VXAddBag)                          \
  X(210, AddStringFilter)                   \
  X(211, SetStringFilter)                   \
  X(212, InquireStringFilter)               \
  X(213, VXAddStringFilter)                 \
  X(214, VXSetStringFilter)                 \
  X(215, VXInquireStringFilter)             \
  X(216, ReadPCFStringFilterParm)           \
  X(220, AddInteger64)                      \
  X(221, SetInteger64)                      \
  X(222, InquireInteger64)                  \
  X(223, VXAddInteger64)                    \
  X(224, VXSetInteger64)                    \
  X(225, VXInquireInteger64)                \
  X(226, ReadPCFInt64Parm)                  \
  X(230, AddIntegerFilter)                  \
  X(231, SetIntegerFilter)                  \
  X(232, InquireIntegerFilter)              \
  X(233, VXAddIntegerFilter)                \
  X(234, VXSetIntegerFilter)                \
  X(235, VXInquireIntegerFilter)            \
  X(236, ReadPCFIntFilterParm)              \
  X(237, ReadPCFInt64ListParm)              \
  X(238, ReadPCFGroup)                      \
  X(239, CheckGroupSelectors)               \
  X(240, ReadPCFParm)                       \
  X(241, GetParameterSize)                  \
  X(242, GetGroupSize)                      \
  X(243, NestedBagToPCFParms)               \
  X(244, WriteMandatoryListParm)            \
  X(245, CheckRequiredVersion)              \
  X(246, AddByteStringFilter)               \
  X(247, InquireByteStringFilter)           \
  X(248, SetByteStringFilter)               \
  X(249, VXAddByteStringFilter)             \
  X(250, VXInquireByteStringFilter)         \
  X(251, VXSetByteStringFilter)             \
  X(252, ReadPCFByteStringFilterParm)       \

// Functions that record another function's number, or one that names no function, in place of
// their own: {own number, recorded number}.
struct RecordedNumber {
  // The number in ZAI_FUNCTION_TABLE; exceptionsListed fails the build if it isn't there.
  uint16_t own;
  // Free to be absent from the table, as 205 is, but it must not produce an identifier that
  // another function records.
  uint16_t recorded;
};
// The table keeps each function's own number and the deviations live here alone. The last two
// entries depend on each other: with only {148, 149} present, both readers would record 149 and
// the distinctness check would fail.
inline constexpr RecordedNumber kRecordedElsewhere[] = {
    {206, 205},  // zaiVXAddBag records 205, which names no function
    {148, 149},  // the single-string and string-list readers record each other's numbers
    {149, 148},
};

// The lookup is a single step and its result is not looked up again, which is what makes a swap
// possible: 148 gives 149 and stops there. A number without an exception comes back unchanged, so
// 93 gives 93.
constexpr uint16_t recordedNumber(uint16_t own) {
  for (const RecordedNumber& r : kRecordedElsewhere) {
    if (r.own == own) return r.recorded;
  }
  return own;
}

namespace fn {
// For X(206, VXAddBag) this defines fn::kVXAddBag with component 25 and function 205, hence
// identifier 25805.
#define ZAI_FUNCTION_ID(number, name) inline constexpr FnId k##name = zaiFn(recordedNumber(number));
// The macro body ends each definition with its own semicolon, so none follows here.
ZAI_FUNCTION_TABLE(ZAI_FUNCTION_ID)
#undef ZAI_FUNCTION_ID

// The handle table.
inline constexpr FnId kHandleTableCreate = FnId{kComponentHandles, 86};
// Identifier 33 * 1024 + 87 = 33879. These two bypass recordedNumber, whose exceptions concern
// component 25 only.
inline constexpr FnId kHandleTableStore = FnId{kComponentHandles, 87};
}  // namespace fn

namespace function_ids_check {
// The comma after the last number is allowed in a braced list.
#define ZAI_FUNCTION_NUMBER(number, name) number,
// The numbers as the table has them, before any exception. The braces also reject a number too
// large for 16 bits, which a plain function argument would silently wrap.
inline constexpr uint16_t kOwnNumbers[] = {ZAI_FUNCTION_TABLE(ZAI_FUNCTION_NUMBER)};
#undef ZAI_FUNCTION_NUMBER
// Names the constants already built in fn, so the check sees exactly what will be recorded,
// exceptions included.
#define ZAI_FUNCTION_RECORDED(number, name) fn::k##name,
// The handle table's identifiers join the list after the last generated comma, so a clash across
// components would be caught too.
inline constexpr FnId kRecorded[] = {
    ZAI_FUNCTION_TABLE(ZAI_FUNCTION_RECORDED) fn::kHandleTableCreate, fn::kHandleTableStore};
#undef ZAI_FUNCTION_RECORDED

// Compares keys, not elements, so one template serves both plain numbers and FnId values, which
// have no equality operator. The key function must be usable in constant expressions, as the
// captureless lambdas below are.
template <typename T, size_t N, typename Key>
constexpr bool allDistinct(const T (&values)[N], Key key) {
  for (size_t i = 0; i < N; i++) {
    // Starting behind i visits each pair once and never compares an element with itself. The cost
    // is quadratic, but it falls on the build.
    for (size_t j = i + 1; j < N; j++) {
      if (key(values[i]) == key(values[j])) return false;
    }
  }
  return true;
}

// Searches the own numbers, so 206 is found and 205 is not.
constexpr bool listed(uint16_t number) {
  for (uint16_t n : kOwnNumbers) {
    if (n == number) return true;
  }
  return false;
}

// Only the own side is tested. A mistyped own number would match no function and leave its
// exception without effect, with no other sign of it.
constexpr bool exceptionsListed() {
  for (const RecordedNumber& r : kRecordedElsewhere) {
    if (!listed(r.own)) return false;
  }
  return true;
}

// Guards the key that recordedNumber searches by: if two functions shared an own number, one
// exception would redirect both.
static_assert(allDistinct(kOwnNumbers, [](uint16_t n) { return n; }),
              "two functions of the table share a number");
// Needed besides the check above, since distinct own numbers can still meet after an exception.
// Adding a function numbered 205 to the table would fail here, because zaiVXAddBag already records
// it.
static_assert(allDistinct(kRecorded, [](FnId f) { return f.id(); }),
              "two functions record the same trace identifier");
static_assert(exceptionsListed(), "a recorded-number exception names a function the table lacks");
}  // namespace function_ids_check

}  // namespace zai

#endif  // ZAI_FRAME_FUNCTION_IDS_H
