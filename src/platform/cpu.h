// What the processor can run, as the system reports it.
#pragma once

namespace quiplet {

/// True when the processor has AVX2, BMI1 and POPCNT and the system keeps
/// the AVX registers across switches, so that code built for them can run.
bool cpu_runs_avx2();

}  // namespace quiplet
