// The handle table, its table lock and the creation lock.
#include "frame/handle_table.h"

#include <cstring>
#include <mutex>
#include <new>

#include "frame/failure_record.h"
#include "frame/function_ids.h"
#include "frame/records.h"
#include "platform/xcs/xcs.h"
#include "zai.h"

namespace zai {
namespace {

constexpr const char* kUnitId = "@(#) lib/zu/avxzuhd0";
constexpr int32_t kProbeNoMemory = 1;
constexpr int32_t kProbeLockRequest = 3;
constexpr int32_t kProbeLockCreate = 10;
constexpr int32_t kProbeTableLockRequest = 20;
constexpr int32_t kProbeNotInTable = 110;
// The order the two locks are taken in, also before a fork.
constexpr int32_t kRankCreationLock = 1;
constexpr int32_t kRankTableLock = 2;

// Process-wide state, made on first use and never destroyed (the table's address is
// gHandleTable, below).
std::atomic<xcsHMTX> gTableLock{nullptr};
std::atomic<xcsHMTX> gCreationLock{nullptr};
// Serialises only the making of the creation lock, so that it comes into being once.
constinit std::mutex gCreationLockBirth;

// Results of the common services that are expected and not worth a failure record.
bool quietResult(int32_t result) {
  switch (static_cast<uint32_t>(result)) {
    case 0x40406109u:
    case 0x40406110u:
    case 0x20800817u:
    case 0x20800836u:
    case 0x20800893u:
      return true;
    default:
      return false;
  }
}

void tableFailure(int line, int32_t probe, int32_t result) {
  if (quietResult(result)) return;
  xcsINSERTS inserts = makeInserts(static_cast<uint32_t>(result));
  xcsSaveFileContextSccsId(kUnitId, line);
  xcsProbeSFn(probe, kHandleTableFailure, &inserts, nullptr);
}

bool lockTable(const zaiHANDLETABLE* table, int line, int32_t probe, int32_t* result) {
  *result = 0;
  if ((table->flags & kTableLocked) == 0) return true;
  *result = xcsRequestThreadMutexSem(gTableLock.load(std::memory_order_acquire), -1);
  if (*result == 0) return true;
  tableFailure(line, probe, *result);
  return false;
}

void unlockTable(const zaiHANDLETABLE* table) {
  if ((table->flags & kTableLocked) != 0) {
    xcsReleaseThreadMutexSem(gTableLock.load(std::memory_order_acquire));
  }
}

// ---- The slot index: used-slot bitmap and record hash ----------------------------------------

struct HashCell {
  const void* record;  // null: empty
  int32_t slot;
};

}  // namespace

struct zaiSLOTINDEX {
  int32_t room;      // slots covered, a power of two
  uint32_t cellMask;  // 2 * room cells
  uint64_t* used;    // room / 64 words; bit s set: slot s holds a record (slot 0 always)
  uint64_t* full;    // a bit per word of used, set while that word is all ones
  HashCell* cells;
};

namespace {

constexpr int32_t kFirstRoom = 512;

int32_t fullWords(int32_t room) { return (room / 64 + 63) / 64; }

size_t indexBytes(int32_t room) {
  return sizeof(zaiSLOTINDEX) + sizeof(uint64_t) * static_cast<size_t>(room / 64) +
         sizeof(uint64_t) * static_cast<size_t>(fullWords(room)) +
         sizeof(HashCell) * 2 * static_cast<size_t>(room);
}

// An empty index for room slots in the indexBytes(room) at mem.
zaiSLOTINDEX* placeIndex(void* mem, int32_t room) {
  std::memset(mem, 0, indexBytes(room));
  auto* ix = static_cast<zaiSLOTINDEX*>(mem);
  ix->room = room;
  ix->cellMask = static_cast<uint32_t>(2 * room - 1);
  ix->used = reinterpret_cast<uint64_t*>(ix + 1);
  ix->full = ix->used + room / 64;
  ix->cells = reinterpret_cast<HashCell*>(ix->full + fullWords(room));
  ix->used[0] = 1;  // slot 0 is never handed out
  return ix;
}

// The first index sits in the table's own block, behind the table record.
zaiSLOTINDEX* inlineIndex(zaiHANDLETABLE* table) {
  return reinterpret_cast<zaiSLOTINDEX*>(reinterpret_cast<char*>(table) + sizeof(zaiHANDLETABLE));
}

void freeIndex(zaiHANDLETABLE* table) {
  if (table->index != inlineIndex(table)) {
    xcsFreeMemFn(0, fn::kHandleTableCreate.component, 0, table->index);
  }
}

void markUsed(zaiSLOTINDEX* ix, int32_t slot) {
  uint64_t& word = ix->used[slot / 64];
  word |= uint64_t{1} << (slot % 64);
  if (word == ~uint64_t{0}) ix->full[slot / 4096] |= uint64_t{1} << (slot / 64 % 64);
}

void markFree(zaiSLOTINDEX* ix, int32_t slot) {
  ix->used[slot / 64] &= ~(uint64_t{1} << (slot % 64));
  ix->full[slot / 4096] &= ~(uint64_t{1} << (slot / 64 % 64));
}

// The lowest slot from `from` on that holds no record. Every slot from the count on is free and
// the room exceeds the count, so one is always found.
int32_t firstFree(const zaiSLOTINDEX* ix, int32_t from) {
  int32_t word = from / 64;
  uint64_t free = ~ix->used[word] & (~uint64_t{0} << (from % 64));
  if (free != 0) return word * 64 + __builtin_ctzll(free);
  int32_t next = word + 1;  // the first word that is not full from here
  for (int32_t f = next / 64; f < fullWords(ix->room); ++f) {
    uint64_t open = ~ix->full[f];
    if (f == next / 64) open &= ~uint64_t{0} << (next % 64);
    if (open != 0) {
      int32_t w = f * 64 + __builtin_ctzll(open);
      return w * 64 + __builtin_ctzll(~ix->used[w]);
    }
  }
  return ix->room;
}

uint32_t firstCell(const zaiSLOTINDEX* ix, const void* record) {
  uint64_t key = reinterpret_cast<uintptr_t>(record) >> 4;
  return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15u) >> 32) & ix->cellMask;
}

