/* The exported header compiles as C99 with every warning as an error, and a C program links
 * against libzai.so and runs a round of calls. */
#include "zai.h"

int main(void) {
  int32_t bag = ZAI_NO_BAG, count = -1, cc = -1, rc = -1;
  zaiVXCreateBag(ZAI_OPT_NONE, &bag, &cc, &rc);
  if (cc != ZAI_CC_OK) return 1;
  zaiVXCountItems(bag, ZAI_SEL_ALL, &count, &cc, &rc);
  if (cc != ZAI_CC_OK || count != 9) return 2;
  zaiVXDeleteBag(&bag, &cc, &rc);
  if (cc != ZAI_CC_OK || bag != ZAI_DELETED_BAG) return 3;
  return 0;
}
