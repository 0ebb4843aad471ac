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

// Process-wide state, made on first use and never destroyed.
std::atomic<zaiHANDLETABLE*> gTable{nullptr};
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

void setSlot(zaiHANDLETABLE* table, int32_t slot, void* record) {
  if (slot < kInlineSlots) {
    table->slots[slot].store(record, std::memory_order_release);
  } else {
    table->overflow[slot - kInlineSlots] = record;
  }
}

void* getSlot(const zaiHANDLETABLE* table, int32_t slot) {
  return slot < kInlineSlots ? table->slots[slot].load(std::memory_order_acquire)
                             : table->overflow[slot - kInlineSlots];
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
                                 fn::kHandleTableCreate.function, sizeof(zaiHANDLETABLE), 0, &mem);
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
      table->store(t, std::memory_order_release);
    }
  }
  if ((flags & kTableLocked) != 0) {
    xcsReleaseThreadMutexSem(gTableLock.load(std::memory_order_acquire));
  }
  return reason;
}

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
      if (slot >= table->capacity) {
        void* block = table->overflow;
        size_t slots = static_cast<size_t>(table->capacity) + kSlotGrowth - kInlineSlots;
        result = xcsReallocMemFn(0, fn::kHandleTableStore.component, fn::kHandleTableStore.function,
                                 slots * sizeof(void*), 0, &block);
        if (result != 0) {
          tableFailure(__LINE__, kProbeNoMemory, result);
          reason = ZAI_RC_NO_STORAGE;
        } else {
          table->overflow = static_cast<void**>(block);
          std::memset(table->overflow + (table->capacity - kInlineSlots), 0,
                      kSlotGrowth * sizeof(void*));
          table->capacity += kSlotGrowth;
        }
      }
      if (reason == 0) {
        *handle = 2 * slot;
        setSlot(table, slot, record);
        int32_t count = table->count.load(std::memory_order_relaxed);
        if (slot == count) {
          table->count.store(count + 1, std::memory_order_release);
          table->lowestFree = slot + 1;
        } else {
          int32_t next = slot + 1;
          while (next < count && getSlot(table, next) != nullptr) next++;
          table->lowestFree = next;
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
  int32_t count = table->count.load(std::memory_order_relaxed);
  int32_t found = 0;
  for (int32_t slot = 1; slot < count; slot++) {
    if (getSlot(table, slot) == record) {
      found = slot;
      break;
    }
  }
  if (found != 0) {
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
  // A lookup writes no records: a failed lock request simply finds nothing.
  bool locked = (table->flags & kTableLocked) != 0;
  if (locked && xcsRequestThreadMutexSem(gTableLock.load(std::memory_order_acquire), -1) != 0) {
    return nullptr;
  }
  void* record = table->overflow[slot - kInlineSlots];
  unlockTable(table);
  return record;
}

zaiHANDLETABLE* processHandleTable() { return gTable.load(std::memory_order_acquire); }

int32_t enterRecord(void* record, int32_t* handle) {
  int32_t reason = takeCreationLock(__LINE__);
  if (reason != 0) return reason;
  reason = zaiCreateHandleTable(&gTable, kTableLocked);
  // The store writes the new handle here, so that the caller's is written only on success.
  int32_t newHandle = *handle;
  if (reason == 0)
    reason = zaiStoreHandle(gTable.load(std::memory_order_acquire), record, &newHandle);
  dropCreationLock();
  if (reason == 0) *handle = newHandle;
  return reason;
}

int32_t removeRecord(const void* record, size_t recordSize) {
  int32_t reason = takeCreationLock(__LINE__);
  if (reason != 0) return reason;
  int32_t result = zaiDeleteHandle(gTable.load(std::memory_order_acquire), record, recordSize);
  dropCreationLock();
  return result == 0 ? 0 : ZAI_RC_UNEXPECTED;
}

}  // namespace zai
