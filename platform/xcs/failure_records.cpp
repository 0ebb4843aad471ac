// Failure records: what the library writes when it meets a state it cannot go on from. Each one is
// kept in memory (the last kKeptRecords, for tests) and written as a readable block to the
// failure record file, e.g.
//   [tid 1234] failure record 2024-05-01T10:22:03Z pid 1234
//     probe 12  component 25  function 93  message 0x20806170
//     source @(#) bag/bag.cpp line 120
//     inserts 0x1 0x2
//     dump "item" (4 bytes):
//     00000000  02 00 00 00  ...   |....|
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/xcs/xcs_internal.h"

namespace {

constexpr size_t kKeptRecords = 256;
constexpr int kMaxAreas = 16;  // areas taken from xcsProbeSFn's list at most

struct Store {
  std::mutex mutex;
  std::deque<XcsFailureRecord> records;
};

Store& store() {
  static Store& s = *new Store;
  return s;
}

// The source unit and line saved for the thread's next failure record.
struct FileContext {
  char sccsId[256];
  int32_t line;
  bool saved;
};
thread_local FileContext fileContext;

std::string hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

std::string describe(const XcsFailureRecord& r) {
  std::string out;
  xcs::appendThreadPrefix(out);
  char when[32] = "";
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm utc{};
  if (gmtime_r(&now.tv_sec, &utc) != nullptr) std::strftime(when, sizeof when, "%FT%TZ", &utc);
  out.append("failure record ").append(when).append(" pid ").append(std::to_string(getpid()));
  out.append("\n  probe ").append(std::to_string(r.probe));
  out.append("  component ").append(std::to_string(r.component));
  out.append("  function ").append(std::to_string(r.function));
  out.append("  message ").append(hex(r.messageNumber)).append("\n");
  if (!r.sccsId.empty() || r.line != 0) {
    out.append("  source ").append(r.sccsId).append(" line ").append(std::to_string(r.line));
    out.append("\n");
  }
  if (r.hasInserts) out.append("  inserts ").append(hex(r.insert1) + " " + hex(r.insert2) + "\n");
  for (size_t i = 0; i < r.dumps.size(); ++i) {
    out.append("  dump \"").append(r.dumpLabels[i]).append("\" (");
    out.append(std::to_string(r.dumps[i].size())).append(" bytes):\n");
    xcs::appendHexDump(out, r.dumps[i].data(), r.dumps[i].size());
  }
  return out;
}

// Copies an area to dump; an area that cannot be read is recorded empty rather than crash here.
void addDump(XcsFailureRecord& r, std::string label, const void* area, size_t length) {
  std::vector<unsigned char> bytes;
  auto begin = reinterpret_cast<uintptr_t>(area);
  if (length > 0 && xcs::rangeAccessible(begin, length, xcs::Access{true, false})) {
    const auto* p = static_cast<const unsigned char*>(area);
    bytes.assign(p, p + length);
  }
  r.dumpLabels.push_back(std::move(label));
  r.dumps.push_back(std::move(bytes));
}

XcsFailureRecord newRecord(int32_t component, int32_t function, int32_t probe,
                           uint32_t messageNumber, const xcsINSERTS* inserts) {
  XcsFailureRecord r{};
  r.component = component;
  r.function = function;
  r.probe = probe;
  r.messageNumber = messageNumber;
  r.hasInserts = inserts != nullptr;
  if (inserts != nullptr) {
    r.insert1 = inserts->numeric1;
    r.insert2 = inserts->numeric2;
  }
  return r;
}

}  // namespace

namespace xcs {

void recordFailure(XcsFailureRecord&& record) {
  FileContext& context = fileContext;
  if (context.saved) {
    record.sccsId = context.sccsId;
    record.line = context.line;
    context.saved = false;
  }
  const Settings& files = settings();
  if (files.failureFd == files.traceFd) {
    writeTraceRecord(describe(record));  // counted towards the trace file's limit
  } else {
    writeRecord(files.failureFd, describe(record));
  }
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.records.size() == kKeptRecords) s.records.pop_front();
  s.records.push_back(std::move(record));
}

std::vector<XcsFailureRecord> takeFailureRecords() {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::vector<XcsFailureRecord> taken(std::make_move_iterator(s.records.begin()),
                                      std::make_move_iterator(s.records.end()));
  s.records.clear();
  return taken;
}

}  // namespace xcs

void xcsSaveFileContextSccsId(const char* sccsId, int32_t line) {
  FileContext& context = fileContext;
  std::snprintf(context.sccsId, sizeof context.sccsId, "%s", sccsId != nullptr ? sccsId : "");
  context.line = line;
  context.saved = true;
}

int32_t xcsBuildDumpPtrFmt(xcsDUMPDESC* result, int32_t, const char* label, const void* area,
                           size_t length, int32_t, int32_t) {
  if (result == nullptr) return kXcsBadPointer;
  result->label = label;
  result->area = area;
  result->length = length;
  return 0;
}

void xcsProbeFn(int32_t component, int32_t function, int32_t probe, uint32_t messageNumber,
                const xcsINSERTS* inserts, const xcsDUMPDESC* dump, int32_t, int32_t) {
  try {
    XcsFailureRecord r = newRecord(component, function, probe, messageNumber, inserts);
    if (dump != nullptr) {
      addDump(r, dump->label != nullptr ? dump->label : "", dump->area, dump->length);
    }
    xcs::recordFailure(std::move(r));
  } catch (...) {
    // Out of memory: the record is lost.
  }
}

// Component and function are -1: the short form names neither.
void xcsProbeSFn(int32_t probe, uint32_t messageNumber, const xcsINSERTS* inserts, ...) {
  va_list areas;
  va_start(areas, inserts);
  try {
    XcsFailureRecord r = newRecord(-1, -1, probe, messageNumber, inserts);
    for (int i = 1; i <= kMaxAreas; ++i) {
      const void* area = va_arg(areas, const void*);
      if (area == nullptr) break;
      size_t length = va_arg(areas, size_t);
      addDump(r, "area " + std::to_string(i), area, length);
    }
    xcs::recordFailure(std::move(r));
  } catch (...) {
    // Out of memory: the record is lost.
  }
  va_end(areas);
}
