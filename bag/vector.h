// zaiVECTOR: a growable array of fixed-size elements held by value, contiguous in slot order.
//
// The slot table is one block of common-services memory: `capacity` element addresses followed
// by `capacity` element areas of one stride each. Not locked: a vector belongs to one bag.
#ifndef ZAI_BAG_VECTOR_H
#define ZAI_BAG_VECTOR_H

#include <cstdint>

#include "frame/failure_record.h"

namespace zai {

inline constexpr int32_t kVectorOk = 0;
// The results other than kVectorOk are also the message numbers of the vector's failure records.
inline constexpr int32_t kVectorNoMemory = static_cast<int32_t>(msg::kVectorNoMemory);
inline constexpr int32_t kVectorDamaged = static_cast<int32_t>(msg::kVectorDamaged);
inline constexpr int32_t kVectorBadIndex = static_cast<int32_t>(msg::kVectorBadIndex);
// A vector refuses to grow past this many elements rather than let a size wrap.
inline constexpr int32_t kVectorMaxElements = 16777216;

struct zaiVECTOR {
  char eyeCatcher[4];  // "ZVEC"
  int32_t length;      // of this record: 32
  int32_t capacity;
  int32_t count;
  int32_t elementSize;
  int32_t stride;      // element size rounded up to a multiple of 4
  void** slots;
};
static_assert(sizeof(zaiVECTOR) == 32);

// Each returns kVectorOk or one of the results above.
int32_t zaiVectorCreate(int32_t initialSpace, int32_t elementSize, zaiVECTOR** vector);
int32_t zaiVectorDestroy(zaiVECTOR* vector);
// Copies elementSize bytes of element into a new last slot.
int32_t zaiVectorAdd(zaiVECTOR* vector, const void* element);
// Removes slot index; later elements move one slot toward the front.
int32_t zaiVectorRemoveAt(zaiVECTOR* vector, int32_t index);

inline void* vectorAt(const zaiVECTOR* vector, int32_t index) { return vector->slots[index]; }

}  // namespace zai

#endif  // ZAI_BAG_VECTOR_H
