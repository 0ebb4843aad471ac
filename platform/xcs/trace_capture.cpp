// Trace switches and record capture for tests: what the environment would set, set by a test, and
// the list of trace records kept while capture is on.
#include <mutex>
#include <vector>

#include "platform/xcs/xcs_internal.h"

namespace {

struct Capture {
  std::mutex mutex;
  std::vector<XcsTraceRecord> records;
};

Capture& capture() {
  static Capture& c = *new Capture;
  return c;
}

std::atomic<bool> capturing{false};

}  // namespace

namespace xcs {

bool traceCaptureOn() { return capturing.load(std::memory_order_acquire); }

void captureTrace(XcsTraceRecord&& record) {
  Capture& c = capture();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.records.push_back(std::move(record));
}

void setTrace(const XcsTraceSettings& settings) {
  xcsInitialize(0, 0, 0, 0, 0);
  if (xihTHREADBLOCK* tb = xihThreadBlock(); tb != nullptr) {
    tb->traceActive = settings.threadActive ? 1 : 0;
    tb->traceOptions = settings.options;
  }
  xihProcess.traceAll.store(settings.processWide ? 1 : 0);
  xihProcess.dataTraceLength.store(settings.dataLength);
  xtrSharedSegment->store(settings.sharedWord ? 1 : 0);
}

void traceOff() {
  xtrSharedSegment->store(0);
  xihProcess.traceAll.store(0);
  if (xihTHREADBLOCK* tb = xihThreadBlock(); tb != nullptr) {
    tb->traceActive = 0;
    tb->traceOptions = 0;
  }
}

void setTraceCapture(bool on) { capturing.store(on, std::memory_order_release); }

std::vector<XcsTraceRecord> takeTrace() {
  Capture& c = capture();
  std::lock_guard<std::mutex> lock(c.mutex);
  std::vector<XcsTraceRecord> taken;
  taken.swap(c.records);
  return taken;
}

}  // namespace xcs
