// The address ranges whose protection or mapping the program changed (mapping_interposers.cpp
// records them), so that the pointer check's fast paths never answer for them.
//
// The ranges are page-aligned, sorted and disjoint, at most kMaxRanges of them; when one more
// would not fit, the two closest are joined with the gap between them, which only sends more
// pages to the kernel. Changes are made under a lock; checks read without one, under a sequence
// count that is odd while a change is being written. A count of 0 means nothing was ever changed,
// so that a program that changes nothing pays one load per check.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/xcs/xcs_internal.h"

namespace xcs {
namespace {

constexpr int kMaxRanges = 128;
constexpr uint32_t kEverything = 0x80000000u;  // set: every range counts as changed

struct Range {
  uintptr_t begin;
  uintptr_t end;
};

struct ChangedRanges {
  std::mutex lock;
  std::atomic<int32_t> count{0};
  std::atomic<uintptr_t> begins[kMaxRanges];
  std::atomic<uintptr_t> ends[kMaxRanges];
};

// Never destroyed: the program may change mappings during its exit handlers.
ChangedRanges& changed() {
  static ChangedRanges& ranges = *new ChangedRanges;
  return ranges;
}

uintptr_t pageMask() {
  static const uintptr_t mask = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)) - 1;
  return mask;
}

int readRanges(const ChangedRanges& c, Range* out) {
  int n = c.count.load(std::memory_order_relaxed);
  for (int i = 0; i < n; ++i) {
    out[i] = Range{c.begins[i].load(std::memory_order_relaxed),
                   c.ends[i].load(std::memory_order_relaxed)};
  }
  return n;
}

// Writes a new list under the odd sequence count. Each word is stored with release, so a check
// that reads a new word (with acquire) also sees the odd count behind it, and tries again.
void writeRanges(ChangedRanges& c, const Range* ranges, int n) {
  uint32_t s = changeSequence.load(std::memory_order_relaxed);
  changeSequence.store((s & kEverything) | ((s + 1) & ~kEverything), std::memory_order_relaxed);
  for (int i = 0; i < n; ++i) {
    c.begins[i].store(ranges[i].begin, std::memory_order_release);
    c.ends[i].store(ranges[i].end, std::memory_order_release);
  }
  c.count.store(n, std::memory_order_release);
  changeSequence.store((s & kEverything) | ((s + 2) & ~kEverything), std::memory_order_release);
}

}  // namespace

constinit std::atomic<uint32_t> changeSequence{0};

void recordChange(uintptr_t begin, uintptr_t end) {
  begin &= ~pageMask();
  end = end > UINTPTR_MAX - pageMask() ? UINTPTR_MAX & ~pageMask() : (end + pageMask()) & ~pageMask();
  if (begin >= end) return;
  ChangedRanges& c = changed();
  std::lock_guard<std::mutex> hold(c.lock);
  Range ranges[kMaxRanges + 1];
  int n = readRanges(c, ranges);
  // Join every range that overlaps or touches the new one into it.
  int out = 0;
  Range joined{begin, end};
  for (int i = 0; i < n; ++i) {
    if (ranges[i].end < joined.begin || ranges[i].begin > joined.end) {
      ranges[out++] = ranges[i];
    } else {
      joined.begin = std::min(joined.begin, ranges[i].begin);
      joined.end = std::max(joined.end, ranges[i].end);
    }
  }
  Range* at = std::lower_bound(ranges, ranges + out, joined,
                               [](const Range& a, const Range& b) { return a.begin < b.begin; });
  std::copy_backward(at, ranges + out, ranges + out + 1);
  *at = joined;
  ++out;
  if (out > kMaxRanges) {
    int closest = 0;
    for (int i = 1; i + 1 < out; ++i) {
      if (ranges[i + 1].begin - ranges[i].end < ranges[closest + 1].begin - ranges[closest].end) {
        closest = i;
      }
    }
    ranges[closest].end = ranges[closest + 1].end;
    std::copy(ranges + closest + 2, ranges + out, ranges + closest + 1);
    --out;
  }
  writeRanges(c, ranges, out);
}

void forgetChanges(uintptr_t begin, uintptr_t end) {
  ChangedRanges& c = changed();
  if (changeSequence.load(std::memory_order_acquire) == 0) return;
  std::lock_guard<std::mutex> hold(c.lock);
  Range ranges[kMaxRanges];
  int n = readRanges(c, ranges);
  Range kept[kMaxRanges];
  int out = 0;
  for (int i = 0; i < n; ++i) {
    const Range& r = ranges[i];
    if (r.end <= begin || r.begin >= end) {
      kept[out++] = r;
      continue;
    }
    int parts = (r.begin < begin ? 1 : 0) + (r.end > end ? 1 : 0);
    if (out + parts + (n - i - 1) > kMaxRanges) return;  // no room to split: stay cautious
    if (r.begin < begin) kept[out++] = Range{r.begin, begin};
    if (r.end > end) kept[out++] = Range{end, r.end};
  }
  writeRanges(c, kept, out);
}

void treatEverythingAsChanged() {
  ChangedRanges& c = changed();
  std::lock_guard<std::mutex> hold(c.lock);
  changeSequence.fetch_or(kEverything, std::memory_order_release);
}

bool rangeChangedAfterAll(uintptr_t begin, uintptr_t end) {
  const ChangedRanges& c = changed();
  for (;;) {
    uint32_t s = changeSequence.load(std::memory_order_acquire);
    if ((s & kEverything) != 0) return true;
    if ((s & 1) != 0) {
      sched_yield();
      continue;
    }
    // The last range that begins before end is the only one that can overlap.
    int lo = 0;
    int hi = std::min(c.count.load(std::memory_order_acquire), kMaxRanges);
    while (lo < hi) {
      int mid = lo + (hi - lo) / 2;
      if (c.begins[mid].load(std::memory_order_acquire) < end) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    bool overlaps = lo > 0 && c.ends[lo - 1].load(std::memory_order_acquire) > begin;
    if (changeSequence.load(std::memory_order_relaxed) == s) return overlaps;
  }
}

// A change being written when another thread forks would leave the child's count odd for good.
void lockChangedRanges() { changed().lock.lock(); }
void unlockChangedRanges() { changed().lock.unlock(); }

int changedRangeCount() { return changed().count.load(std::memory_order_acquire); }

}  // namespace xcs