void insertCell(zaiSLOTINDEX* ix, const void* record, int32_t slot) {
  uint32_t c = firstCell(ix, record);
  while (ix->cells[c].record != nullptr) c = (c + 1) & ix->cellMask;
  ix->cells[c] = HashCell{record, slot};
}

// The cell of record's lowest slot, or -1. A record stored twice has a cell for each slot.
int64_t findCell(const zaiSLOTINDEX* ix, const void* record) {
  int64_t found = -1;
  for (uint32_t c = firstCell(ix, record); ix->cells[c].record != nullptr;
       c = (c + 1) & ix->cellMask) {
    if (ix->cells[c].record == record && (found < 0 || ix->cells[c].slot < ix->cells[found].slot)) {
      found = c;
    }
  }
  return found;
}

// Empties a cell, moving later cells of the same run back so that no search stops short.
void eraseCell(zaiSLOTINDEX* ix, uint32_t hole) {
  for (uint32_t c = (hole + 1) & ix->cellMask; ix->cells[c].record != nullptr;
       c = (c + 1) & ix->cellMask) {
    uint32_t home = firstCell(ix, ix->cells[c].record);
    // The cell may fill the hole unless its home lies cyclically in (hole, c].
    bool homeBetween = hole <= c ? (home > hole && home <= c) : (home > hole || home <= c);
    if (!homeBetween) {
      ix->cells[hole] = ix->cells[c];
      hole = c;
    }
  }
  ix->cells[hole] = HashCell{nullptr, 0};
}

// A copy of ix for a room twice as large.
zaiSLOTINDEX* widenIndex(const zaiSLOTINDEX* ix, int32_t* result) {
  void* mem = nullptr;
  *result = xcsGetMemFn(0, fn::kHandleTableStore.component, fn::kHandleTableStore.function,
                        indexBytes(ix->room * 2), 0, &mem);
  if (*result != 0) return nullptr;
  zaiSLOTINDEX* wide = placeIndex(mem, ix->room * 2);
  std::memcpy(wide->used, ix->used, sizeof(uint64_t) * static_cast<size_t>(ix->room / 64));
  std::memcpy(wide->full, ix->full, sizeof(uint64_t) * static_cast<size_t>(fullWords(ix->room)));
  for (uint32_t c = 0; c <= ix->cellMask; ++c) {
    if (ix->cells[c].record != nullptr) insertCell(wide, ix->cells[c].record, ix->cells[c].slot);
  }
  return wide;
}

void setSlot(zaiHANDLETABLE* table, int32_t slot, void* record) {
  if (slot < kInlineSlots) {
    table->slots[slot].store(record, std::memory_order_release);
  } else {
    table->overflow[slot - kInlineSlots] = record;
  }
}


