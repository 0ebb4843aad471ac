// The trace file and its size limit. While the file is a regular file and a limit is set, a
// record that would take the file past the limit first makes the file's old lines NAME.1 (an
// older NAME.1 goes) and starts a new NAME, whose first line says so. The new file takes the
// place of the old one on the same descriptor (dup2), so failure records that share it follow.
//
// The records are written under one lock while a limit applies: each lands whole in the file
// that counted it, in the order taken, and none is written to a file already renamed away.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "platform/xcs/xcs_internal.h"

namespace xcs {
namespace {

struct TraceFile {
  std::mutex mutex;
  int64_t written = -1;  // the bytes in the file being written; -1 until first measured
};

TraceFile& traceFile() {
  static TraceFile& file = *new TraceFile;
  return file;
}

// Renames the file to NAME.1 and starts the new one on the trace descriptor. When the rename or
// the open fails, the lines go on to the file as it is, and the limit is tried again later.
void startNewFile(const Settings& s, TraceFile& f) {
  f.written = 0;
  const std::string older = s.tracePath + ".1";
  if (std::rename(s.tracePath.c_str(), older.c_str()) != 0) return;
  int fd = open(s.tracePath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  dup2(fd, s.traceFd);
  close(fd);
  std::string note;
  appendThreadPrefix(note);
  note.append("trace continued: the file reached its limit of ")
      .append(std::to_string(s.traceLimit))
      .append(" bytes; the lines before this one are in ")
      .append(older)
      .push_back('\n');
  writeRecord(s.traceFd, note);
  f.written = static_cast<int64_t>(note.size());
}

}  // namespace

void writeTraceRecord(std::string_view record) {
  const Settings& s = settings();
  if (s.traceFd < 0) return;
  if (!s.traceLimited) {
    writeRecord(s.traceFd, record);
    return;
  }
  TraceFile& f = traceFile();
  std::lock_guard<std::mutex> lock(f.mutex);
  if (f.written < 0) {
    struct stat st {};
    f.written = fstat(s.traceFd, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
  }
  const auto size = static_cast<int64_t>(record.size());
  if (f.written > 0 && f.written + size > s.traceLimit) startNewFile(s, f);
  writeRecord(s.traceFd, record);
  f.written += size;
}

void lockTraceFile() { traceFile().mutex.lock(); }
void unlockTraceFile() { traceFile().mutex.unlock(); }

}  // namespace xcs
