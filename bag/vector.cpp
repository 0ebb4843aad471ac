// The bag's item vector. Sizes are computed in 64 bits; growth doubles the capacity.
#include "bag/vector.h"

#include <cstring>

#include "frame/failure_record.h"
#include "frame/function_ids.h"
#include "frame/records.h"
#include "platform/xcs/xcs.h"

namespace zai {
namespace {

// Keeps fixed-size elements by value in one block: a table of slot addresses, then the element
// areas. Create obtains that block and the record that points to it; add copies an element in
// behind the last one, first moving to a block twice as large if the table is full; remove closes
// the gap by moving bytes. Calls on an existing vector check its eye-catcher before using any
// other field and report a mismatch with a failure record. An element address obtained earlier
// goes stale when an add grows the vector or a removal shifts the elements.
constexpr char kEye[4] = {'Z', 'V', 'E', 'C'};

bool intact(const zaiVECTOR* v) { return v != nullptr && std::memcmp(v->eyeCatcher, kEye, 4) == 0; }

constexpr const char* kUnitId = "@(#) lib/zu/avxzaiv0";

// Hands result back so that a caller can report and return in one statement. A null vector is
// recorded with a dump length of 0.
int32_t vectorFailure(FnId fn, int line, int32_t result, const char* label, const zaiVECTOR* v,
                      uint64_t insert = 0) {
  writeFailureRecord(fn, {kUnitId, line}, static_cast<uint32_t>(result), insert,
                     {label, v, v != nullptr ? sizeof(zaiVECTOR) : 0});
  return result;
}

// Both factors are widened before multiplying. Five elements of stride 8 take 5 * (8 + 8) = 80
// bytes.
size_t blockSize(int32_t capacity, int32_t stride) {
  return static_cast<size_t>(capacity) * (static_cast<size_t>(stride) + sizeof(void*));
}

// The areas begin right behind the table, so their position depends on the capacity. With capacity
// 4 and stride 8 they start at byte 32, and slot 2 points to byte 48.
void pointSlots(void** slots, int32_t capacity, int32_t stride) {
  auto* areas = reinterpret_cast<unsigned char*>(slots + capacity);
  for (int32_t i = 0; i < capacity; i++) slots[i] = areas + static_cast<size_t>(i) * stride;
}

}  // namespace

int32_t zaiVectorCreate(int32_t initialSpace, int32_t elementSize, zaiVECTOR** vector) {
  int32_t result = kVectorOk;
  FunctionScope scope(fn::kVectorCreate, &result);
  traceParms(fn::kVectorCreate, kParmKindEntry, "InitialSpace:%d, ElementSize:%d", initialSpace,
             elementSize);
  if (initialSpace < 1 || initialSpace > kVectorMaxElements || elementSize < 1) {
    return result = kVectorNoMemory;
  }
  int32_t stride = (elementSize + 3) & ~3;
  void* block = nullptr;
  if (xcsGetMemFn(0, fn::kVectorCreate.component, fn::kVectorCreate.function,
                  blockSize(initialSpace, stride), 0, &block) != 0) {
    return result = kVectorNoMemory;
  }
  void* mem = nullptr;
  if (xcsGetMemFn(0, fn::kVectorCreate.component, fn::kVectorCreate.function, sizeof(zaiVECTOR), 0,
                  &mem) != 0) {
    // No record refers to the block yet, so it must be released here or it would leak.
    xcsFreeMemFn(0, fn::kVectorCreate.component, 0, block);
    return result = kVectorNoMemory;
  }
  auto* v = static_cast<zaiVECTOR*>(mem);
  std::memcpy(v->eyeCatcher, kEye, 4);
  v->length = sizeof(zaiVECTOR);
  v->capacity = initialSpace;
  v->count = 0;
  v->elementSize = elementSize;
  v->stride = stride;
  v->slots = static_cast<void**>(block);
  pointSlots(v->slots, initialSpace, stride);
  *vector = v;
  return result;
}

int32_t zaiVectorDestroy(zaiVECTOR* vector) {
  int32_t result = kVectorOk;
  FunctionScope scope(fn::kVectorDestroy, &result);
  traceParms(fn::kVectorDestroy, kParmKindEntry, "pVector:%.8lX",
             reinterpret_cast<unsigned long>(vector));
  if (!intact(vector)) {
    return result = vectorFailure(fn::kVectorDestroy, __LINE__, kVectorDamaged, "Invalid zaiVECTOR",
                                  vector);
  }
  // The slot block goes first, because its address is read from the record.
  xcsFreeMemFn(0, fn::kVectorDestroy.component, 0, vector->slots);
  xcsFreeMemFn(0, fn::kVectorDestroy.component, 0, vector);
  return result;
}

int32_t zaiVectorAdd(zaiVECTOR* vector, const void* element) {
  int32_t result = kVectorOk;
  FunctionScope scope(fn::kVectorAdd, &result);
  traceParms(fn::kVectorAdd, kParmKindEntry, "pVector:%.8lX, pElement:%.8lX",
             reinterpret_cast<unsigned long>(vector), reinterpret_cast<unsigned long>(element));
  if (!intact(vector)) {
    return result =
               vectorFailure(fn::kVectorAdd, __LINE__, kVectorDamaged, "Invalid zaiVECTOR", vector);
  }
  if (vector->count == vector->capacity) {
    // Tested before doubling: 8388608 may still become 16777216, while 8388609 is refused with the
    // vector unchanged.
    if (vector->capacity > kVectorMaxElements / 2) return result = kVectorNoMemory;
    int32_t capacity = vector->capacity * 2;
    void* block = nullptr;
    if (xcsGetMemFn(0, fn::kVectorAdd.component, fn::kVectorAdd.function,
                    blockSize(capacity, vector->stride), 0, &block) != 0) {
      return result = kVectorNoMemory;
    }
    auto* slots = static_cast<void**>(block);
    // Only the areas are copied, since the old table's addresses lead into the old block. Growing
    // from 2 to 4 copies from byte 16 to byte 32.
    std::memcpy(slots + capacity, vector->slots + vector->capacity,
                static_cast<size_t>(vector->capacity) * vector->stride);
    xcsFreeMemFn(0, fn::kVectorAdd.component, 0, vector->slots);
    pointSlots(slots, capacity, vector->stride);
    vector->slots = slots;
    vector->capacity = capacity;
  }
  std::memcpy(vector->slots[vector->count], element, static_cast<size_t>(vector->elementSize));
  vector->count++;
  return result;
}

int32_t zaiVectorRemoveAt(zaiVECTOR* vector, int32_t index) {
  int32_t result = kVectorOk;
  FunctionScope scope(fn::kVectorRemoveAt, &result);
  traceParms(fn::kVectorRemoveAt, kParmKindEntry, "pVector:%.8lX, index:%d",
             reinterpret_cast<unsigned long>(vector), index);
  if (!intact(vector)) {
    return result = vectorFailure(fn::kVectorRemoveAt, __LINE__, kVectorDamaged,
                                  "Invalid zaiVECTOR", vector);
  }
  if (index < 0 || index >= vector->count) {
    return result = vectorFailure(fn::kVectorRemoveAt, __LINE__, kVectorBadIndex, "Invalid index",
                                  vector, static_cast<uint32_t>(index));
  }
  // Removing index 2 of 5 at stride 8 moves (5 - 1 - 2) * 8 = 16 bytes. The ranges can overlap,
  // hence memmove; the last element needs no move.
  if (index < vector->count - 1) {
    std::memmove(vector->slots[index], vector->slots[index + 1],
                 static_cast<size_t>(vector->count - 1 - index) * vector->stride);
  }
  vector->count--;
  return result;
}

}  // namespace zai
