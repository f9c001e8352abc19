// One 64-byte chunk's step of the tally, from the bit masks of its line
// feeds and of its bytes that are not characters: shared by every kernel of
// tally_chunks, which differ only in how they make the masks.
#pragma once

#include <bit>
#include <cstdint>

#include "source/chunk_tally.h"
#include "source/text_scanner.h"

namespace quiplet {

/// Bits below the lowest set bit of `x`; all of them when `x` is 0.
inline uint64_t below_lowest(uint64_t x) {
  return (x - 1) & ~x;
}

/// Bits above the highest set bit of `x`, which must not be 0. Shifted in
/// two steps, as a shift by 64 would be undefined.
inline uint64_t above_highest(uint64_t x) {
  return ~uint64_t{0} << (63 - std::countl_zero(x)) << 1;
}

/// The tally after one more chunk, given as masks of its line feeds and of
/// its bytes that are not characters (`returns`: carriage returns, and in
/// UTF-8 continuation bytes too). Lines that start and end inside a chunk are shorter
/// than 79 characters and make one read each; only the line the chunk
/// continues can pass 79, and by at most one read, since the read in
/// progress holds under 79 characters and the chunk adds at most 64.
[[gnu::always_inline]] inline ReadTally advanced(uint64_t feeds, uint64_t returns,
                                                 const ReadTally& tally) {
  uint64_t head;     // characters of the continued line, up to its feed
  uint64_t partial;  // characters after the last feed
  if (returns == 0) [[likely]] {
    head = tally.partial + static_cast<uint64_t>(std::countr_zero(feeds));
    partial = static_cast<uint64_t>(std::countl_zero(feeds));
  } else {
    uint64_t kept = ~returns;
    head = tally.partial + static_cast<uint64_t>(std::popcount(kept & below_lowest(feeds)));
    // With no feed the value is replaced below; `| 1` only keeps it defined.
    partial = static_cast<uint64_t>(std::popcount(kept & above_highest(feeds | 1)));
  }
  uint64_t long_read = head >= LINE_READ_LIMIT ? 1 : 0;
  if (feeds == 0) [[unlikely]] {
    partial = head - LINE_READ_LIMIT * long_read;
  }
  return ReadTally{tally.reads + static_cast<uint64_t>(std::popcount(feeds)) + long_read, partial};
}

/// Adds one chunk to the tally; false, with the tally unchanged, when the
/// chunk would bring it to `limit`.
[[gnu::always_inline]] inline bool tally_chunk(uint64_t feeds, uint64_t returns, uint64_t limit,
                                               ReadTally& tally) {
  ReadTally next = advanced(feeds, returns, tally);
  if (next.reads >= limit) {
    return false;
  }
  tally = next;
  return true;
}

}  // namespace quiplet
