// The exported-call trace: each exported call lists its parameters on the way in and out.
//
// A call describes its parameters once, as TraceParam tables of inputs and outputs; the writer
// turns them into the trace texts. Values are read only where the call's own checks said they may
// be: an output's value or a buffer's bytes are shown only once its check passed (`shown`).
#ifndef ZAI_FRAME_API_TRACE_H
#define ZAI_FRAME_API_TRACE_H

#include <cstdint>
#include <span>

#include "frame/codes.h"
#include "frame/function_ids.h"

namespace zai {

enum class TraceKind : uint8_t {
  kInt32,       // 4-byte value
  kInt64,       // 8-byte value
  kBuffer,      // `length` bytes, shown by the data-length rule
  kString,      // the bytes before a null byte, at most `length`
  kOptInt32,    // a 4-byte output that may be null ("Name: NULL")
  kNullBuffer,  // a buffer the trace never shows: "NULL" on entry, input label on exit
  kInOut,       // shown by value on entry and on exit (the handle of a delete)
  kRecord,      // `length` bytes of a caller's record, shown whole
  kRefer,       // not shown: `entryLabel` alone stands for it on entry
};

struct TraceParam {
  const char* name;  // as in the padded label ("BufferLength")
  TraceKind kind;
  const void* addr;
  int64_t length = 0;            // kBuffer, kString: bytes the trace may read
  bool shown = true;             // the address passed its check
  const char* entryLabel = nullptr;  // replaces the value label on entry
  const char* exitLabel = nullptr;   // replaces the padded input label on exit
};

inline TraceParam traceInt(const char* name, const int32_t& value) {
  return {name, TraceKind::kInt32, &value};
}
inline TraceParam traceInt64(const char* name, const int64_t& value) {
  return {name, TraceKind::kInt64, &value};
}
// An output, shown once its check passed.
inline TraceParam traceOut(const char* name, const int32_t* addr) {
  return {name, TraceKind::kInt32, addr, 0, false};
}
inline TraceParam traceOut64(const char* name, const int64_t* addr) {
  return {name, TraceKind::kInt64, addr, 0, false};
}
inline TraceParam traceOptOut(const char* name, const int32_t* addr) {
  return {name, TraceKind::kOptInt32, addr, 0, false};
}
// A buffer, shown once its check passed and set the length it may show.
inline TraceParam traceBuffer(const char* name, const void* addr) {
  return {name, TraceKind::kBuffer, addr, 0, false};
}

// A record shown whole on entry once its check passed; on exit `exitLabel` replaces the input label.
inline TraceParam traceRecord(const char* name, const void* addr, int64_t length,
                              const char* exitLabel) {
  return {name, TraceKind::kRecord, addr, length, false, nullptr, exitLabel};
}
// A parameter the trace does not show, named on entry and on exit by fixed texts.
inline TraceParam traceRefer(const char* name, const char* entryText, const char* exitText) {
  return {name, TraceKind::kRefer, nullptr, 0, true, entryText, exitText};
}

struct ApiTrace {
  const char* name;  // "vxCreateBag"
  std::span<TraceParam> in;
  std::span<TraceParam> out;
  const char* exitPrefix = nullptr;  // a text written before the exit trace
  bool exitRecordsZero = false;      // the exit record carries reason 0 whatever the call gave
};

// Whether the calling thread writes the exported-call trace now.
bool apiTraceOn();
void writeApiEntry(FnId fn, const ApiTrace& trace);
void writeApiExit(FnId fn, const ApiTrace& trace, const Codes& codes);

}  // namespace zai

#endif  // ZAI_FRAME_API_TRACE_H
