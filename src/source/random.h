// The program's own pseudo-random generator: a linear congruential
// generator whose whole sequence follows from a 16-bit seed, with values
// from 0 to 32,767.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quiplet {

constexpr uint16_t RANDOM_MAX = 0x7FFF;
/// How many values the generator has, 0 included.
constexpr size_t RANDOM_VALUES = size_t{RANDOM_MAX} + 1;
/// How many seeds there are: the low 16 bits of the clock's seconds.
constexpr uint32_t SEED_COUNT = 0x10000;

struct Random {
  uint32_t state = 0;
};

Random seeded_random(uint16_t seed);

/// The next value, from 0 to RANDOM_MAX.
uint16_t next_random(Random& random);

/// The first value of the generator seeded with `seed` that lies from 1 to
/// `line_count`. `line_count` must not be 0. Always ends: the generator runs
/// through all 2^32 states, so every value comes up.
uint16_t pick_line(uint16_t seed, uint16_t line_count);

}  // namespace quiplet
