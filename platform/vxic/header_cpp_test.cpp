// vxic.h compiles as C++ with -pedantic and every warning as an error, its initialisers included.
#include "vxic.h"

int main() {
  VXOD od = VXOD_DEFAULT;
  VXMD md = VXMD_DEFAULT;
  VXPMO pmo = VXPMO_DEFAULT;
  VXGMO gmo = VXGMO_DEFAULT;
  VXQA qa = VXQA_DEFAULT;
  VXQMA qma = VXQMA_DEFAULT;
  int32_t hconn = VX_HCONN_UNUSABLE, cc = -1, rc = -1;
  VXCONN(nullptr, &hconn, &cc, &rc);
  if (cc != VX_CC_OK) return 1;
  vxicInquireQMgr(hconn, &qma, &cc, &rc);
  if (cc != VX_CC_OK || od.DynamicQName[3] != '.' || md.Priority != VX_PRIORITY_AS_QUEUE ||
      pmo.Options != VX_PMO_NO_SYNCPOINT || gmo.Options != VX_GMO_NO_SYNCPOINT ||
      qa.QueueType != VX_QT_LOCAL)
    return 2;
  VXDISC(&hconn, &cc, &rc);
  return cc == VX_CC_OK ? 0 : 3;
}
