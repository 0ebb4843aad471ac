// Test seams of the common services: fault injection, trace and failure-record capture. For tests
// and benchmarks only; the library's units include xcs.h alone. The seams are process-wide and
// meant for single-threaded test set-up.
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

// The n-th call (1 = the next) of that service fails with result; with sticky, every call from
// the n-th on fails. Replaces an earlier setting of the same fault.
XCS_EXPORT void xcsTestFailAfter(XcsFault fault, int64_t n, bool sticky = false,
                                 int32_t result = 0);
XCS_EXPORT void xcsTestClearFaults();
// Counts a call of the service and tells whether it is to fail (and with which result).
XCS_EXPORT bool xcsFaultDue(XcsFault fault, int32_t* result = nullptr);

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
XCS_EXPORT void xcsTestSetTrace(const XcsTraceSettings& settings);
XCS_EXPORT void xcsTestTraceOff();
// While capture is on, every trace record of every thread is kept.
XCS_EXPORT void xcsTestCaptureTrace(bool on);
XCS_EXPORT std::vector<XcsTraceRecord> xcsTestTakeTrace();
// Failure records are always kept, up to a bound; this hands them over and empties the list.
XCS_EXPORT std::vector<XcsFailureRecord> xcsTestTakeFailureRecords();
// The result xehExceptionHandler gives from now on.
XCS_EXPORT void xcsTestSetFilterResult(int32_t result);

#endif  // XCS_XCS_TEST_H
