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

// Described by an exported call only when its trace is on (the frame's describe step), so a call
// with trace off builds none: a default-made TraceParam holds nothing until a description is
// assigned to it. What is only needed for some forms (a length, fixed texts) is written only
// where a call or a check gives it, and read only where that is marked.
struct TraceParam {
  const char* name;  // as in the padded label ("BufferLength")
  const void* addr;
  TraceForm entry;
  TraceForm exit;
  uint8_t width;     // kValue: 4 or 8 bytes
  bool shown;        // the address passed its check
  bool hasLength;    // length holds the bytes the trace may read
  bool hasTexts;     // entryText and exitText hold texts (or null)
  int64_t length;    // kBuffer, kString, kDump, once hasLength
  const char* entryText;  // kText on entry; with kValue, the value label on entry
  const char* exitText;   // kText on exit

  TraceParam() = default;
  TraceParam(const char* n, TraceForm en, TraceForm ex, const void* a = nullptr, uint8_t w = 4,
             bool s = true)
      : name(n), addr(a), entry(en), exit(ex), width(w), shown(s), hasLength(false),
        hasTexts(false) {}

  void setLength(int64_t n) {
    length = n;
    hasLength = true;
  }
  const char* entryTextOrNull() const { return hasTexts ? entryText : nullptr; }
  const char* exitTextOrNull() const { return hasTexts ? exitText : nullptr; }
  TraceParam& labelOnEntry(const char* label) {
    setTexts(label, exitTextOrNull());
    return *this;
  }
  TraceParam& textOnExit(const char* text) {
    exit = TraceForm::kText;
    setTexts(entryTextOrNull(), text);
    return *this;
  }
  void setTexts(const char* onEntry, const char* onExit) {
    entryText = onEntry;
    exitText = onExit;
    hasTexts = true;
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
  return {name, TraceForm::kLabel, TraceForm::kValue, addr, 4, false};
}
inline TraceParam outValue(const char* name, const int64_t* addr) {
  return {name, TraceForm::kLabel, TraceForm::kValue, addr, 8, false};
}
// A value shown on entry and on exit (the handle of a delete), once its check passed.
inline TraceParam inOutValue(const char* name, const int32_t* addr) {
  return {name, TraceForm::kValue, TraceForm::kValue, addr, 4, false};
}
// Buffers, shown once their check passed and set the length they may show.
inline TraceParam inBuffer(const char* name, const void* addr) {
  return {name, TraceForm::kBuffer, TraceForm::kLabel, addr, 4, false};
}
inline TraceParam outBuffer(const char* name, const void* addr) {
  return {name, TraceForm::kLabel, TraceForm::kBuffer, addr, 4, false};
}
// A buffer the trace never shows: "NULL" on entry, its label on exit.
inline TraceParam inUnshownBuffer(const char* name) {
  return {name, TraceForm::kNull, TraceForm::kLabel};
}
// Null-terminated strings.
inline TraceParam inString(const char* name, const char* addr) {
  return {name, TraceForm::kString, TraceForm::kLabel, addr, 4, false};
}
inline TraceParam outString(const char* name, const char* addr) {
  return {name, TraceForm::kLabel, TraceForm::kString, addr, 4, false};
}
// Fixed texts in place of a parameter's forms.
inline TraceParam inTexts(const char* name, const char* entryText, const char* exitText) {
  TraceParam p{name, TraceForm::kText, TraceForm::kText};
  p.setTexts(entryText, exitText);
  return p;
}
// length bytes dumped on entry, once the check passed; the label on exit.
inline TraceParam inDump(const char* name, const void* addr, int64_t length) {
  TraceParam p{name, TraceForm::kDump, TraceForm::kLabel, addr, 4, false};
  p.setLength(length);
  return p;
}

struct ApiTrace {
  const ExportedCall& call;
  std::span<TraceParam* const> in;
  std::span<TraceParam* const> out;
};

void writeApiEntry(const ApiTrace& trace);
void writeApiExit(const ApiTrace& trace, const Codes& codes);

}  // namespace zai

#endif  // ZAI_FRAME_API_TRACE_H