// Makes the creation lock once and takes it. Returns a reason.
int32_t takeCreationLock(int line) {
  xcsHMTX lock = gCreationLock.load(std::memory_order_acquire);
  if (lock == nullptr) {
    std::lock_guard<std::mutex> birth(gCreationLockBirth);
    lock = gCreationLock.load(std::memory_order_acquire);
    if (lock == nullptr) {
      int32_t result = xcsCreateThreadMutexSemX(&lock, 0, 2);
      if (result != 0) {
        tableFailure(line, kProbeLockCreate, result);
        return ZAI_RC_RESOURCE;
      }
      xcsHoldMutexAcrossFork(lock, kRankCreationLock);
      gCreationLock.store(lock, std::memory_order_release);
    }
  }
  int32_t result = xcsRequestThreadMutexSem(lock, -1);
  if (result != 0) {
    tableFailure(line, kProbeTableLockRequest, result);
    return ZAI_RC_UNEXPECTED;
  }
  return 0;
}

void dropCreationLock() { xcsReleaseThreadMutexSem(gCreationLock.load(std::memory_order_acquire)); }

}  // namespace

int32_t zaiCreateHandleTable(std::atomic<zaiHANDLETABLE*>* table, uint32_t flags) {
  int32_t reason = 0;
  FunctionScope scope(fn::kHandleTableCreate, &reason);
  if ((flags & kTableLocked) != 0) {
    if (gTableLock.load(std::memory_order_acquire) == nullptr) {
      xcsHMTX lock = nullptr;
      int32_t result = xcsCreateThreadMutexSemX(&lock, 0, 2);
      if (result != 0) {
        tableFailure(__LINE__, kProbeLockCreate, result);
        return reason = ZAI_RC_RESOURCE;
      }
      xcsHoldMutexAcrossFork(lock, kRankTableLock);
      gTableLock.store(lock, std::memory_order_release);
    }
    int32_t result = xcsRequestThreadMutexSem(gTableLock.load(std::memory_order_acquire), -1);
    if (result != 0) {
      tableFailure(__LINE__, kProbeTableLockRequest, result);
      return reason = ZAI_RC_UNEXPECTED;
    }
  }
  if (table->load(std::memory_order_acquire) == nullptr) {
    void* mem = nullptr;
    int32_t result = xcsGetMemFn(0, fn::kHandleTableCreate.component,
                                 fn::kHandleTableCreate.function,
                                 sizeof(zaiHANDLETABLE) + indexBytes(kFirstRoom), 0, &mem);
    if (result != 0) {
      tableFailure(__LINE__, kProbeNoMemory, result);
      reason = ZAI_RC_NO_STORAGE;
    } else {
      auto* t = new (mem) zaiHANDLETABLE{};
      t->flags = flags;
      t->capacity = kInlineSlots;
      t->count.store(1, std::memory_order_relaxed);
      t->lowestFree = 1;
      t->overflow = nullptr;
      t->index = placeIndex(inlineIndex(t), kFirstRoom);
      table->store(t, std::memory_order_release);
    }
  }
  if ((flags & kTableLocked) != 0) {
    xcsReleaseThreadMutexSem(gTableLock.load(std::memory_order_acquire));
  }
  return reason;
}

namespace {

// Makes room for kSlotGrowth more slots, widening the index when it would no longer cover one
// slot more than the capacity (the free slot at the count). The table is locked. Returns 0, or
// ZAI_RC_NO_STORAGE with the table as it was.
int32_t growTable(zaiHANDLETABLE* table) {
  int32_t result = 0;
  zaiSLOTINDEX* wide = nullptr;
  if (table->capacity + kSlotGrowth >= table->index->room) {
    wide = widenIndex(table->index, &result);
    if (wide == nullptr) {
      tableFailure(__LINE__, kProbeNoMemory, result);
      return ZAI_RC_NO_STORAGE;
    }
  }
  void* block = table->overflow;
  size_t slots = static_cast<size_t>(table->capacity) + kSlotGrowth - kInlineSlots;
  result = xcsReallocMemFn(0, fn::kHandleTableStore.component, fn::kHandleTableStore.function,
                           slots * sizeof(void*), 0, &block);
  if (result != 0) {
    tableFailure(__LINE__, kProbeNoMemory, result);
    if (wide != nullptr) xcsFreeMemFn(0, fn::kHandleTableStore.component, 0, wide);
    return ZAI_RC_NO_STORAGE;
  }
  table->overflow = static_cast<void**>(block);
  std::memset(table->overflow + (table->capacity - kInlineSlots), 0, kSlotGrowth * sizeof(void*));
  table->capacity += kSlotGrowth;
  if (wide != nullptr) {
    freeIndex(table);
    table->index = wide;
  }
  return 0;
}

}  // namespace

