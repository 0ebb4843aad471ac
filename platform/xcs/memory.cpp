// Memory services: xcsGetMemFn, xcsReallocMemFn and xcsFreeMemFn, with the memory fault hook in
// front of each allocation. Blocks of up to kSmallBlockMax bytes come from the size classes
// (small_blocks.cpp), larger ones from the C heap, and those of kMappedMin bytes or more are mapped
// on their own: freeing one gives its pages back at once, where the C heap would keep a freed
// block amid its others (a bag that grows frees each of its smaller tables on the way). The chunk
// table tells a small block from a large one. As every request of up to kSmallBlockMax bytes goes
// to a class, a large block always holds more; a header in front of it tells how it was made.
// Every large block is recorded while it lives (large_blocks.cpp), so that the pointer check knows
// it wherever the C heap put it. Under the sanitizers every block is the C heap's, without a header
// or a record.
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/xcs/xcs_internal.h"

namespace {

struct LargeHeader {
  size_t size;    // bytes asked for
  size_t mapped;  // bytes of the mapping; 0 for a block from the C heap
};
static_assert(sizeof(LargeHeader) % alignof(std::max_align_t) == 0);
constexpr size_t kMappedMin = 256 * 1024;
constexpr size_t kPage = 4096;

LargeHeader* headerOf(void* block) { return static_cast<LargeHeader*>(block) - 1; }

// The services' own mappings bypass the interposed calls. A fresh one is read-write whatever was
// recorded of its addresses before.
void* mapLarge(size_t size) {
  size_t length = (size + sizeof(LargeHeader) + kPage - 1) & ~(kPage - 1);
  long p = syscall(SYS_mmap, nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
  if (p == -1) return nullptr;
  auto at = static_cast<uintptr_t>(p);
  xcs::forgetChanges(at, at + length);
  auto* header = reinterpret_cast<LargeHeader*>(p);
  *header = {size, length};
  return header + 1;
}

void* recorded(LargeHeader* header) {
  xcs::recordLargeBlock(reinterpret_cast<uintptr_t>(header + 1), header->size);
  return header + 1;
}

void* allocateLarge(size_t size) {
  if (size > SIZE_MAX - sizeof(LargeHeader) - kPage) return nullptr;
  if (size >= kMappedMin) {
    void* block = mapLarge(size);
    return block == nullptr ? nullptr : recorded(headerOf(block));
  }
  auto* header = static_cast<LargeHeader*>(std::malloc(sizeof(LargeHeader) + size));
  if (header == nullptr) return nullptr;
  *header = {size, 0};
  return recorded(header);
}

void releaseLarge(void* block) {
  xcs::forgetLargeBlock(reinterpret_cast<uintptr_t>(block));
  LargeHeader* header = headerOf(block);
  if (header->mapped != 0) {
    syscall(SYS_munmap, header, header->mapped);
  } else {
    std::free(header);
  }
}

void* allocate(size_t size) {
  if (!xcs::kPooledBlocks) return std::malloc(size);
  if (size <= xcs::kSmallBlockMax) return xcs::getSmallBlock(xcs::sizeClassOf(size));
  return allocateLarge(size);
}

// -1 for a block from the C heap.
int sizeClassOfBlock(const void* block) {
  return xcs::kPooledBlocks ? xcs::chunkClassOf(reinterpret_cast<uintptr_t>(block)) : -1;
}

void release(void* block, int sizeClass) {
  if (!xcs::kPooledBlocks) {
    std::free(block);
  } else if (sizeClass < 0) {
    releaseLarge(block);
  } else {
    xcs::freeSmallBlock(block, sizeClass);
  }
}

// Bytes a block holds that a move must keep.
size_t heldBytes(void* block, int sizeClass) {
  return sizeClass < 0 ? headerOf(block)->size : xcs::sizeClassBytes(sizeClass);
}

// The block resized to size (at least 1), or null with the block left as it was.
void* resize(void* block, size_t size) {
  if (block == nullptr) return allocate(size);
  if (!xcs::kPooledBlocks) return std::realloc(block, size);
  const int from = sizeClassOfBlock(block);
  const bool toSmall = size <= xcs::kSmallBlockMax;
  if (from >= 0 && toSmall && xcs::sizeClassOf(size) == from) return block;
  if (from < 0 && !toSmall && headerOf(block)->mapped == 0 && size < kMappedMin) {
    // Forgotten first: the C library may shrink or move it.
    xcs::forgetLargeBlock(reinterpret_cast<uintptr_t>(block));
    void* grown = std::realloc(headerOf(block), sizeof(LargeHeader) + size);
    auto* header = static_cast<LargeHeader*>(grown);
    if (header == nullptr) {
      recorded(headerOf(block));  // left as it was
      return nullptr;
    }
    header->size = size;
    return recorded(header);
  }
  void* moved = allocate(size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, std::min(size, heldBytes(block, from)));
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
