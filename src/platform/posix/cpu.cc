// The C library has asked the processor once, while the program was being
// loaded, and keeps the answers. The compiler's own query
// (__builtin_cpu_supports) would link a start-up routine of its runtime
// that asks again on every run, whether or not anything is counted, and
// each question costs a trap to the host on a virtual machine.
#include "platform/cpu.h"

// The header's inline functions are written in C (_Bool), which clang
// refuses in C++; clang builds (the fuzz targets) take the compiler's query.
#if defined(__x86_64__) && !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define QUIPLET_LIBC_CPU_FEATURES 1
#endif

namespace quiplet {

bool cpu_runs_avx2() {
#if defined(QUIPLET_LIBC_CPU_FEATURES)
  return CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(BMI1) && CPU_FEATURE_ACTIVE(POPCNT);
#elif defined(__x86_64__)
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("popcnt");
#else
  return false;
#endif
}

}  // namespace quiplet
