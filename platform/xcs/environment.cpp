// The common services' settings from the environment, read once when the library loads, and the
// files that trace lines and failure records are written to.
//
//   ZAI_TRACE            "stderr", or a file path opened for append. Unset: trace off.
//   ZAI_TRACE_OPTIONS    trace option bits of every new thread block (strtoul, base 0);
//                        default 0xFFFFFFFF, everything.
//   ZAI_TRACE_DATA       S, the bytes of data that data trace shows; default -2.
//   ZAI_TRACE_ALL        1: the process-wide trace switch starts on.
//   ZAI_TRACE_LIMIT      the trace file's size limit in bytes (strtoll, base 0); default 64 MiB,
//                        0 none. At the limit the file becomes NAME.1 and a new one starts.
//   ZAI_FAILURE_RECORDS  a file path where failure records are appended. Unset: they go to the
//                        trace file while trace is on, nowhere otherwise.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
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

Settings readSettings() {
  Settings s;
  if (const char* trace = std::getenv("ZAI_TRACE"); trace != nullptr && *trace != '\0') {
    s.traceFd = openForAppend(trace, "ZAI_TRACE");
    if (s.traceFd != STDERR_FILENO) s.tracePath = trace;
  }
  if (const char* limit = std::getenv("ZAI_TRACE_LIMIT"); limit != nullptr) {
    char* end = nullptr;
    long long value = std::strtoll(limit, &end, 0);
    if (end != limit && value >= 0) s.traceLimit = value;
  }
  // Only a regular file is renamed at the limit: not stderr, a pipe or a device.
  struct stat st {};
  s.traceLimited = s.traceLimit > 0 && !s.tracePath.empty() && s.traceFd >= 0 &&
                   fstat(s.traceFd, &st) == 0 && S_ISREG(st.st_mode);
  if (const char* options = std::getenv("ZAI_TRACE_OPTIONS"); options != nullptr) {
    char* end = nullptr;
    unsigned long value = std::strtoul(options, &end, 0);
    if (end != options) s.traceOptions = static_cast<uint32_t>(value);
  }
  if (const char* data = std::getenv("ZAI_TRACE_DATA"); data != nullptr) {
    char* end = nullptr;
    long value = std::strtol(data, &end, 0);
    if (end != data) s.dataTraceLength = static_cast<int32_t>(value);
  }
  if (const char* all = std::getenv("ZAI_TRACE_ALL"); all != nullptr) {
    s.traceAll = std::strtol(all, nullptr, 0) != 0;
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
