// Common services: thread preparation, trace, memory, locks, pointer checks, failure records and
// exception filtering, as the library uses them. A stand-in for the platform's common-services
// library (avxxcs2), built as its own shared library.
//
// Thread safety: every function may be called from any thread. The thread block is the calling
// thread's own and is written without locks. The process block and the shared trace word are
// atomics. The test seams (fault injection, trace and failure-record capture) are declared in
// xcs_test.h, for tests and benchmarks only, and built in only with ZAI_TEST_CONTROL.
#ifndef XCS_XCS_H
#define XCS_XCS_H

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>

#define XCS_EXPORT __attribute__((visibility("default")))

extern "C" {

// ---- Thread and process blocks ---------------------------------------------------------------

inline constexpr int32_t kXihStackCapacity = 256;     // function stack markers
inline constexpr int32_t kXihHistoryCapacity = 1024;  // function history markers (a ring)

// Trace option bits of a thread block.
inline constexpr uint32_t kXihOptApi = 0x1;           // exported-call trace
inline constexpr uint32_t kXihOptParms = 0xC0000;     // internal parameter lines (either bit)
inline constexpr uint32_t kXihOptDisplay = 0x80420;   // bag display needs all three bits

struct xihTHREADINIT {
  int32_t initialised;  // non-zero once xcsInitialize has prepared the thread
};

// The calling thread's block. Fields the library reads and writes directly come first.
struct xihTHREADBLOCK {
  char eyeCatcher[4];  // "XIHT"
  xihTHREADINIT* pInit;
  int32_t traceActive;        // non-zero: this thread traces
  uint32_t traceOptions;      // kXihOpt... bits
  int32_t stackDepth;         // counts every entry, also past the stack's end
  uint32_t historyNext;       // next position in the history; the position used is modulo capacity
  uint32_t functionStack[kXihStackCapacity];
  uint32_t functionHistory[kXihHistoryCapacity];
  uint16_t parmComponent;     // the parameter line about to be written
  uint16_t parmFunction;
  int32_t parmKind;
  // Private to the common services.
  xihTHREADINIT init;
  uintptr_t stackLow;   // the thread's stack, found once for the pointer check
  uintptr_t stackHigh;
};

struct xihPROCESSBLOCK {
  std::atomic<int32_t> traceAll;         // process-wide switch: parameter lines and call trace
  std::atomic<int32_t> dataTraceLength;  // S: bytes of data shown (0 none, -1 all, < -1 ends)
};

// Slot whose value is the calling thread's xihTHREADBLOCK, or null before xcsInitialize.
XCS_EXPORT extern pthread_key_t xihTLSIndex;
// What xihTLSIndex holds for the calling thread, kept beside it in thread-local data so that it
// is read without a call: set with the slot, cleared when the thread's block is freed.
XCS_EXPORT extern thread_local constinit xihTHREADBLOCK* xihThreadBlockValue;
XCS_EXPORT extern xihPROCESSBLOCK xihProcess;
// Address of a word that is non-zero while any trace is active.
XCS_EXPORT extern std::atomic<int32_t>* xtrSharedSegment;

// The calling thread's block, or null (what a read of xihTLSIndex gives).
inline xihTHREADBLOCK* xihThreadBlock() { return xihThreadBlockValue; }

// Prepares the calling thread: creates its block (trace settings taken from the environment) and
// stores it in xihTLSIndex. The block is freed when the thread ends. Returns 0.
XCS_EXPORT int32_t xcsInitialize(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);

// ---- Trace ------------------------------------------------------------------------------------
// Records go to the trace file named by the environment (see README) and, while capture is on,
// to the capture list. Each writes one readable line.

XCS_EXPORT void xtr_FNC_entry(xihTHREADBLOCK* tb, int32_t component, int32_t function);
XCS_EXPORT void xtr_FNC_retcode(xihTHREADBLOCK* tb, int32_t component, int32_t function,
                                int32_t reason);
// A parameter line under the component, function and kind stored in the thread block.
XCS_EXPORT void xtr_parms(const char* format, ...) __attribute__((format(printf, 1, 2)));
XCS_EXPORT void xtr_text_api(const char* text);
XCS_EXPORT void xtr_data_api(int32_t component, int32_t function, const void* addr,
                             int32_t length);
XCS_EXPORT void xtr_data(int32_t component, int32_t function, const void* addr, int32_t length);
XCS_EXPORT void xtr_data_detail(int32_t component, int32_t function, int32_t level,
                                const void* addr, int32_t length);

// ---- Memory -----------------------------------------------------------------------------------
// Results: 0, or kXcsNoMemory (or the code given to xcsTestFailAfter). Blocks are 16-byte aligned;
// small ones come from the services' own mappings, so a block is given back only through
// xcsReallocMemFn or xcsFreeMemFn, never to the C library's free.

inline constexpr int32_t kXcsNoMemory = 0x20806170;
inline constexpr int32_t kXcsLockFailed = 0x20806171;
inline constexpr int32_t kXcsBadPointer = 0x20806172;

XCS_EXPORT int32_t xcsGetMemFn(int32_t flags, int32_t component, int32_t function, size_t size,
                               int32_t reserved, void** result);
// *block holds the old block (or null) and receives the new one; on failure it is unchanged.
XCS_EXPORT int32_t xcsReallocMemFn(int32_t flags, int32_t component, int32_t function,
                                   size_t newSize, int32_t reserved, void** block);
XCS_EXPORT int32_t xcsFreeMemFn(int32_t flags, int32_t component, int32_t reserved, void* block);

// ---- Locks ------------------------------------------------------------------------------------

struct xcsMUTEX;
typedef xcsMUTEX* xcsHMTX;

XCS_EXPORT int32_t xcsCreateThreadMutexSemX(xcsHMTX* handle, int32_t a, int32_t b);
// timeout -1: wait without limit.
XCS_EXPORT int32_t xcsRequestThreadMutexSem(xcsHMTX handle, int32_t timeout);
XCS_EXPORT int32_t xcsReleaseThreadMutexSem(xcsHMTX handle);
// A shared hold: any number of threads at once, none while another holds the mutex exclusively
// (the requests above). Shared holders on different threads touch no common cache line. The
// exclusive holder asking for a shared hold of its own mutex fails; a shared holder must not ask
// for an exclusive hold of the same mutex (it would wait for itself).
XCS_EXPORT int32_t xcsRequestThreadMutexSemShared(xcsHMTX handle, int32_t timeout);
XCS_EXPORT int32_t xcsReleaseThreadMutexSemShared(xcsHMTX handle);
// From now on the mutex is taken before every fork, mutexes of lower rank first (so give them the
// ranks of the order the program takes them in), and released after it, in the parent and in the
// child; the child can so use it at once. At most 16 mutexes.
XCS_EXPORT int32_t xcsHoldMutexAcrossFork(xcsHMTX handle, int32_t rank);

// ---- Pointer check ----------------------------------------------------------------------------

inline constexpr int32_t kXcsCheckRead = 1;
inline constexpr int32_t kXcsCheckWrite = 2;
inline constexpr int32_t kXcsCheckReadWrite = 4;

// 0 when [addr, addr + length) is mapped and allows the access of mode; kXcsBadPointer otherwise.
// A null address never passes. Never touches the memory; safe from any thread.
//
// Most answers need no system call: the calling thread's live stack, the services' own blocks
// (a large one for a range from its start, wherever the C heap put it), the brk heap and the main
// program's segments are known. Pages of those whose protection or
// mapping the program changes are asked of the kernel from then on: the services define mmap
// (for MAP_FIXED), mmap64, mprotect, pkey_mprotect, munmap, mremap, madvise (guard regions) and
// shmat (SHM_REMAP), record the range and forward to the C library (and pkey_set, whose denial
// of key 0 sends every check to the kernel). libzai.so defines them too, so they take effect in
// every program that links it, whatever else its link line names; this library's own take
// effect where a program links it ahead of the C library. When the library loads it makes sure
// that one of these definitions is the one the program reaches; if none is (libzai.so loaded
// with dlopen, say), every check asks the kernel. The trace says which of the two holds. A range
// of up to 64 KiB is asked by
// populating it, which brings in the pages the guarded access would touch anyway; a larger one
// from /proc/self/maps alone, which commits nothing and costs one read of the mappings.
//
// The one limit that remains: a change made without calling the C library's function by name
// (a raw system call or instruction, such as writing the protection-key register directly; the C
// library's own internal calls change no page of these areas that is in use) is not seen.
// A program that unmaps or re-protects a page of its stack, brk heap or data by a raw system call
// can still make a later check of it answer "usable". (Protection-key rights are the kernel's to
// tell: populating honours them, the mappings list does not show them, so a range above 64 KiB
// on pages whose key denies access is not refused either.)
XCS_EXPORT int32_t xcsCheckPointer(const void* addr, size_t length, int32_t mode);

// The calls an interposer reports (mapping_interposers.cpp), each before it forwards to the C
// library.
enum class XcsMappingCall : uint32_t {
  kMmap = 1,
  kMprotect = 2,
  kMremap = 4,
  kMunmap = 8,
  kOther = 16,    // pkey_mprotect, madvise, shmat, and the new range of mremap
  kDenyAll = 32,  // pkey_set denying key 0: any page may be unusable
};
// A call that may make [addr, addr + length) less accessible (length 0: nothing) is about to go
// to the C library; the range is recorded for the pointer check. Safe from any thread.
XCS_EXPORT void xcsNoteMappingCall(XcsMappingCall call, const void* addr, size_t length);

// ---- Failure records --------------------------------------------------------------------------

// The 48-byte insert block of a failure record.
struct xcsINSERTS {
  char eyeCatcher[4];  // "XMSA"
  uint8_t reserved1[4];
  uint64_t numeric1;
  uint64_t numeric2;
  uint64_t reserved2[3];
};
static_assert(sizeof(xcsINSERTS) == 48);

// Describes an area to dump with a failure record; filled by xcsBuildDumpPtrFmt.
struct xcsDUMPDESC {
  const char* label;
  const void* area;
  size_t length;
};

XCS_EXPORT void xcsSaveFileContextSccsId(const char* sccsId, int32_t line);
XCS_EXPORT int32_t xcsBuildDumpPtrFmt(xcsDUMPDESC* result, int32_t a, const char* label,
                                      const void* area, size_t length, int32_t b, int32_t c);
XCS_EXPORT void xcsProbeFn(int32_t component, int32_t function, int32_t probe,
                           uint32_t messageNumber, const xcsINSERTS* inserts,
                           const xcsDUMPDESC* dump, int32_t a, int32_t b);
// Variadic tail: pairs (const void* area, size_t length), ended by a null area.
XCS_EXPORT void xcsProbeSFn(int32_t probe, uint32_t messageNumber, const xcsINSERTS* inserts,
                            ...);

// ---- Exception filtering ----------------------------------------------------------------------

inline constexpr int32_t kXehExecuteHandler = 1;
inline constexpr int32_t kXehContinueSearch = 0;

struct xehEXCEPTIONINFO {
  std::exception_ptr exception;
  int32_t component;
  int32_t function;
};

// The filter of every exported call's guard. Writes a failure record and returns
// kXehExecuteHandler (the caller then ends the process) unless a test set it otherwise.
XCS_EXPORT int32_t xehExceptionHandler(const xehEXCEPTIONINFO* info, void* frame);

// ---- Fault hook --------------------------------------------------------------------------------

// For the library's own C-heap copies: true when the next malloc is to fail. One relaxed load
// unless a test armed a fault (see xcs_test.h).
XCS_EXPORT bool xcsHeapFaultDue();

}  // extern "C"

#endif  // XCS_XCS_H
