// Memory services: xcsGetMemFn, xcsReallocMemFn and xcsFreeMemFn, with the memory fault hook in
// front of each allocation. Blocks of up to kSmallBlockMax bytes come from the size classes
// (small_blocks.cpp), larger ones from the C heap; the chunk table tells which a block is. As every
// request of up to kSmallBlockMax bytes goes to a class, a block from the C heap always holds more.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/xcs/xcs_internal.h"

namespace {

void* allocate(size_t size) {
  if (xcs::kPooledBlocks && size <= xcs::kSmallBlockMax) {
    return xcs::getSmallBlock(xcs::sizeClassOf(size));
  }
  return std::malloc(size);
}

// -1 for a block from the C heap.
int sizeClassOfBlock(const void* block) {
  return xcs::kPooledBlocks ? xcs::chunkClassOf(reinterpret_cast<uintptr_t>(block)) : -1;
}

void release(void* block, int sizeClass) {
  if (sizeClass < 0) {
    std::free(block);
  } else {
    xcs::freeSmallBlock(block, sizeClass);
  }
}

// The block resized to size (at least 1), or null with the block left as it was.
void* resize(void* block, size_t size) {
  if (block == nullptr) return allocate(size);
  const int from = sizeClassOfBlock(block);
  const bool toSmall = xcs::kPooledBlocks && size <= xcs::kSmallBlockMax;
  if (from < 0 && !toSmall) return std::realloc(block, size);
  if (from >= 0 && toSmall && xcs::sizeClassOf(size) == from) return block;
  void* moved = allocate(size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, from < 0 ? size : std::min(size, xcs::sizeClassBytes(from)));
  release(block, from);
  return moved;
}

}  // namespace

int32_t xcsGetMemFn(int32_t, int32_t, int32_t, size_t size, int32_t, void** result) {
  if (result == nullptr) return kXcsNoMemory;
  *result = nullptr;
  int32_t rc = kXcsNoMemory;
  if (xcs::faultDue(XcsFault::kMemory, &rc)) return rc;
  void* block = allocate(std::max<size_t>(size, 1));
  if (block == nullptr) return kXcsNoMemory;
  *result = block;
  return 0;
}

int32_t xcsReallocMemFn(int32_t, int32_t, int32_t, size_t newSize, int32_t, void** block) {
  if (block == nullptr) return kXcsNoMemory;
  int32_t rc = kXcsNoMemory;
  if (xcs::faultDue(XcsFault::kMemory, &rc)) return rc;
  // Never size 0: realloc would free the block and hand back null.
  void* moved = resize(*block, std::max<size_t>(newSize, 1));
  if (moved == nullptr) return kXcsNoMemory;
  *block = moved;
  return 0;
}

int32_t xcsFreeMemFn(int32_t, int32_t, int32_t, void* block) {
  if (block != nullptr) release(block, sizeClassOfBlock(block));
  return 0;
}
