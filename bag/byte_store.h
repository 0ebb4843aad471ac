// A bag's store for the bytes of the items a read adds: blocks from the C heap handed out in
// turn, so that a read of many strings makes no allocation per string. The bytes of a stored item
// are given back with the whole store only: when the bag is emptied (the blocks are kept for the
// next read) and when it is deleted. Items that leave the bag otherwise leave their bytes unused
// until then.
#ifndef ZAI_BAG_BYTE_STORE_H
#define ZAI_BAG_BYTE_STORE_H

#include <cstddef>

#include "frame/byte_view.h"

namespace zai {

struct zaiBAG;

// A copy of the bytes in the bag's store, or null when memory is lacking. Not for an empty
// view. The same fault point as a copy from the C heap (copyBytes).
unsigned char* storeBytes(zaiBAG* bag, ByteView bytes);
// The bag holds no item any more: every block is free for the next read, and only the newest,
// largest one is kept.
void emptyByteStore(zaiBAG* bag);
// The bag is being deleted: the store goes.
void releaseByteStore(zaiBAG* bag);

}  // namespace zai

#endif  // ZAI_BAG_BYTE_STORE_H
