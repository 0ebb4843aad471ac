// Failure records: the insert block and the calls of the common services that write a record.
#ifndef ZAI_FRAME_FAILURE_RECORD_H
#define ZAI_FRAME_FAILURE_RECORD_H

#include <cstdint>

#include "platform/xcs/xcs.h"

namespace zai {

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

}  // namespace zai

#endif  // ZAI_FRAME_FAILURE_RECORD_H
