// Trace records: function entry and exit, parameter lines, API text and data dumps. Each record
// goes to the trace file (one write call) and, while a test captures, to the capture list.
//
// The lines, for thread 1234, component 25, function 93:
//   [tid 1234] { 25.93                                  entry
//   [tid 1234] } 25.93 rc=2320                          exit, with the reason code
//   [tid 1234] 25.93 parm 3: options:0                  parameter line of kind 3
//   [tid 1234] api: vxCreateBag >>                      API text
//   [tid 1234] data 25.93 (4 bytes):                    data (also "data-api", "data-detail 2"),
//     00000000  02 00 00 00  ...             |....|     followed by its hex and character rows
#include <cstdarg>
#include <cstdio>

#include "platform/xcs/xcs_internal.h"

namespace {

using Kind = XcsTraceRecord::Kind;

// Writes the line (built only when there is a trace file) and captures the record.
template <typename BuildLine, typename BuildRecord>
void emit(BuildLine buildLine, BuildRecord buildRecord) {
  try {
    if (xcs::settings().traceFd >= 0) {
      std::string line;
      xcs::appendThreadPrefix(line);
      buildLine(line);
      xcs::writeTraceRecord(line);
    }
    if (xcs::traceCaptureOn()) {
      XcsTraceRecord record{};
      buildRecord(record);
      xcs::captureTrace(std::move(record));
    }
  } catch (...) {
    // Out of memory while tracing: the record is lost, the caller goes on.
  }
}

std::string componentFunction(int32_t component, int32_t function) {
  return std::to_string(component) + "." + std::to_string(function);
}

void traceData(Kind kind, std::string_view title, int32_t component, int32_t function,
               const void* addr, int32_t length) {
  const auto* bytes = static_cast<const unsigned char*>(addr);
  size_t count = bytes == nullptr || length <= 0 ? 0 : static_cast<size_t>(length);
  emit(
      [&](std::string& line) {
        line.append(title).append(" ").append(componentFunction(component, function));
        if (count == 0) {
          line.append(" (no data)\n");
          return;
        }
        line.append(" (").append(std::to_string(count)).append(" bytes):\n");
        xcs::appendHexDump(line, bytes, count);
      },
      [&](XcsTraceRecord& record) {
        record.kind = kind;
        record.component = component;
        record.function = function;
        record.data.assign(bytes, bytes + count);
      });
}

}  // namespace

void xtr_FNC_entry(xihTHREADBLOCK*, int32_t component, int32_t function) {
  emit(
      [&](std::string& line) {
        line.append("{ ").append(componentFunction(component, function)).push_back('\n');
      },
      [&](XcsTraceRecord& record) {
        record.kind = Kind::kEntry;
        record.component = component;
        record.function = function;
      });
}

void xtr_FNC_retcode(xihTHREADBLOCK*, int32_t component, int32_t function, int32_t reason) {
  emit(
      [&](std::string& line) {
        line.append("} ").append(componentFunction(component, function));
        line.append(" rc=").append(std::to_string(reason)).push_back('\n');
      },
      [&](XcsTraceRecord& record) {
        record.kind = Kind::kExit;
        record.component = component;
        record.function = function;
        record.reason = reason;
      });
}

void xtr_parms(const char* format, ...) {
  constexpr size_t kParmLineMax = 2048;
  char text[kParmLineMax];
  text[0] = '\0';
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
  }
  const xihTHREADBLOCK* tb = xihThreadBlock();
  int32_t component = tb != nullptr ? tb->parmComponent : 0;
  int32_t function = tb != nullptr ? tb->parmFunction : 0;
  int32_t kind = tb != nullptr ? tb->parmKind : 0;
  emit(
      [&](std::string& line) {
        line.append(componentFunction(component, function));
        line.append(" parm ").append(std::to_string(kind)).append(": ").append(text);
        line.push_back('\n');
      },
      [&](XcsTraceRecord& record) {
        record.kind = Kind::kParms;
        record.component = component;
        record.function = function;
        record.parmKind = kind;
        record.text = text;
      });
}

void xtr_text_api(const char* text) {
  const char* shown = text != nullptr ? text : "(null)";
  emit([&](std::string& line) { line.append("api: ").append(shown).push_back('\n'); },
       [&](XcsTraceRecord& record) {
         record.kind = Kind::kText;
         record.text = shown;
       });
}

void xtr_data_api(int32_t component, int32_t function, const void* addr, int32_t length) {
  traceData(Kind::kDataApi, "data-api", component, function, addr, length);
}

void xtr_data(int32_t component, int32_t function, const void* addr, int32_t length) {
  traceData(Kind::kData, "data", component, function, addr, length);
}

void xtr_data_detail(int32_t component, int32_t function, int32_t level, const void* addr,
                     int32_t length) {
  char title[32];
  std::snprintf(title, sizeof title, "data-detail %d", static_cast<int>(level));
  traceData(Kind::kDataDetail, title, component, function, addr, length);
}
