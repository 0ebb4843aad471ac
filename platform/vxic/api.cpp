// Interim: every call fails with VX_RC_UNEXPECTED until the queue manager lands.
#include "vxic.h"
#include "vxic_test.h"

namespace {
void fail(int32_t* cc, int32_t* rc) {
  if (cc != nullptr) *cc = VX_CC_FAILED;
  if (rc != nullptr) *rc = VX_RC_UNEXPECTED;
}
}  // namespace

extern "C" {
void VXCONN(const char*, int32_t*, int32_t* cc, int32_t* rc) { fail(cc, rc); }
void VXDISC(int32_t*, int32_t* cc, int32_t* rc) { fail(cc, rc); }
void VXOPEN(int32_t, VXOD*, int32_t, int32_t*, int32_t* cc, int32_t* rc) { fail(cc, rc); }
void VXCLOSE(int32_t, int32_t*, int32_t, int32_t* cc, int32_t* rc) { fail(cc, rc); }
void VXPUT(int32_t, int32_t, VXMD*, VXPMO*, int32_t, void*, int32_t* cc, int32_t* rc) {
  fail(cc, rc);
}
void VXGET(int32_t, int32_t, VXMD*, VXGMO*, int32_t, void*, int32_t*, int32_t* cc, int32_t* rc) {
  fail(cc, rc);
}
void VXINQ(int32_t, int32_t, int32_t, int32_t*, int32_t, int32_t*, int32_t, char*, int32_t* cc,
           int32_t* rc) {
  fail(cc, rc);
}
void vxicDefineQueue(int32_t, const VXQA*, int32_t, int32_t* cc, int32_t* rc) { fail(cc, rc); }
void vxicAlterQueue(int32_t, const VXQA*, int32_t, int32_t* cc, int32_t* rc) { fail(cc, rc); }
void vxicDeleteQueue(int32_t, const char*, int32_t, int32_t* cc, int32_t* rc) { fail(cc, rc); }
void vxicClearQueue(int32_t, const char*, int32_t*, int32_t* cc, int32_t* rc) { fail(cc, rc); }
void vxicInquireQueue(int32_t, const char*, VXQA*, int32_t* cc, int32_t* rc) { fail(cc, rc); }
void vxicListQueues(int32_t, const char*, int32_t, char*, int32_t*, int32_t* cc, int32_t* rc) {
  fail(cc, rc);
}
void vxicInquireQMgr(int32_t, VXQMA*, int32_t* cc, int32_t* rc) { fail(cc, rc); }
void vxicTestScript(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void vxicTestClearScripts(void) {}
}
