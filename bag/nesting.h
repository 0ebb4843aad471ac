// Nested bags (type 3): an item that holds the handle of another bag, which the parent then
// owns. The item keeps the nested bag's serial beside the handle, so that a handle later given
// to another bag never resolves through the old item (bag/bag_read.h, nestedBag).
#ifndef ZAI_BAG_NESTING_H
#define ZAI_BAG_NESTING_H

#include <cstdint>

#include "bag/bag.h"
#include "frame/codes.h"

namespace zai {

// Appends a type 3 item holding handle (2313 when the selector holds another type, 2071 with
// the bag unchanged when memory is lacking). No rule about the nested bag is tested here; a
// handle that names no bag is stored and resolves to no bag.
void zaiAddBag(zaiBAG* bag, int32_t selector, int32_t handle, Codes& codes);
// The handle held by the type 3 item found (2312 for another type).
void zaiInquireBag(const zaiBAG* bag, int32_t selector, int32_t itemIndex, int32_t* handle,
                   Codes& codes);

// Whether nested contains bag at any depth (or is bag): nesting nested into bag would make a
// cycle. Free when bag has never been nested; otherwise walks nested's bags without recursion,
// each once.
bool bagContains(const zaiBAG* nested, const zaiBAG* bag);

}  // namespace zai

#endif  // ZAI_BAG_NESTING_H
