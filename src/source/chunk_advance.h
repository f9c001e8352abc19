// One 64-byte chunk's step of the tally, from the bit masks of its line
// feeds and of its bytes that are not characters: shared by every kernel of
// tally_chunks, which differ only in how they make the masks.
#pragma once

#include <bit>
#include <cstdint>

#include "platform/utf8.h"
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

/// The bytes of a UTF-8 chunk by what they can start: every byte above 7Fh,
/// those from C0h, from E0h and from F0h; C0h and C1h, which look like lead
/// bytes but start nothing; and E0h, EDh and those from F0h, which narrow
/// the range of the byte after them or start nothing (F5h and up).
struct Utf8Masks {
  uint64_t high = 0;
  uint64_t from_c0 = 0;
  uint64_t from_e0 = 0;
  uint64_t from_f0 = 0;
  uint64_t c0_c1 = 0;
  uint64_t narrowing = 0;
};

/// Whether every continuation byte of the chunk belongs to a well-formed
/// character and every character that starts in it is well formed as far
/// as the chunk goes: then its characters are exactly its bytes that are
/// not continuation bytes (nor carriage returns), as the masks count them.
/// On success `expect` becomes the character that runs on past the chunk
/// and `*continuations` the mask of continuation bytes; on failure nothing
/// changes and the caller decodes the chunk a byte at a time.
[[gnu::always_inline]] inline bool utf8_chunk_regular(const char* bytes, const Utf8Masks& masks,
                                                      Utf8Expectation& expect,
                                                      uint64_t* continuations) {
  if ((masks.high | expect.remaining) == 0) [[likely]] {
    *continuations = 0;
    return true;
  }
  const uint64_t carried = (uint64_t{1} << expect.remaining) - 1;
  const uint64_t continuation = masks.high & ~masks.from_c0;
  const uint64_t called_for =
      carried | masks.from_c0 << 1 | masks.from_e0 << 2 | masks.from_f0 << 3;
  // One branch for every way the chunk can be irregular: which way it is
  // follows the text and would be guessed wrong often.
  const auto first = static_cast<uint8_t>(bytes[0]);
  const bool first_outside = (first < expect.low) | (first > expect.high);
  if ((continuation != called_for) | (masks.c0_c1 != 0) |
      ((expect.remaining != 0) & first_outside)) {
    return false;
  }
  Utf8Expectation next;
  // Such lead bytes are rare in text, so they are looked at one by one.
  for (uint64_t narrowing = masks.narrowing; narrowing != 0; narrowing &= narrowing - 1) {
    const int at = std::countr_zero(narrowing);
    const Utf8Lead lead = utf8_lead(static_cast<uint8_t>(bytes[at]));
    if (lead.length == 0) {
      return false;
    }
    if (at == 63) {
      next.low = lead.second_low;
      next.high = lead.second_high;
    } else {
      const auto second = static_cast<uint8_t>(bytes[at + 1]);
      if (second < lead.second_low || second > lead.second_high) {
        return false;
      }
    }
  }
  const uint64_t runs_on = masks.from_c0 >> 63 | masks.from_e0 >> 62 | masks.from_f0 >> 61;
  // The range of the next byte matters only while bytes are owed.
  next.remaining = static_cast<uint8_t>(std::popcount(runs_on));
  expect = next;
  *continuations = continuation;
  return true;
}

/// Whether the character that runs on into a chunk, if any, takes its next
/// byte from the plain range 80h to BFh: the quick check below knows no
/// other.
[[gnu::always_inline]] inline bool utf8_plain_expectation(const Utf8Expectation& expect) {
  return expect.low == 0x80 && expect.high == 0xBF;
}

/// The mask of a chunk's first bytes owed to a character begun before it.
[[gnu::always_inline]] inline uint64_t utf8_owed_mask(const Utf8Expectation& expect) {
  return (uint64_t{1} << expect.remaining) - 1;
}

/// The quick check of a chunk of ordinary UTF-8 text, from three masks: its
/// continuation bytes (80h to BFh), its bytes from C2h and its bytes from
/// E0h. It holds only for a chunk with no lead byte whose second byte has a
/// narrower range or that takes three continuation bytes (E0h, EDh, F0h and
/// up), which the kernels test for beside it. C0h, C1h and F5h and up need
/// no test of their own: they are neither continuation nor lead bytes here,
/// so they count as one character each, as the decoder shows them, unless a
/// continuation byte follows, which no lead calls for. Returns the bytes
/// where the continuation bytes differ from those called for, 0 when the
/// chunk is regular; `owed` becomes the mask of the next chunk's owed bytes.
[[gnu::always_inline]] inline uint64_t utf8_quick_mismatch(uint64_t continuations, uint64_t leads,
                                                           uint64_t wide_leads, uint64_t& owed) {
  const uint64_t called_for = owed | leads << 1 | wide_leads << 2;
  owed = leads >> 63 | wide_leads >> 62;
  return continuations ^ called_for;
}

/// What the quick check made of one chunk.
enum class QuickChunk {
  taken,     // the chunk is in the tally
  at_limit,  // the chunk is regular, but would bring the tally to the limit
  refused,   // the chunk needs the full check
};

/// The quick check of one chunk of UTF-8 text, from its masks (see
/// utf8_quick_mismatch; `rare_found` when it holds a lead byte the quick
/// check does not know), and the chunk taken into the tally when it holds.
/// The tally and `expect` change only when the chunk is taken.
[[gnu::always_inline]] inline QuickChunk take_quick_utf8_chunk(
    uint64_t feeds, uint64_t returns, uint64_t continuations, uint64_t leads, uint64_t wide_leads,
    bool rare_found, uint64_t limit, ReadTally& tally, Utf8Expectation& expect) {
  uint64_t owed = utf8_owed_mask(expect);
  if (!utf8_plain_expectation(expect) || rare_found ||
      utf8_quick_mismatch(continuations, leads, wide_leads, owed) != 0) {
    return QuickChunk::refused;
  }
  ReadTally next = advanced(feeds, returns | continuations, tally);
  if (next.reads >= limit) {
    return QuickChunk::at_limit;
  }
  tally = next;
  expect.remaining = static_cast<uint8_t>(std::popcount(owed));
  return QuickChunk::taken;
}

/// tally_chunk for a UTF-8 chunk: false, with the tally unchanged, when the
/// chunk needs decoding a byte at a time or would bring the tally to
/// `limit`.
[[gnu::always_inline]] inline bool tally_utf8_chunk(const char* bytes, uint64_t feeds,
                                                    uint64_t returns, const Utf8Masks& masks,
                                                    uint64_t limit, ReadTally& tally,
                                                    Utf8Expectation& expect) {
  Utf8Expectation after = expect;
  uint64_t continuations = 0;
  if (!utf8_chunk_regular(bytes, masks, after, &continuations)) {
    return false;
  }
  ReadTally next = advanced(feeds, returns | continuations, tally);
  if (next.reads >= limit) {
    return false;
  }
  expect = after;
  tally = next;
  return true;
}

}  // namespace quiplet
