/* Built against the installed header and library. */
#include <stdio.h>

#include "zai.h"

int main(void) {
  int32_t bag = ZAI_NO_BAG, cc, rc;
  zaiVXCreateBag(ZAI_OPT_ADMIN_BAG, &bag, &cc, &rc);
  if (cc != ZAI_CC_OK) return 1;
  zaiVXDeleteBag(&bag, &cc, &rc);
  puts(cc == ZAI_CC_OK ? "consumer ok" : "consumer failed");
  return cc == ZAI_CC_OK ? 0 : 1;
}
