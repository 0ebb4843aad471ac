/* Re-protects pages from a library of its own, linked against the C library only: its call of
 * mprotect is a reference to the C library's versioned symbol, as in most libraries a program
 * loads. */
#include <stddef.h>
#include <sys/mman.h>

__attribute__((visibility("default"))) int linkModeProtect(void* page, size_t length) {
  return mprotect(page, length, PROT_READ);
}
