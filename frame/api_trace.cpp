// Texts of the exported-call trace. On entry: "<name> >>", each input's value label and value,
// each output's padded label, then Compcode and Reason as outputs. On exit: "<name> <<", each
// input's padded label, each output's value label and value, then the two codes.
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

void paddedLabel(const char* name, const char* suffix) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%-14s: %s", name, suffix);
  text(buf);
}

void data(FnId fn, const void* addr, int32_t length) {
  xtr_data_api(fn.component, fn.function, addr, length);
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
    data(fn, bytes, static_cast<int32_t>(length));
  } else if (s > 0) {
    data(fn, bytes, static_cast<int32_t>(s < length ? s : length));
  } else if (length < 128) {
    data(fn, bytes, static_cast<int32_t>(length));
  } else {
    data(fn, bytes, 64);
    text("..............");
    data(fn, bytes + length - 64, 64);
  }
}

void value(FnId fn, const TraceParam& p, const char* label) {
  char buf[64];
  const char* l = label != nullptr ? label : valueLabel(p.name, buf, sizeof buf);
  switch (p.kind) {
    case TraceKind::kInt32:
    case TraceKind::kInOut:
      text(l);
      if (p.shown && p.addr != nullptr) data(fn, p.addr, 4); else text("NULL");
      break;
    case TraceKind::kInt64:
      text(l);
      if (p.shown && p.addr != nullptr) data(fn, p.addr, 8); else text("NULL");
      break;
    case TraceKind::kOptInt32:
      if (p.shown && p.addr != nullptr) {
        text(l);
        data(fn, p.addr, 4);
      } else {
        std::snprintf(buf, sizeof buf, "%s: NULL", p.name);
        text(buf);
      }
      break;
    case TraceKind::kBuffer:
      text(l);
      bufferData(fn, p.shown ? p.addr : nullptr, p.length);
      break;
    case TraceKind::kNullBuffer:
      text(l);
      text("NULL");
      break;
    case TraceKind::kRecord:
      text(l);
      if (p.shown && p.addr != nullptr) {
        data(fn, p.addr, static_cast<int32_t>(p.length));
      } else {
        text("NULL");
      }
      break;
    case TraceKind::kRefer:
      text(l);
      break;
    case TraceKind::kString: {
      const char* s = static_cast<const char*>(p.addr);
      if (!p.shown || s == nullptr) {
        std::snprintf(buf, sizeof buf, "%s: NULL", p.name);
        text(buf);
        break;
      }
      text(l);
      const void* end = std::memchr(s, '\0', static_cast<size_t>(p.length));
      size_t n = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - s)
                                : static_cast<size_t>(p.length);
      data(fn, s, static_cast<int32_t>(n));
      break;
    }
  }
}

}  // namespace

bool apiTraceOn() {
  xihTHREADBLOCK* tb = xihThreadBlock();
  if (tb == nullptr) return false;
  return (tb->traceActive != 0 && (tb->traceOptions & kXihOptApi) != 0) ||
         xihProcess.traceAll.load(std::memory_order_relaxed) != 0;
}

void writeApiEntry(FnId fn, const ApiTrace& trace) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s >>", trace.name);
  text(buf);
  for (const TraceParam& p : trace.in) value(fn, p, p.entryLabel);
  for (const TraceParam& p : trace.out) paddedLabel(p.name, "Output Parm");
  text("Compcode      : Output Parm");
  text("Reason        : Output Parm");
}

void writeApiExit(FnId fn, const ApiTrace& trace, const Codes& codes) {
  char buf[64];
  if (trace.exitPrefix != nullptr) text(trace.exitPrefix);
  std::snprintf(buf, sizeof buf, "%s <<", trace.name);
  text(buf);
  for (const TraceParam& p : trace.in) {
    if (p.exitLabel != nullptr) {
      text(p.exitLabel);
    } else if (p.kind == TraceKind::kInOut) {
      value(fn, p, nullptr);
    } else {
      paddedLabel(p.name, "Input  Parm");
    }
  }
  for (const TraceParam& p : trace.out) value(fn, p, nullptr);
  text("Compcode:");
  data(fn, &codes.cc, 4);
  text("Reason:");
  data(fn, &codes.rc, 4);
}

}  // namespace zai
