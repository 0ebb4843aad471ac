// The blocks of a bag's byte store.
#include "bag/byte_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "bag/bag.h"
#include "platform/xcs/xcs.h"

namespace zai {

// A block: its header, then size bytes, of which used are handed out. The newest block heads
// the chain; older ones are full.
struct ByteBlock {
  ByteBlock* older;
  size_t size;
  size_t used;
  unsigned char* data() { return reinterpret_cast<unsigned char*>(this + 1); }
};

namespace {

// A store's first block holds the strings of a small reply; each later one doubles the last.
constexpr size_t kFirstBlock = 1024;

void freeOlder(ByteBlock* block) {
  for (ByteBlock* b = block->older; b != nullptr;) {
    ByteBlock* next = b->older;
    std::free(b);
    b = next;
  }
  block->older = nullptr;
}

}  // namespace

unsigned char* storeBytes(zaiBAG* bag, ByteView bytes) {
  if (xcsHeapFaultDue()) return nullptr;
  const auto length = static_cast<size_t>(bytes.size());
  ByteBlock* block = bag->byteStore;
  if (block == nullptr || block->size - block->used < length) {
    const size_t size = std::max({kFirstBlock, length, block != nullptr ? block->size * 2 : 0});
    auto* grown = static_cast<ByteBlock*>(std::malloc(sizeof(ByteBlock) + size));
    if (grown == nullptr) return nullptr;
    *grown = ByteBlock{block, size, 0};
    bag->byteStore = block = grown;
  }
  unsigned char* copy = block->data() + block->used;
  block->used += length;
  std::memcpy(copy, bytes.data(), length);
  return copy;
}

void emptyByteStore(zaiBAG* bag) {
  ByteBlock* block = bag->byteStore;
  if (block == nullptr) return;
  freeOlder(block);
  block->used = 0;
}

void releaseByteStore(zaiBAG* bag) {
  ByteBlock* block = bag->byteStore;
  if (block == nullptr) return;
  freeOlder(block);
  std::free(block);
  bag->byteStore = nullptr;
}

}  // namespace zai
