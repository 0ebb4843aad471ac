// vxic.h compiles as C++ with -pedantic and every warning as an error: the C program of
// header_c_test.c, compiled as C++.
#include "header_c_test.c"
