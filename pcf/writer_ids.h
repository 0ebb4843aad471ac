// Trace identifiers of the message writer and the command rules.
#ifndef ZAI_PCF_WRITER_IDS_H
#define ZAI_PCF_WRITER_IDS_H

#include "frame/function_ids.h"

namespace zai::fn {
// FunctionScope takes one of these at the start of each entry point, and the storage calls pass on
// its component and function numbers. The numbers are visible outside the code: the fault tests
// expect 137 and 241 in the failure records for an item of the wrong type, so renumbering an entry
// changes what those records report.
inline constexpr FnId kBagToPCFMsg = zaiFn(129);
inline constexpr FnId kBagToPCFInVXAIBuffer = zaiFn(130);
inline constexpr FnId kFreeVXAIBuffer = zaiFn(131);
inline constexpr FnId kWritePCFHeader = zaiFn(133);
inline constexpr FnId kWriteSinglePCFParm = zaiFn(134);
inline constexpr FnId kWriteSingleOrListPCFParm = zaiFn(135);
inline constexpr FnId kMapInquiryFromCommand = zaiFn(136);
inline constexpr FnId kWritePCFListHeader = zaiFn(137);
inline constexpr FnId kWritePCFListValue = zaiFn(138);
inline constexpr FnId kWriteRequiredParmsForCmd = zaiFn(139);
inline constexpr FnId kWriteMandatoryParm = zaiFn(140);
inline constexpr FnId kWriteOptionalParm = zaiFn(141);
inline constexpr FnId kFindLargestString = zaiFn(142);
// Failure records for an impossible item type carry this number, with a probe that tells the place
// within the function.
inline constexpr FnId kGetParameterSize = zaiFn(241);
inline constexpr FnId kGetGroupSize = zaiFn(242);
inline constexpr FnId kNestedBagToPCFParms = zaiFn(243);
inline constexpr FnId kWriteMandatoryListParm = zaiFn(244);
inline constexpr FnId kCheckRequiredVersion = zaiFn(245);
}  // namespace zai::fn

#endif  // ZAI_PCF_WRITER_IDS_H
