/* The exported header compiles as C99 with every warning as an error, and a C program links
 * against libzai.so and runs a round of calls, nesting included. */
#include "zai.h"

int main(void) {
  int32_t bag = ZAI_NO_BAG, count = -1, cc = -1, rc = -1;
  zaiVXCreateBag(ZAI_OPT_NONE, &bag, &cc, &rc);
  if (cc != ZAI_CC_OK) return 1;
  zaiVXCountItems(bag, ZAI_SEL_ALL, &count, &cc, &rc);
  if (cc != ZAI_CC_OK || count != 9) return 2;
  {
    static const unsigned char bytes[2] = {0, 1};
    unsigned char out[2];
    int32_t group = ZAI_NO_BAG, length = -1, op = -1, nested = -1;
    zaiVXAddByteString(bag, 6001, 2, bytes, &cc, &rc);
    if (cc != ZAI_CC_OK) return 4;
    zaiVXAddByteStringFilter(bag, 6002, 2, bytes, ZAI_FILTER_LIKE, &cc, &rc);
    zaiVXInquireByteStringFilter(bag, 6002, 0, 2, out, &length, &op, &cc, &rc);
    if (cc != ZAI_CC_OK || length != 2 || op != ZAI_FILTER_LIKE || out[1] != 1) return 5;
    zaiVXCreateBag(ZAI_OPT_GROUP_BAG, &group, &cc, &rc);
    zaiVXAddBag(bag, 8001, group, &cc, &rc);
    zaiVXInquireBag(bag, 8001, 0, &nested, &cc, &rc);
    if (cc != ZAI_CC_OK || nested != group) return 6;
  }
  zaiVXDeleteBag(&bag, &cc, &rc);
  if (cc != ZAI_CC_OK || bag != ZAI_DELETED_BAG) return 3;
  return 0;
}
