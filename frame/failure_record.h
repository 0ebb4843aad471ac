// Failure records: the one writer of the library's failure records, and their message numbers.
// A unit that finds an internal inconsistency (a damaged record, an impossible index, a failing
// lock) writes one record through writeFailureRecord, then ends the operation with a reason.
#ifndef ZAI_FRAME_FAILURE_RECORD_H
#define ZAI_FRAME_FAILURE_RECORD_H

#include <cstddef>
#include <cstdint>

#include "frame/function_ids.h"
#include "platform/xcs/xcs.h"

namespace zai {

// Message numbers.
namespace msg {
inline constexpr uint32_t kVectorNoMemory = 0x20805451;
inline constexpr uint32_t kVectorDamaged = 0x20805452;
inline constexpr uint32_t kVectorBadIndex = 0x20805453;
}  // namespace msg

inline xcsINSERTS makeInserts(uint64_t first, uint64_t second = 0) {
  xcsINSERTS in{};
  in.eyeCatcher[0] = 'X';
  in.eyeCatcher[1] = 'M';
  in.eyeCatcher[2] = 'S';
  in.eyeCatcher[3] = 'A';
  in.numeric1 = first;
  in.numeric2 = second;
  return in;
}

// Where a failure was found: the unit's identity string and the source line.
struct FailureSite {
  const char* unitId;  // "@(#) lib/zu/avxzaiv0"
  int line;
};

// An area dumped with the record (none when size is 0).
struct FailureDump {
  const char* label = nullptr;
  const void* addr = nullptr;
  size_t size = 0;
};

// Writes one failure record under fn's component and function: the message number, one numeric
// insert, and the dump.
void writeFailureRecord(FnId fn, FailureSite site, uint32_t message, uint64_t insert = 0,
                        FailureDump dump = {});

}  // namespace zai

#endif  // ZAI_FRAME_FAILURE_RECORD_H
