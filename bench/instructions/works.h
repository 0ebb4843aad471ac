// The works whose instructions count_instructions.sh counts. Each work_* function runs its work
// `n` times and is what callgrind collects (--toggle-collect); set-up happens outside it.
#ifndef ZAI_BENCH_INSTRUCTIONS_WORKS_H
#define ZAI_BENCH_INSTRUCTIONS_WORKS_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace works {

inline constexpr int32_t kUserSelector = 7;
inline constexpr int32_t kStringSelector = 2001;
inline constexpr char kString16[] = "0123456789abcdef";  // 16 bytes

// argv[1] names the work, argv[2] the number of times (default 10000).
inline int32_t timesFrom(int argc, char** argv) {
  return argc > 2 ? static_cast<int32_t>(std::atoi(argv[2])) : 10000;
}

// Tells of a set-up call that failed; true when it did.
inline bool setUpFailed(const char* call, int32_t cc, int32_t rc) {
  if (cc == 0) return false;
  std::fprintf(stderr, "%s: reason %d\n", call, static_cast<int>(rc));
  return true;
}

inline int unknownWork(const char* name) {
  std::fprintf(stderr, "unknown work: %s\n", name);
  return 2;
}

}  // namespace works

#endif  // ZAI_BENCH_INSTRUCTIONS_WORKS_H
