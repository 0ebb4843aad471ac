// Texts of the exported-call trace. On entry: "<name> >>", each input in its entry form, each
// output in its entry form, then Compcode and Reason as outputs. On exit: "<name> <<", each input
// in its exit form, each output in its exit form, then the two codes.
#include "frame/api_trace.h"

#include <cstdio>
#include <cstring>

#include "platform/xcs/xcs.h"

namespace zai {
namespace {

// Value labels that differ in letter case from the padded names.
const char* valueLabel(const char* name, char* buf, size_t size) {
  if (std::strcmp(name, "BufferLength") == 0) return "Bufferlength:";
  if (std::strcmp(name, "Stringlength") == 0) return "StringLength:";
  if (std::strcmp(name, "DataLength") == 0) return "Datalength:";
  std::snprintf(buf, size, "%s:", name);
  return buf;
}

void text(const char* s) { xtr_text_api(s); }

void data(FnId fn, const void* addr, int64_t length) {
  xtr_data_api(fn.component, fn.function, addr, static_cast<int32_t>(length));
}

// The bytes of a buffer of `length` usable bytes, by the data-trace length S.
void bufferData(FnId fn, const void* addr, int64_t length) {
  if (addr == nullptr || length <= 0) {
    text("NULL");
    return;
  }
  const auto* bytes = static_cast<const unsigned char*>(addr);
  int32_t s = xihProcess.dataTraceLength.load(std::memory_order_relaxed);
  if (s == 0) {
    text("< Data suppressed >");
  } else if (s == -1) {
    data(fn, bytes, length);
  } else if (s > 0) {
    data(fn, bytes, s < length ? s : length);
  } else if (length < 128) {
    data(fn, bytes, length);
  } else {
    data(fn, bytes, 64);
    text("..............");
    data(fn, bytes + length - 64, 64);
  }
}

// "Name: NULL", the one text of a value the trace may not read.
void nullValue(const TraceParam& p) {
  char label[48];
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s NULL", valueLabel(p.name, label, sizeof label));
  text(buf);
}

void write(FnId fn, const TraceParam& p, TraceForm form, const char* own, bool input) {
  char buf[64];
  bool readable = p.shown && p.addr != nullptr;
  switch (form) {
    case TraceForm::kLabel:
      std::snprintf(buf, sizeof buf, "%-14s: %s", p.name, input ? "Input  Parm" : "Output Parm");
      text(buf);
      return;
    case TraceForm::kText:
      text(own);
      return;
    case TraceForm::kValue:
    case TraceForm::kString:
      if (!readable) return nullValue(p);
      break;
    default:
      break;
  }
  const char* label = form == TraceForm::kValue && own != nullptr
                          ? own
                          : valueLabel(p.name, buf, sizeof buf);
  text(label);
  switch (form) {
    case TraceForm::kValue:
      data(fn, p.addr, p.width);
      break;
    case TraceForm::kNull:
      text("NULL");
      break;
    case TraceForm::kBuffer:
      bufferData(fn, p.shown ? p.addr : nullptr, p.length);
      break;
    case TraceForm::kDump:
      if (readable && p.length > 0) data(fn, p.addr, p.length); else text("NULL");
      break;
    case TraceForm::kString: {
      const auto* s = static_cast<const char*>(p.addr);
      const void* end = std::memchr(s, '\0', static_cast<size_t>(p.length));
      data(fn, s, end != nullptr ? static_cast<const char*>(end) - s : p.length);
      break;
    }
    default:
      break;
  }
}

void writeCodesOut() {
  text("Compcode      : Output Parm");
  text("Reason        : Output Parm");
}

}  // namespace

void writeApiEntry(const ApiTrace& trace) {
  FnId fn = trace.call.fn;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s >>", trace.call.traceName);
  text(buf);
  for (const TraceParam* p : trace.in) write(fn, *p, p->entry, p->entryText, true);
  for (const TraceParam* p : trace.out) write(fn, *p, p->entry, p->entryText, false);
  writeCodesOut();
}

void writeApiExit(const ApiTrace& trace, const Codes& codes) {
  FnId fn = trace.call.fn;
  char buf[64];
  if (trace.call.exitPrefix != nullptr) text(trace.call.exitPrefix);
  std::snprintf(buf, sizeof buf, "%s <<", trace.call.traceName);
  text(buf);
  for (const TraceParam* p : trace.in) write(fn, *p, p->exit, p->exitText, true);
  for (const TraceParam* p : trace.out) write(fn, *p, p->exit, p->exitText, false);
  text("Compcode:");
  data(fn, &codes.cc, 4);
  text("Reason:");
  data(fn, &codes.rc, 4);
}

}  // namespace zai
