/*
 * A page of this program's data is made read-only, by another library, after a bag is filled; an
 * inquire that would write into it must be refused. Linked against libzai alone, or built with LOAD_WITH_DLOPEN to
 * load the libzai.so its argument names. Exit status 0 when refused as it should be.
 */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stddef.h>
#include <unistd.h>

#include "zai.h"

typedef void (*CreateBagFn)(int32_t, int32_t*, int32_t*, int32_t*);
typedef void (*AddIntegerFn)(int32_t, int32_t, int32_t, int32_t*, int32_t*);
typedef void (*InquireIntegerFn)(int32_t, int32_t, int32_t, int32_t*, int32_t*, int32_t*);

int linkModeProtect(void* page, size_t length);

static _Alignas(65536) char programData[3 * 65536];

int main(int argc, char** argv) {
#ifndef LOAD_WITH_DLOPEN
  CreateBagFn createBag = zaiVXCreateBag;
  AddIntegerFn addInteger = zaiVXAddInteger;
  InquireIntegerFn inquireInteger = zaiVXInquireInteger;
  (void)argc;
  (void)argv;
#else
  CreateBagFn createBag;
  AddIntegerFn addInteger;
  InquireIntegerFn inquireInteger;
  {
    void* library = argc > 1 ? dlopen(argv[1], RTLD_NOW | RTLD_LOCAL) : NULL;
    if (library == NULL) {
      printf("dlopen: %s\n", argc > 1 ? dlerror() : "no library named");
      return 10;
    }
    createBag = (CreateBagFn)dlsym(library, "zaiVXCreateBag");
    addInteger = (AddIntegerFn)dlsym(library, "zaiVXAddInteger");
    inquireInteger = (InquireIntegerFn)dlsym(library, "zaiVXInquireInteger");
    if (createBag == NULL || addInteger == NULL || inquireInteger == NULL) return 10;
  }
#endif
  int32_t bag = ZAI_NO_BAG, cc = -1, rc = -1;
  createBag(ZAI_OPT_NONE, &bag, &cc, &rc);
  addInteger(bag, 1, 5, &cc, &rc);
  if (cc != ZAI_CC_OK) return 10;
  long page = sysconf(_SC_PAGESIZE);
  char* middle = (char*)(((uintptr_t)programData + sizeof programData / 2) & ~(uintptr_t)(page - 1));
  /* Seen as a writable area of the program before the change. */
  inquireInteger(bag, 1, 0, (int32_t*)(middle + 64), &cc, &rc);
  if (cc != ZAI_CC_OK) return 11;
  if (linkModeProtect(middle, (size_t)page) != 0) return 10;
  inquireInteger(bag, 1, 0, (int32_t*)(middle + 64), &cc, &rc);
  printf("inquire into a read-only page: completion code %d, reason %d\n", cc, rc);
  return cc == ZAI_CC_FAILED && rc == ZAI_RC_ITEM_VALUE ? 0 : 12;
}
