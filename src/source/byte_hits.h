// Compares of eight bytes at a time in a 64-bit word, for the kernels that
// run without vector instructions.
#pragma once

#include <cstdint>

namespace quiplet {

constexpr uint64_t EVERY_BYTE = 0x0101010101010101ull;
constexpr uint64_t LOW_SEVEN = 0x7F7F7F7F7F7F7F7Full;

/// The high bit of each byte of `word` that equals `byte`, exactly (no
/// false hits from borrows, unlike the shorter zero-byte test).
inline uint64_t byte_hits(uint64_t word, char byte) {
  const uint64_t diff = word ^ (EVERY_BYTE * static_cast<unsigned char>(byte));
  return ~(((diff & LOW_SEVEN) + LOW_SEVEN) | diff | LOW_SEVEN);
}

}  // namespace quiplet
