// The exported-call trace: each exported call lists its parameters on the way in and out.
//
// A call names its parameters once, as TraceParam values, each with the form it takes on entry
// and the form it takes on exit; one writer turns them into the trace texts. Values are read only
// where the call's own checks said they may be: an output's value or a buffer's bytes are shown
// only once its check passed and marked it `shown`.
#ifndef ZAI_FRAME_API_TRACE_H
#define ZAI_FRAME_API_TRACE_H

#include <cstdint>
#include <span>

#include "frame/codes.h"
#include "frame/exported_calls.h"
#include "platform/xcs/xcs.h"

namespace zai {

// What a parameter writes on entry or on exit.
enum class TraceForm : uint8_t {
  kValue,   // value label and value (width bytes); the one text "Name: NULL" while not shown
  kLabel,   // the padded label: "Name          : Input  Parm" (inputs) or ": Output Parm"
  kText,    // a fixed text of its own
  kNull,    // value label and "NULL"
  kBuffer,  // value label and `length` bytes by the data-trace length; "NULL" when none
  kString,  // value label and the bytes before the null byte; "Name: NULL" while not shown
  kDump,    // value label and `length` bytes as they are
};

struct TraceParam {
  const char* name;  // as in the padded label ("BufferLength")
  TraceForm entry;
  TraceForm exit;
  const void* addr = nullptr;
  int32_t width = 4;           // kValue: 4 or 8 bytes
  int64_t length = 0;          // kBuffer, kString, kDump: bytes the trace may read
  bool shown = true;           // the address passed its check
  const char* entryText = nullptr;  // kText on entry; with kValue, the value label on entry
  const char* exitText = nullptr;   // kText on exit

  TraceParam& labelOnEntry(const char* label) {
    entryText = label;
    return *this;
  }
  TraceParam& textOnExit(const char* text) {
    exit = TraceForm::kText;
    exitText = text;
    return *this;
  }
};

// An input value: its value on entry, its label on exit.
inline TraceParam inValue(const char* name, const int32_t& value) {
  return {name, TraceForm::kValue, TraceForm::kLabel, &value};
}
inline TraceParam inValue(const char* name, const int64_t& value) {
  return {name, TraceForm::kValue, TraceForm::kLabel, &value, 8};
}
// An output value: its label on entry, its value on exit once its check passed.
inline TraceParam outValue(const char* name, const int32_t* addr) {
  return {name, TraceForm::kLabel, TraceForm::kValue, addr, 4, 0, false};
}
inline TraceParam outValue(const char* name, const int64_t* addr) {
  return {name, TraceForm::kLabel, TraceForm::kValue, addr, 8, 0, false};
}
// A value shown on entry and on exit (the handle of a delete), once its check passed.
inline TraceParam inOutValue(const char* name, const int32_t* addr) {
  return {name, TraceForm::kValue, TraceForm::kValue, addr, 4, 0, false};
}
// Buffers, shown once their check passed and set the length they may show.
inline TraceParam inBuffer(const char* name, const void* addr) {
  return {name, TraceForm::kBuffer, TraceForm::kLabel, addr, 4, 0, false};
}
inline TraceParam outBuffer(const char* name, const void* addr) {
  return {name, TraceForm::kLabel, TraceForm::kBuffer, addr, 4, 0, false};
}
// A buffer the trace never shows: "NULL" on entry, its label on exit.
inline TraceParam inUnshownBuffer(const char* name) {
  return {name, TraceForm::kNull, TraceForm::kLabel};
}
// Null-terminated strings.
inline TraceParam inString(const char* name, const char* addr) {
  return {name, TraceForm::kString, TraceForm::kLabel, addr, 4, 0, false};
}
inline TraceParam outString(const char* name, const char* addr) {
  return {name, TraceForm::kLabel, TraceForm::kString, addr, 4, 0, false};
}
// Fixed texts in place of a parameter's forms.
inline TraceParam inTexts(const char* name, const char* entryText, const char* exitText) {
  return {name, TraceForm::kText, TraceForm::kText, nullptr, 4, 0, true, entryText, exitText};
}
// length bytes dumped on entry, once the check passed; the label on exit.
inline TraceParam inDump(const char* name, const void* addr, int64_t length) {
  return {name, TraceForm::kDump, TraceForm::kLabel, addr, 4, length, false};
}

struct ApiTrace {
  const ExportedCall& call;
  std::span<TraceParam* const> in;
  std::span<TraceParam* const> out;
};

// Whether the thread of block tb (null: a thread without one) writes the exported-call trace now.
inline bool apiTraceOn(const xihTHREADBLOCK* tb) {
  if (tb == nullptr) return false;
  return (tb->traceActive != 0 && (tb->traceOptions & kXihOptApi) != 0) ||
         xihProcess.traceAll.load(std::memory_order_relaxed) != 0;
}
void writeApiEntry(const ApiTrace& trace);
void writeApiExit(const ApiTrace& trace, const Codes& codes);

}  // namespace zai

#endif  // ZAI_FRAME_API_TRACE_H