int32_t zaiStoreHandle(zaiHANDLETABLE* table, void* record, int32_t* handle) {
  int32_t reason = 0;
  FunctionScope scope(fn::kHandleTableStore, &reason);
  if (table == nullptr) {
    reason = ZAI_RC_UNEXPECTED;
  } else {
    int32_t result = 0;
    if (!lockTable(table, __LINE__, kProbeLockRequest, &result)) {
      reason = ZAI_RC_UNEXPECTED;
    } else {
      int32_t slot = table->lowestFree;
      if (slot >= table->capacity) reason = growTable(table);
      if (reason == 0) {
        *handle = 2 * slot;
        setSlot(table, slot, record);
        markUsed(table->index, slot);
        insertCell(table->index, record, slot);
        int32_t count = table->count.load(std::memory_order_relaxed);
        if (slot == count) {
          table->count.store(count + 1, std::memory_order_release);
          table->lowestFree = slot + 1;
        } else {
          table->lowestFree = firstFree(table->index, slot + 1);
        }
      }
      unlockTable(table);
    }
  }
  traceParms(fn::kHandleTableStore, kParmKindEntry, "Index(%d) Handle(%p)", *handle, record);
  return reason;
}

int32_t zaiDeleteHandle(zaiHANDLETABLE* table, const void* record, size_t recordSize) {
  if (table == nullptr) return ZAI_RC_UNEXPECTED;
  int32_t result = 0;
  if (!lockTable(table, __LINE__, kProbeLockRequest, &result)) return result;
  // A record sits in the slot its cell names: the delete looks there, not through every slot.
  int64_t cell = findCell(table->index, record);
  if (cell >= 0) {
    int32_t found = table->index->cells[cell].slot;
    eraseCell(table->index, static_cast<uint32_t>(cell));
    markFree(table->index, found);
    setSlot(table, found, nullptr);
    if (found < table->lowestFree) table->lowestFree = found;
  } else {
    result = ZAI_RC_UNEXPECTED;
    xcsSaveFileContextSccsId(kUnitId, __LINE__);
    xcsProbeSFn(kProbeNotInTable, ZAI_RC_UNEXPECTED, nullptr, table, sizeof(zaiHANDLETABLE), record,
                recordSize, nullptr);
  }
  unlockTable(table);
  return result;
}

void* zaiLookupHandle(zaiHANDLETABLE* table, int32_t handle) {
  if (table == nullptr || handle < 0 || handle % 2 != 0) return nullptr;
  int32_t slot = handle / 2;
  if (slot >= table->count.load(std::memory_order_acquire)) return nullptr;
  if (slot < kInlineSlots) return table->slots[slot].load(std::memory_order_acquire);
  // Lookups hold the lock shared, so that threads looking up at once do not wait for each other.
  // A lookup writes no records: a failed lock request simply finds nothing.
  if ((table->flags & kTableLocked) == 0) return table->overflow[slot - kInlineSlots];
  xcsHMTX lock = gTableLock.load(std::memory_order_acquire);
  if (xcsRequestThreadMutexSemShared(lock, -1) != 0) return nullptr;
  void* record = table->overflow[slot - kInlineSlots];
  xcsReleaseThreadMutexSemShared(lock);
  return record;
}

void zaiFreeHandleTable(std::atomic<zaiHANDLETABLE*>* table) {
  if (zaiHANDLETABLE* t = table->exchange(nullptr)) {
    xcsFreeMemFn(0, fn::kHandleTableCreate.component, 0, t->overflow);
    freeIndex(t);
    xcsFreeMemFn(0, fn::kHandleTableCreate.component, 0, t);
  }
}

constinit std::atomic<zaiHANDLETABLE*> gHandleTable{nullptr};

int32_t enterRecord(void* record, int32_t* handle) {
  int32_t reason = takeCreationLock(__LINE__);
  if (reason != 0) return reason;
  reason = zaiCreateHandleTable(&gHandleTable, kTableLocked);
  // The store writes the new handle here, so that the caller's is written only on success.
  int32_t newHandle = *handle;
  if (reason == 0)
    reason = zaiStoreHandle(gHandleTable.load(std::memory_order_acquire), record, &newHandle);
  dropCreationLock();
  if (reason == 0) *handle = newHandle;
  return reason;
}

int32_t removeRecord(const void* record, size_t recordSize) {
  int32_t reason = takeCreationLock(__LINE__);
  if (reason != 0) return reason;
  int32_t result = zaiDeleteHandle(gHandleTable.load(std::memory_order_acquire), record, recordSize);
  dropCreationLock();
  return result == 0 ? 0 : ZAI_RC_UNEXPECTED;
}

}  // namespace zai
