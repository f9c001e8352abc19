/*
 * Reports whether the processor offers AVX2 together with BMI and POPCNT.
 */
#include "platform/cpu.h"

namespace quiplet {

bool cpu_runs_avx2() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("popcnt");
}

}  // namespace quiplet
