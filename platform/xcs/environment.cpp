// The common services' settings from the environment, read once when the library loads, and the
// files that trace lines and failure records are written to.
//
//   ZAI_TRACE            "stderr", or a file path opened for append. Unset: trace off.
//   ZAI_TRACE_OPTIONS    trace option bits of every new thread block, decimal or 0x hex;
//                        default 0xFFFFFFFF, everything.
//   ZAI_TRACE_DATA       S, the bytes of data that data trace shows; default -2.
//   ZAI_TRACE_ALL        1: the process-wide trace switch starts on.
//   ZAI_TRACE_LIMIT      the trace file's size limit in bytes; default 64 MiB,
//                        0 none. At the limit the file becomes NAME.1 and a new one starts.
//   ZAI_FAILURE_RECORDS  a file path where failure records are appended. Unset: they go to the
//                        trace file while trace is on, nowhere otherwise.
// Numbers are decimal, never octal (trace options also 0x hex); a setting that is not a number
// in range is ignored, with a note.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/xcs/xcs_internal.h"

namespace xcs {
namespace {

int openForAppend(const char* name, const char* variable) {
  if (std::strcmp(name, "stderr") == 0) return STDERR_FILENO;
  int fd = open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    // Say once why the output the user asked for is missing.
    std::string note = "avxxcs2: cannot open ";
    note.append(variable).append("=").append(name).append(": ").append(std::strerror(errno));
    note.push_back('\n');
    writeRecord(STDERR_FILENO, note);
  }
  return fd;
}

// A number of a setting: decimal, or hexadecimal after "0x" where `hex` allows it, from `min` to
// `max`. False, with a note on standard error naming the variable, for any other text.
bool numericSetting(const char* variable, const char* text, int64_t min, int64_t max, bool hex,
                    int64_t* value) {
  const char* first = text;
  const char* last = text + std::strlen(text);
  int base = 10;
  if (hex && last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
    first += 2;
    base = 16;
  }
  int64_t parsed = 0;
  auto [end, ec] = std::from_chars(first, last, parsed, base);
  const char* why = nullptr;
  if (ec == std::errc::result_out_of_range ||
      (ec == std::errc() && end == last && (parsed < min || parsed > max))) {
    why = "out of range";
  } else if (ec != std::errc() || end != last) {
    why = hex ? "not a decimal or 0x hexadecimal number" : "not a decimal number";
  }
  if (why == nullptr) {
    *value = parsed;
    return true;
  }
  std::string note = "avxxcs2: ";
  note.append(variable).append("=").append(text).append(": ").append(why);
  note.append(" (").append(std::to_string(min)).append(" to ").append(std::to_string(max));
  note.append("); ignored\n");
  writeRecord(STDERR_FILENO, note);
  return false;
}

Settings readSettings() {
  Settings s;
  if (const char* trace = std::getenv("ZAI_TRACE"); trace != nullptr && *trace != '\0') {
    s.traceFd = openForAppend(trace, "ZAI_TRACE");
    if (s.traceFd != STDERR_FILENO) s.tracePath = trace;
  }
  if (const char* limit = std::getenv("ZAI_TRACE_LIMIT"); limit != nullptr) {
    int64_t value = 0;
    if (numericSetting("ZAI_TRACE_LIMIT", limit, 0, INT64_MAX, false, &value)) s.traceLimit = value;
  }
  // Only a regular file is renamed at the limit: not stderr, a pipe or a device.
  struct stat st {};
  s.traceLimited = s.traceLimit > 0 && !s.tracePath.empty() && s.traceFd >= 0 &&
                   fstat(s.traceFd, &st) == 0 && S_ISREG(st.st_mode);
  if (const char* options = std::getenv("ZAI_TRACE_OPTIONS"); options != nullptr) {
    int64_t value = 0;
    if (numericSetting("ZAI_TRACE_OPTIONS", options, 0, UINT32_MAX, true, &value)) {
      s.traceOptions = static_cast<uint32_t>(value);
    }
  }
  if (const char* data = std::getenv("ZAI_TRACE_DATA"); data != nullptr) {
    int64_t value = 0;
    if (numericSetting("ZAI_TRACE_DATA", data, INT32_MIN, INT32_MAX, false, &value)) {
      s.dataTraceLength = static_cast<int32_t>(value);
    }
  }
  if (const char* all = std::getenv("ZAI_TRACE_ALL"); all != nullptr) {
    int64_t value = 0;
    if (numericSetting("ZAI_TRACE_ALL", all, INT32_MIN, INT32_MAX, false, &value)) {
      s.traceAll = value != 0;
    }
  }
  if (const char* records = std::getenv("ZAI_FAILURE_RECORDS");
      records != nullptr && *records != '\0') {
    s.failureFd = openForAppend(records, "ZAI_FAILURE_RECORDS");
  } else {
    s.failureFd = s.traceFd;
  }
  return s;
}

// The process starts as the environment says.
const Settings& loadSettings() {
  const Settings& s = *new Settings(readSettings());
  xihProcess.traceAll.store(s.traceAll ? 1 : 0);
  xihProcess.dataTraceLength.store(s.dataTraceLength);
  xtrSharedSegment->store(s.traceFd >= 0 ? 1 : 0);
  return s;
}

__attribute__((constructor)) void readSettingsAtLoad() { settings(); }

}  // namespace

const Settings& settings() {
  static const Settings& s = loadSettings();
  return s;
}

void writeRecord(int fd, std::string_view record) {
  if (fd < 0) return;
  const char* next = record.data();
  size_t left = record.size();
  while (left > 0) {
    ssize_t written = write(fd, next, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    next += written;
    left -= static_cast<size_t>(written);
  }
}

void appendThreadPrefix(std::string& out) {
  out.append("[tid ").append(std::to_string(static_cast<long>(syscall(SYS_gettid)))).append("] ");
}

}  // namespace xcs
