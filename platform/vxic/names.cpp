#include "platform/vxic/names.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "vxic.h"

namespace vxic {

std::string_view fieldText(const char* field, size_t width) {
  size_t n = strnlen(field, width);
  // Names written back are padded with blanks to the width: eight at a time first.
  while (n >= 8 && memcmp(field + n - 8, "        ", 8) == 0) n -= 8;
  while (n > 0 && field[n - 1] == ' ') --n;
  return {field, n};
}

bool blankField(const char* field, size_t width) {
  for (size_t i = 0; i < width && field[i] != 0; i++) {
    if (field[i] != ' ') return false;
  }
  return true;
}

std::string readField(const char* field, size_t width) {
  return std::string(fieldText(field, width));
}

void writeField(char* field, size_t width, std::string_view text) {
  size_t n = std::min(width, text.size());
  memcpy(field, text.data(), n);
  memset(field + n, ' ', width - n);
}

std::string qmgrNameOf(const char* name) {
  std::string s = name == nullptr ? std::string() : readField(name, VX_NAME_LENGTH);
  return s.empty() ? std::string(VX_DEFAULT_QMGR_NAME) : s;
}

namespace {

// The characters of a name, as a table looked up once per character: names are checked at every
// open.
constexpr std::array<bool, 256> kNameChars = [] {
  std::array<bool, 256> t{};
  for (int c = 'A'; c <= 'Z'; c++) t[static_cast<size_t>(c)] = true;
  for (int c = 'a'; c <= 'z'; c++) t[static_cast<size_t>(c)] = true;
  for (int c = '0'; c <= '9'; c++) t[static_cast<size_t>(c)] = true;
  for (char c : {'.', '/', '_', '%'}) t[static_cast<unsigned char>(c)] = true;
  return t;
}();

}  // namespace

bool wellFormedName(std::string_view name) {
  if (name.empty() || name.size() > VX_NAME_LENGTH) return false;
  // Without a branch per character: names are short, and nearly always well formed. Eight
  // characters a step, the loop's own count and test taken once for them.
  const auto* c = reinterpret_cast<const unsigned char*>(name.data());
  const size_t n = name.size();
  bool all = true;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    all &= kNameChars[c[i]] & kNameChars[c[i + 1]] & kNameChars[c[i + 2]] &
           kNameChars[c[i + 3]] & kNameChars[c[i + 4]] & kNameChars[c[i + 5]] &
           kNameChars[c[i + 6]] & kNameChars[c[i + 7]];
  }
  for (; i < n; i++) all &= kNameChars[c[i]];
  return all;
}

bool wellFormedPattern(std::string_view pattern) {
  if (!pattern.empty() && pattern.back() == '*') {
    pattern.remove_suffix(1);
    return pattern.empty() || wellFormedName(pattern);
  }
  return wellFormedName(pattern);
}

bool matchesPattern(std::string_view name, std::string_view pattern) {
  if (!pattern.empty() && pattern.back() == '*') {
    pattern.remove_suffix(1);
    return name.substr(0, pattern.size()) == pattern;
  }
  return name == pattern;
}

void hex8(uint64_t value, char* out) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int i = 7; i >= 0; --i, value >>= 4) out[i] = kDigits[value & 0xF];
}

namespace {

// The stamp of one second, formatted from scratch.
Stamp formatStamp(const timespec& now) {
  tm t{};
  gmtime_r(&now.tv_sec, &t);
  // Formatted into a wider buffer first: the fields have no room for a terminating null.
  char buf[32];
  Stamp s;
  snprintf(buf, sizeof buf, "%04d%02d%02d", (t.tm_year + 1900) % 10000, t.tm_mon + 1, t.tm_mday);
  memcpy(s.putDate, buf, 8);
  snprintf(buf, sizeof buf, "%02d%02d%02d00", t.tm_hour, t.tm_min, t.tm_sec);
  memcpy(s.putTime, buf, 8);
  snprintf(buf, sizeof buf, "%04d-%02d-%02d  ", (t.tm_year + 1900) % 10000, t.tm_mon + 1,
           t.tm_mday);
  memcpy(s.date, buf, 12);
  snprintf(buf, sizeof buf, "%02d.%02d.%02d", t.tm_hour, t.tm_min, t.tm_sec);
  memcpy(s.time, buf, 8);
  return s;
}

}  // namespace

Stamp stampNow() {
  // Queues are made by the thousand a second (a temporary queue for each command): the part of
  // the stamp that changes once a second is formatted once a second per thread.
  thread_local time_t cachedSecond = -1;
  thread_local Stamp cached;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec != cachedSecond) {
    cached = formatStamp(now);
    cachedSecond = now.tv_sec;
  }
  Stamp s = cached;
  int hundredths = static_cast<int>(now.tv_nsec / 10000000);
  s.putTime[6] = static_cast<char>('0' + hundredths / 10);
  s.putTime[7] = static_cast<char>('0' + hundredths % 10);
  return s;
}

void putStampNow(char* date, char* time) {
  Stamp s = stampNow();
  memcpy(date, s.putDate, 8);
  memcpy(time, s.putTime, 8);
}

}  // namespace vxic
