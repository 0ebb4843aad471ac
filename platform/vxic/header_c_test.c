/* vxic.h compiles as C99 (and, through header_cpp_test.cpp, as C++) with every warning as an
 * error, its initialisers included, and a program links against libvxic.so and connects. */
#include "vxic.h"

int main(void) {
  VXOD od = VXOD_DEFAULT;
  VXMD md = VXMD_DEFAULT;
  VXPMO pmo = VXPMO_DEFAULT;
  VXGMO gmo = VXGMO_DEFAULT;
  VXQA qa = VXQA_DEFAULT;
  VXQMA qma = VXQMA_DEFAULT;
  int32_t hconn = VX_HCONN_UNUSABLE, cc = -1, rc = -1;
  if (od.Version != 1 || md.MsgType != VX_MT_DATAGRAM || pmo.Timeout != -1 ||
      gmo.WaitInterval != VX_WAIT_UNLIMITED || qa.MaxDepth != VX_DEFAULT_MAX_DEPTH ||
      qma.Version != 1)
    return 1;
  VXCONN("", &hconn, &cc, &rc);
  if (cc != VX_CC_OK) return 2;
  VXDISC(&hconn, &cc, &rc);
  if (cc != VX_CC_OK || hconn != VX_HCONN_UNUSABLE) return 3;
  return 0;
}
