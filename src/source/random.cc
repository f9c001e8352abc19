#include "source/random.h"

namespace quiplet {
namespace {

// An odd increment and a multiplier of the form 4k + 1 give the full period
// of 2^32, which is what makes every value reachable from every seed.
constexpr uint32_t MULTIPLIER = 1103515245u;
constexpr uint32_t INCREMENT = 12345u;

}  // namespace

Random seeded_random(uint16_t seed) {
  return Random{seed};
}

uint16_t next_random(Random& random) {
  random.state = random.state * MULTIPLIER + INCREMENT;
  return static_cast<uint16_t>((random.state >> 16) & RANDOM_MAX);
}

uint16_t pick_line(uint16_t seed, uint16_t line_count) {
  Random random = seeded_random(seed);
  for (;;) {
    uint16_t value = next_random(random);
    if (value >= 1 && value <= line_count) {
      return value;
    }
  }
}

}  // namespace quiplet
