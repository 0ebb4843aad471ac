// Memory services: the C heap behind xcsGetMemFn, xcsReallocMemFn and xcsFreeMemFn, with the
// memory fault hook in front of each allocation.
#include <algorithm>
#include <cstdlib>

#include "platform/xcs/xcs_internal.h"

int32_t xcsGetMemFn(int32_t, int32_t, int32_t, size_t size, int32_t, void** result) {
  if (result == nullptr) return kXcsNoMemory;
  *result = nullptr;
  int32_t rc = kXcsNoMemory;
  if (xcs::faultDue(XcsFault::kMemory, &rc)) return rc;
  void* block = std::malloc(std::max<size_t>(size, 1));
  if (block == nullptr) return kXcsNoMemory;
  *result = block;
  return 0;
}

int32_t xcsReallocMemFn(int32_t, int32_t, int32_t, size_t newSize, int32_t, void** block) {
  if (block == nullptr) return kXcsNoMemory;
  int32_t rc = kXcsNoMemory;
  if (xcs::faultDue(XcsFault::kMemory, &rc)) return rc;
  // Never size 0: realloc would free the block and hand back null.
  void* moved = std::realloc(*block, std::max<size_t>(newSize, 1));
  if (moved == nullptr) return kXcsNoMemory;
  *block = moved;
  return 0;
}

int32_t xcsFreeMemFn(int32_t, int32_t, int32_t, void* block) {
  std::free(block);
  return 0;
}
