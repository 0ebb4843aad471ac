/* The installed headers compile as C99 with every warning as an error, and a C program links
 * against libzai.so and runs a round of calls, nesting included, then walks a message that the
 * library wrote with the layout of zai_pcf.h. */
#include "zai.h"
#include "zai_pcf.h"

/* Each failed check returns its own exit code, so the status alone tells which step went wrong.
   The codes do not follow the order of the steps: 3 comes after 4 to 6. */
int main(void) {
  int32_t bag = ZAI_NO_BAG, count = -1, cc = -1, rc = -1;
  zaiVXCreateBag(ZAI_OPT_NONE, &bag, &cc, &rc);
  if (cc != ZAI_CC_OK) return 1;
  zaiVXCountItems(bag, ZAI_SEL_ALL, &count, &cc, &rc);
  /* A new bag is not empty: ZAI_SEL_ALL counts nine items before the program has added one. */
  if (cc != ZAI_CC_OK || count != 9) return 2;
  {
    /* The leading zero byte shows that the length given counts, not a terminator: out[1] must
       still come back as 1. */
    static const unsigned char bytes[2] = {0, 1};
    unsigned char out[2];
    int32_t group = ZAI_NO_BAG, length = -1, op = -1, nested = -1;
    zaiVXAddByteString(bag, 6001, 2, bytes, &cc, &rc);
    if (cc != ZAI_CC_OK) return 4;
    zaiVXAddByteStringFilter(bag, 6002, 2, bytes, ZAI_FILTER_LIKE, &cc, &rc);
    zaiVXInquireByteStringFilter(bag, 6002, 0, 2, out, &length, &op, &cc, &rc);
    if (cc != ZAI_CC_OK || length != 2 || op != ZAI_FILTER_LIKE || out[1] != 1) return 5;
    zaiVXCreateBag(ZAI_OPT_GROUP_BAG, &group, &cc, &rc);
    /* Nesting keeps the handle, so the inquiry must return group itself. The group bag gets no
       delete of its own; it goes with the outer bag. */
    zaiVXAddBag(bag, 8001, group, &cc, &rc);
    zaiVXInquireBag(bag, 8001, 0, &nested, &cc, &rc);
    if (cc != ZAI_CC_OK || nested != group) return 6;
  }
  zaiVXDeleteBag(&bag, &cc, &rc);
  if (cc != ZAI_CC_OK || bag != ZAI_DELETED_BAG) return 3;
  {
    unsigned char m[128];
    const unsigned char* p = m + ZAI_PCF_HEADER_SIZE;
    int32_t length = 0;
    zaiVXCreateBag(ZAI_OPT_NONE, &bag, &cc, &rc);
    zaiVXAddInteger(bag, 20, -7, &cc, &rc);
    zaiVXAddString(bag, 2016, 5, "APPIN", &cc, &rc);
    zaiVXBagToBuffer(ZAI_NO_BAG, bag, (int32_t)sizeof m, m, &length, &cc, &rc);
    zaiVXDeleteBag(&bag, &cc, &rc);
    if (cc != ZAI_CC_OK) return 7;
    /* The parameter count is 2, for the two items added here; the nine that a new bag already
       holds are not written. */
    if (zaiPcfLoad32(m + ZAI_PCF_HEADER_LENGTH) != ZAI_PCF_HEADER_SIZE ||
        zaiPcfLoad32(m + ZAI_PCF_HEADER_TYPE) != PCF_USER ||
        zaiPcfLoad32(m + ZAI_PCF_HEADER_VERSION) != ZAI_PCF_VERSION_1 ||
        zaiPcfLoad32(m + ZAI_PCF_HEADER_PARAMETER_COUNT) != 2) {
      return 8;
    }
    if (zaiPcfLoad32(p + ZAI_PCF_TYPE) != PCF_INTEGER ||
        zaiPcfLoad32(p + ZAI_PCF_LENGTH) != ZAI_PCF_INTEGER_FIXED ||
        zaiPcfLoad32(p + ZAI_PCF_SELECTOR) != 20 || zaiPcfLoad32(p + ZAI_PCF_INTEGER_VALUE) != -7) {
      return 9;
    }
    p += ZAI_PCF_INTEGER_FIXED;
    /* Index 4 is the last character of "APPIN". The string is the last parameter, so its end must
       meet the end of the message exactly. */
    if (zaiPcfLoad32(p + ZAI_PCF_TYPE) != PCF_STRING ||
        zaiPcfLoad32(p + ZAI_PCF_LENGTH) != zaiPcfStringLength(5) ||
        zaiPcfLoad32(p + ZAI_PCF_STRING_LENGTH) != 5 || p[ZAI_PCF_STRING_DATA + 4] != 'N' ||
        p + zaiPcfStringLength(5) != m + length) {
      return 10;
    }
    /* This overwrites the message header, so it has to follow the checks above. */
    zaiPcfStore64(m, INT64_MIN);
    if (zaiPcfLoad64(m) != INT64_MIN || ZAI_PCF_UP4(5) != 8 || ZAI_PCF_UP4(8) != 8) return 11;
  }
  return 0;
}
