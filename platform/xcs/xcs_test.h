// Test seams of the common services: fault injection, trace and failure-record capture. For tests
// and benchmarks only; the library's units include xcs.h alone. The seams are process-wide and
// meant for single-threaded test set-up.
//
// The library has one door for them, xcsTestControl, built in only when the build turns
// ZAI_TEST_CONTROL on (test and benchmark builds); the functions below are inline wrappers of it.
#ifndef XCS_XCS_TEST_H
#define XCS_XCS_TEST_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/xcs/xcs.h"

enum class XcsFault {
  kMemory,      // xcsGetMemFn and xcsReallocMemFn
  kHeap,        // the library's C-heap copies, through xcsHeapFaultDue
  kLockCreate,  // xcsCreateThreadMutexSemX
  kLockRequest, // xcsRequestThreadMutexSem
  kThrow,       // xcsCheckPointer throws std::runtime_error
};

struct XcsTraceRecord {
  enum class Kind { kEntry, kExit, kParms, kText, kDataApi, kData, kDataDetail };
  Kind kind;
  int32_t component;
  int32_t function;
  int32_t reason;    // kExit
  int32_t parmKind;  // kParms
  std::string text;  // kParms (formatted), kText
  std::vector<unsigned char> data;  // the data kinds
};

struct XcsFailureRecord {
  std::string sccsId;
  int32_t line;
  int32_t component;  // -1 for xcsProbeSFn
  int32_t function;
  int32_t probe;
  uint32_t messageNumber;
  bool hasInserts;
  uint64_t insert1;
  uint64_t insert2;
  std::vector<std::string> dumpLabels;
  std::vector<std::vector<unsigned char>> dumps;
};

// Switches trace on or off for the calling thread and the process, as the environment would.
struct XcsTraceSettings {
  bool threadActive = true;
  uint32_t options = 0;
  int32_t dataLength = -1;
  bool processWide = false;
  bool sharedWord = true;
};
// The operations of xcsTestControl and their arguments after op.
enum XcsTestOp : int32_t {
  kXcsTestFailAfter = 1,      // int fault, int64_t n, int sticky, int32_t result
  kXcsTestClearFaults,        // none
  kXcsTestSetTrace,           // const XcsTraceSettings*
  kXcsTestTraceOff,           // none
  kXcsTestCaptureTrace,       // int on
  kXcsTestTakeTrace,          // std::vector<XcsTraceRecord>* (receives the records)
  kXcsTestTakeFailureRecords, // std::vector<XcsFailureRecord>* (receives the records)
  kXcsTestSetFilterResult,    // int32_t result
  kXcsTestFaultDue,           // int fault, int32_t* result (or null); gives 1 when due, else 0
};

// Carries out op; returns 0 (or what the op gives), or -1 for an unknown op. The vectors handed
// over are the caller's own, so tests and library come from one build.
extern "C" XCS_EXPORT int32_t xcsTestControl(int32_t op, ...);

// The n-th call (1 = the next) of that service fails with result; with sticky, every call from
// the n-th on fails. Replaces an earlier setting of the same fault.
inline void xcsTestFailAfter(XcsFault fault, int64_t n, bool sticky = false, int32_t result = 0) {
  xcsTestControl(kXcsTestFailAfter, static_cast<int>(fault), n, sticky ? 1 : 0, result);
}
inline void xcsTestClearFaults() { xcsTestControl(kXcsTestClearFaults); }
// Counts a call of the service, as the library's hook sites do, and tells whether it is to fail
// (and with which result).
inline bool xcsFaultDue(XcsFault fault, int32_t* result = nullptr) {
  return xcsTestControl(kXcsTestFaultDue, static_cast<int>(fault), result) == 1;
}
inline void xcsTestSetTrace(const XcsTraceSettings& settings) {
  xcsTestControl(kXcsTestSetTrace, &settings);
}
inline void xcsTestTraceOff() { xcsTestControl(kXcsTestTraceOff); }
// While capture is on, every trace record of every thread is kept.
inline void xcsTestCaptureTrace(bool on) { xcsTestControl(kXcsTestCaptureTrace, on ? 1 : 0); }
inline std::vector<XcsTraceRecord> xcsTestTakeTrace() {
  std::vector<XcsTraceRecord> taken;
  xcsTestControl(kXcsTestTakeTrace, &taken);
  return taken;
}
// Failure records are always kept, up to a bound; this hands them over and empties the list.
inline std::vector<XcsFailureRecord> xcsTestTakeFailureRecords() {
  std::vector<XcsFailureRecord> taken;
  xcsTestControl(kXcsTestTakeFailureRecords, &taken);
  return taken;
}
// The result xehExceptionHandler gives from now on.
inline void xcsTestSetFilterResult(int32_t result) {
  xcsTestControl(kXcsTestSetFilterResult, result);
}

#endif  // XCS_XCS_TEST_H
