// Declarations shared between the files of the common services. Not for users of avxxcs2: nothing
// here is exported from the shared library.
#ifndef XCS_XCS_INTERNAL_H
#define XCS_XCS_INTERNAL_H

#include <link.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/xcs/xcs.h"

namespace xcs {

// ---- Environment (environment.cpp) -------------------------------------------------------------

// The settings the environment gives, read once when the library loads.
struct Settings {
  int traceFd = -1;                     // -1: no trace file, trace off
  uint32_t traceOptions = 0xFFFFFFFFu;  // given to every new thread block while trace is on
  int32_t dataTraceLength = -2;
  bool traceAll = false;
  int failureFd = -1;  // where failure records are written; -1: nowhere
};
const Settings& settings();

// Writes a whole record with one write call; the files are opened for append, so records of
// different threads never interleave.
void writeRecord(int fd, std::string_view record);

// Appends "[tid N] " for the calling thread.
void appendThreadPrefix(std::string& out);

// ---- Fault injection (faults.cpp) -------------------------------------------------------------

// True while any fault is armed.
extern std::atomic<bool> faultsArmed;

// xcsFaultDue for the library's own calls: the flag is read here, without a call through the PLT.
inline bool faultDue(XcsFault fault, int32_t* result = nullptr) {
  return faultsArmed.load(std::memory_order_relaxed) && xcsFaultDue(fault, result);
}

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

// ---- Failure records (failure_records.cpp) -----------------------------------------------------

// Completes the record with the thread's saved source context, writes it out and keeps it.
void recordFailure(XcsFailureRecord&& record);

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

// The kernel's answer for a non-empty range; one system call in the usual case.
bool kernelAllows(uintptr_t begin, uintptr_t end, Access access);

// The two ways kernelAllows asks, exposed for tests.
enum class ProbeAnswer { kYes, kNo, kUnknown };
ProbeAnswer populateProbe(uintptr_t begin, uintptr_t end, Access access);
bool mapsProbe(uintptr_t begin, uintptr_t end, Access access);

}  // namespace xcs

#endif  // XCS_XCS_INTERNAL_H
