// The process-wide handle table: bag handles to record addresses.
//
// A handle is twice a slot number; slot 0 is never handed out. The first 256 slots are inline
// atomic words read without a lock; slots from 256 on live in an overflow array, read under a
// shared hold of the table lock and written under an exclusive one. Records are entered and
// removed under the creation lock, which is taken before the table lock, never after it. The
// table and both locks are made on first use and never destroyed; both locks are held across a
// fork, so that a child can use the table at once. The table stores addresses only: it knows
// nothing of what they point at.
//
// Beside the slots the table keeps a bitmap of the slots in use (with a second level marking the
// full words) and a hash of the record addresses to their slots, so that neither the search for
// the lowest free slot nor a delete grows with the number of live records.
#ifndef ZAI_FRAME_HANDLE_TABLE_H
#define ZAI_FRAME_HANDLE_TABLE_H

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace zai {

inline constexpr int32_t kInlineSlots = 256;
inline constexpr int32_t kSlotGrowth = 512;
inline constexpr uint32_t kTableLocked = 1;  // flag bit 0: slot operations take the table lock
// Message number of the handle table's failure records.
inline constexpr uint32_t kHandleTableFailure = 0x20006118;

struct zaiSLOTINDEX;

struct zaiHANDLETABLE {
  uint32_t flags;
  int32_t capacity;
  std::atomic<int32_t> count;  // one more than the highest slot ever handed out
  int32_t lowestFree;
  std::atomic<void*> slots[kInlineSlots];
  void** overflow;  // slot i >= 256 at position i - 256
  // Private to the table: the used-slot bitmap and the record hash, for at least capacity + 1
  // slots.
  zaiSLOTINDEX* index;
};

// Makes the table in *table unless there is one. Returns a reason: 0, 2071, 2102 or 2195.
int32_t zaiCreateHandleTable(std::atomic<zaiHANDLETABLE*>* table, uint32_t flags);
// Enters record in the lowest free slot and writes its handle to *handle. Returns a reason:
// 0, 2071 (the table cannot grow) or 2195; a failed store changes nothing.
int32_t zaiStoreHandle(zaiHANDLETABLE* table, void* record, int32_t* handle);
// Clears the slot that holds record. Returns 0, or non-zero when the lock fails or no slot holds
// it (a failure record names record, dumping recordSize bytes of it).
int32_t zaiDeleteHandle(zaiHANDLETABLE* table, const void* record, size_t recordSize);
// The record that handle names, or null.
void* zaiLookupHandle(zaiHANDLETABLE* table, int32_t handle);
// Frees a table that nothing uses any more and sets *table to null. For tests: the process's
// table lives to the end.
void zaiFreeHandleTable(std::atomic<zaiHANDLETABLE*>* table);

// The process's table, null until the first record is entered. Made on first use and never
// destroyed; read through processHandleTable().
extern constinit std::atomic<zaiHANDLETABLE*> gHandleTable;
inline zaiHANDLETABLE* processHandleTable() {
  return gHandleTable.load(std::memory_order_acquire);
}

// Under the creation lock: makes the table if needed and enters record, writing its handle to
// *handle only on success. Returns a reason (0, 2071, 2102, 2195).
int32_t enterRecord(void* record, int32_t* handle);
// Under the creation lock: removes record from the table. Returns a reason (0 or 2195).
int32_t removeRecord(const void* record, size_t recordSize);
// The record that handle names in the process's table, or null. An even handle below 512 names
// an inline slot, read here without a call; others go to zaiLookupHandle.
inline void* lookupRecord(int32_t handle) {
  zaiHANDLETABLE* table = processHandleTable();
  if (table == nullptr) return nullptr;
  constexpr uint32_t kNotInlineSlot = ~static_cast<uint32_t>(2 * kInlineSlots - 2);
  if ((static_cast<uint32_t>(handle) & kNotInlineSlot) == 0) [[likely]] {
    const int32_t slot = handle / 2;
    if (slot >= table->count.load(std::memory_order_acquire)) return nullptr;
    return table->slots[slot].load(std::memory_order_acquire);
  }
  return zaiLookupHandle(table, handle);
}

}  // namespace zai

#endif  // ZAI_FRAME_HANDLE_TABLE_H
