// The installed headers compile as C++ with every warning as an error and link from C++.
#include "zai.h"
#include "zai_pcf.h"

int main() {
  int32_t cc = -1;
  int32_t rc = -1;
  char field[4];
  zaiVXPad("ab", 4, field, &cc, &rc);
  unsigned char length[4];
  zaiPcfStore32(length, ZAI_PCF_STRING_FIXED);
  return cc == ZAI_CC_OK && field[2] == ' ' && zaiPcfLoad32(length) == 20 ? 0 : 1;
}
