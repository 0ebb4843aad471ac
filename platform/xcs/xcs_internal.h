// Declarations shared between the files of the common services. Not for users of avxxcs2: nothing
// here is exported from the shared library.
#ifndef XCS_XCS_INTERNAL_H
#define XCS_XCS_INTERNAL_H

#include <link.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xcs/xcs_test.h"

namespace xcs {

// ---- Environment (environment.cpp) -------------------------------------------------------------

// The settings the environment gives, read once when the library loads.
struct Settings {
  int traceFd = -1;                     // -1: no trace file, trace off
  uint32_t traceOptions = 0xFFFFFFFFu;  // given to every new thread block while trace is on
  int32_t dataTraceLength = -2;
  bool traceAll = false;
  int failureFd = -1;  // where failure records are written; -1: nowhere
  std::string tracePath;                  // the trace file's name; empty for stderr
  int64_t traceLimit = 64 * 1024 * 1024;  // the trace file's size limit in bytes; 0: none
  bool traceLimited = false;  // a limit applies: the trace goes to a regular file by name
};
const Settings& settings();

// Writes a whole record with one write call; the files are opened for append, so records of
// different threads never interleave.
void writeRecord(int fd, std::string_view record);

// Writes a trace record to the trace file, starting a new file at its size limit (trace_file.cpp).
void writeTraceRecord(std::string_view record);
// Held across a fork, taken after every other lock of the common services.
void lockTraceFile();
void unlockTraceFile();

// Appends "[tid N] " for the calling thread.
void appendThreadPrefix(std::string& out);

// ---- Fault injection (faults.cpp) -------------------------------------------------------------

// True while any fault is armed.
extern std::atomic<bool> faultsArmed;

// Counts a call of the service while a fault is armed and tells whether it is to fail (and with
// which result).
bool armedFaultDue(XcsFault fault, int32_t* result);

// For the library's own calls: while nothing is armed, one relaxed load.
inline bool faultDue(XcsFault fault, int32_t* result = nullptr) {
  return faultsArmed.load(std::memory_order_relaxed) && armedFaultDue(fault, result);
}

// What the test-control entry sets (see xcs_test.h for each).
void failAfter(XcsFault fault, int64_t n, bool sticky, int32_t result);
void clearFaults();

// ---- Small blocks (block_cache.cpp, small_blocks.cpp, block_chunks.cpp) ----------------------
// Blocks of up to kSmallBlockMax bytes come from chunks the common services map themselves, so
// that the pointer check knows them without asking the kernel; larger ones from the C heap.
//
// Under the sanitizers every block comes from the C heap instead, so that AddressSanitizer sees
// each use after free and each leak of the library's records, and ThreadSanitizer each allocation.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define XCS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define XCS_SANITIZED 1
#endif
#endif
#ifdef XCS_SANITIZED
inline constexpr bool kPooledBlocks = false;
#else
inline constexpr bool kPooledBlocks = true;
#endif

inline constexpr size_t kSmallBlockMax = 1024;
// Chunks are this long and aligned to it; each serves one size class, and none is ever unmapped
// or re-protected.
inline constexpr uintptr_t kChunkBytes = uintptr_t{1} << 20;

// The bytes a block of each size class holds: steps of 16 up to 256, of 64 up to 512 and of 128
// up to kSmallBlockMax, so a block wastes at most 15 bytes up to 256 and less than a fifth of
// itself above. All are multiples of 16, which keeps blocks 16-byte aligned.
inline constexpr std::array<uint16_t, 24> kClassBytes = {16,  32,  48,  64,  80,  96,  112, 128,
                                                         144, 160, 176, 192, 208, 224, 240, 256,
                                                         320, 384, 448, 512, 640, 768, 896, 1024};
inline constexpr int kSizeClassCount = static_cast<int>(kClassBytes.size());
static_assert(kClassBytes.back() == kSmallBlockMax);

// The size class of 1 <= size <= kSmallBlockMax, and the bytes a block of a class holds.
int sizeClassOf(size_t size);
inline size_t sizeClassBytes(int sizeClass) { return kClassBytes[sizeClass]; }

// A 16-byte-aligned block of the class, or null when no chunk could be mapped for it. Any thread
// may free it. Both go through the calling thread's cache (block_cache.cpp).
void* getSmallBlock(int sizeClass);
void freeSmallBlock(void* block, int sizeClass);

// A free block, linked through its first word.
struct FreeBlock {
  FreeBlock* next;
};

// The lists every thread shares (small_blocks.cpp), under a lock per class. takeBlocks links up
// to count blocks of the class and returns the first, with the number in *taken; null when there
// is none and no chunk could be mapped. giveBlocks takes back such a chain, first to last.
FreeBlock* takeBlocks(int sizeClass, int count, int* taken);
void giveBlocks(int sizeClass, FreeBlock* first, FreeBlock* last);

// Take and release the lock of every class, around a fork.
void lockAllBlocks();
void unlockAllBlocks();

// Maps and registers a new chunk for the class; 0 when it cannot be mapped or the table is full.
uintptr_t newChunk(int sizeClass);

// The table that finds the chunk of an address (block_chunks.cpp), read here without a lock: an
// open-addressing hash set of chunk starts, the low bits of each entry holding the chunk's size
// class, 0 in an empty slot. Entries are only ever added. Every chunk lies in
// [chunksLowest, chunksHighest), so most other addresses need no look into the table.
inline constexpr int kChunkTableBits = 16;
inline constexpr size_t kChunkTableSlots = size_t{1} << kChunkTableBits;
inline constexpr uintptr_t kChunkOffsetBits = kChunkBytes - 1;
extern std::atomic<uintptr_t> chunkTable[kChunkTableSlots];
extern std::atomic<uintptr_t> chunksLowest;
extern std::atomic<uintptr_t> chunksHighest;

inline size_t firstChunkSlot(uintptr_t start) {
  return static_cast<size_t>((uint64_t{start / kChunkBytes} * 0x9E3779B97F4A7C15u) >>
                             (64 - kChunkTableBits));
}
inline size_t nextChunkSlot(size_t slot) { return (slot + 1) & (kChunkTableSlots - 1); }

// The entry of the chunk starting at start, or 0.
inline uintptr_t findChunkEntry(uintptr_t start) {
  if (start < chunksLowest.load(std::memory_order_relaxed) ||
      start >= chunksHighest.load(std::memory_order_relaxed)) {
    return 0;
  }
  for (size_t slot = firstChunkSlot(start);; slot = nextChunkSlot(slot)) {
    uintptr_t entry = chunkTable[slot].load(std::memory_order_acquire);
    if (entry == 0 || (entry & ~kChunkOffsetBits) == start) return entry;
  }
}

// The class of the chunk address lies in, or -1 when it lies in none. Lock-free.
inline int chunkClassOf(uintptr_t address) {
  uintptr_t entry = findChunkEntry(address & ~kChunkOffsetBits);
  return entry == 0 ? -1 : static_cast<int>(entry & kChunkOffsetBits);
}

// True when [begin, begin + length) lies wholly within one chunk, so is mapped read-write; for any
// length, also one that would carry the sum past the end of memory.
inline bool chunkHolds(uintptr_t begin, size_t length) {
  uintptr_t start = begin & ~kChunkOffsetBits;
  return length <= kChunkBytes - (begin - start) && findChunkEntry(start) != 0;
}
// The same for [begin, end), begin <= end.
inline bool inBlockChunk(uintptr_t begin, uintptr_t end) { return chunkHolds(begin, end - begin); }

// The live large blocks (large_blocks.cpp), recorded once usable and forgotten before they are
// freed or moved. clearHeldLargeBlockSlots is for a forked child.
void recordLargeBlock(uintptr_t begin, size_t size);
void forgetLargeBlock(uintptr_t begin);
void clearHeldLargeBlockSlots();

// Their table, read here: a bucket of two slots, one cache line, per hash of a block's address.
// A slot's sequence number is odd while the slot is being written.
struct LargeBlockSlot {
  std::atomic<uint64_t> sequence{0};
  std::atomic<uintptr_t> begin{0};  // 0: empty
  std::atomic<uintptr_t> end{0};
};
struct alignas(64) LargeBlockBucket {
  LargeBlockSlot slots[2];
};
inline constexpr int kLargeBlockTableBits = 12;
extern LargeBlockBucket largeBlockTable[size_t{1} << kLargeBlockTableBits];

inline LargeBlockBucket& largeBlockBucketOf(uintptr_t begin) {
  return largeBlockTable[static_cast<size_t>((uint64_t{begin / 16} * 0x9E3779B97F4A7C15u) >>
                                             (64 - kLargeBlockTableBits))];
}

// True when [begin, begin + length) starts at a recorded block and ends within it, for any length
// (and never for a null begin, which an empty slot holds); lock-free, without a read-modify-write:
// the sequence number, the block and the number again.
inline bool largeBlockHolds(uintptr_t begin, size_t length) {
  for (const LargeBlockSlot& slot : largeBlockBucketOf(begin).slots) {
    uint64_t s = slot.sequence.load(std::memory_order_acquire);
    uintptr_t blockBegin = slot.begin.load(std::memory_order_acquire);
    uintptr_t blockEnd = slot.end.load(std::memory_order_acquire);
    if (blockBegin == begin) {
      return begin != 0 && (s & 1) == 0 && length <= blockEnd - begin &&
             slot.sequence.load(std::memory_order_relaxed) == s;
    }
  }
  return false;
}
// The same for [begin, end), begin <= end.
inline bool isLargeBlock(uintptr_t begin, uintptr_t end) {
  return largeBlockHolds(begin, end - begin);
}

// ---- Fork (locks.cpp, fork_handlers.cpp) --------------------------------------------------------

// Around a fork: the mutexes given to xcsHoldMutexAcrossFork, in rank order.
void forkPrepare();
void forkParent();
void forkChild();

// ---- Formatting (hex_dump.cpp) -----------------------------------------------------------------

// Appends rows of the form "  00000000  02 00 00 00 ...  |....|\n" for length bytes at data.
void appendHexDump(std::string& out, const unsigned char* data, size_t length);

// ---- Thread stacks (thread_block.cpp) ----------------------------------------------------------

struct StackBounds {
  uintptr_t low = 0;
  uintptr_t high = 0;  // 0: unknown
};
// The calling thread's stack as the thread library describes it.
StackBounds findStackBounds();

// ---- Trace capture (trace_capture.cpp) ---------------------------------------------------------

bool traceCaptureOn();
void captureTrace(XcsTraceRecord&& record);
void setTrace(const XcsTraceSettings& settings);
void traceOff();
void setTraceCapture(bool on);
std::vector<XcsTraceRecord> takeTrace();

// ---- Failure records (failure_records.cpp) -----------------------------------------------------

// Completes the record with the thread's saved source context, writes it out and keeps it.
void recordFailure(XcsFailureRecord&& record);
std::vector<XcsFailureRecord> takeFailureRecords();

// ---- Exception filter (exception_filter.cpp) --------------------------------------------------

void setFilterResult(int32_t result);

// ---- Pointer check (check_pointer.cpp, known_regions.cpp, mapping_probe.cpp) -------------------

struct Access {
  bool read = false;
  bool write = false;
};

// The whole check, without the fault-injection hook: true when [begin, begin + length) may be
// accessed as asked.
bool rangeAccessible(uintptr_t begin, size_t length, Access access);

// Address ranges whose protection is known without asking the kernel.
bool inBrkHeap(uintptr_t begin, uintptr_t end);
bool inMainProgram(uintptr_t begin, uintptr_t end, Access access);

// A range of a loaded module and the access its protection allows.
struct Segment {
  uintptr_t begin;
  uintptr_t end;
  bool read;
  bool write;
};
// Fills out (up to capacity) with the ranges of known protection of a module loaded at bias;
// returns how many.
int moduleSegments(const ElfW(Phdr) * headers, int count, uintptr_t bias, uintptr_t page,
                   Segment* out, int capacity);

// Ranges whose protection or mapping the program changed (changed_ranges.cpp): the fast paths do
// not answer for them. recordChange rounds out to pages; forgetChanges is for a fresh mapping of
// the services' own. rangeChanged is one load while the program changed nothing.
void recordChange(uintptr_t begin, uintptr_t end);
void forgetChanges(uintptr_t begin, uintptr_t end);
void treatEverythingAsChanged();
// 0 while nothing was ever changed; odd while a change is being written.
extern std::atomic<uint32_t> changeSequence;
bool rangeChangedAfterAll(uintptr_t begin, uintptr_t end);
inline bool rangeChanged(uintptr_t begin, uintptr_t end) {
  return changeSequence.load(std::memory_order_acquire) != 0 && rangeChangedAfterAll(begin, end);
}
int changedRangeCount();
// Around a fork, so that no change is half written in the child.
void lockChangedRanges();
void unlockChangedRanges();

// The kernel's answer for a non-empty range; one system call in the usual case.
bool kernelAllows(uintptr_t begin, uintptr_t end, Access access);

// The two ways kernelAllows asks, exposed for tests.
enum class ProbeAnswer { kYes, kNo, kUnknown };
ProbeAnswer populateProbe(uintptr_t begin, uintptr_t end, Access access);
bool mapsProbe(uintptr_t begin, uintptr_t end, Access access);

}  // namespace xcs

#endif  // XCS_XCS_INTERNAL_H
