// The exported header compiles as C++ with every warning as an error and links from C++.
#include "zai.h"

int main() {
  int32_t cc = -1;
  int32_t rc = -1;
  char field[4];
  zaiVXPad("ab", 4, field, &cc, &rc);
  return cc == ZAI_CC_OK && field[2] == ' ' ? 0 : 1;
}
