// The completion and reason code pair that ends every call, exported or internal.
#ifndef ZAI_FRAME_CODES_H
#define ZAI_FRAME_CODES_H

#include <cstdint>

#include "zai.h"

namespace zai {

struct Codes {
  int32_t cc = ZAI_CC_OK;
  int32_t rc = ZAI_RC_NONE;

  bool ok() const { return cc == ZAI_CC_OK; }
  void fail(int32_t reason) {
    cc = ZAI_CC_FAILED;
    rc = reason;
  }
  void warn(int32_t reason) {
    cc = ZAI_CC_WARNING;
    rc = reason;
  }
  void clear() { *this = Codes{}; }
};

}  // namespace zai

#endif  // ZAI_FRAME_CODES_H
