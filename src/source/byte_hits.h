// Compares of eight bytes (or four 16-bit units) at a time in a 64-bit
// word, for the kernels that run without vector instructions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quiplet {

constexpr uint64_t EVERY_BYTE = 0x0101010101010101ull;
constexpr uint64_t EVERY_UNIT = 0x0001000100010001ull;

/// The high bit of each lane of UNIT bytes (1 or 2) of `word` that equals
/// the same lane of `pattern`, exactly (no false hits from borrows, unlike
/// the shorter zero test).
template <size_t UNIT>
inline uint64_t lane_hits(uint64_t word, uint64_t pattern) {
  static_assert(UNIT == 1 || UNIT == 2);
  constexpr uint64_t LOW = UNIT == 1 ? 0x7F7F7F7F7F7F7F7Full : 0x7FFF7FFF7FFF7FFFull;
  const uint64_t diff = word ^ pattern;
  return ~(((diff & LOW) + LOW) | diff | LOW);
}

/// The high bit of each byte of `word` that equals `byte`.
inline uint64_t byte_hits(uint64_t word, char byte) {
  return lane_hits<1>(word, EVERY_BYTE * static_cast<unsigned char>(byte));
}

}  // namespace quiplet
