// The kernels are compiled only where the processor family has them; other
// builds leave this file empty and run the portable kernel.
#if defined(__x86_64__)

#include "source/chunk_tally_x86.h"

#include <immintrin.h>

#include <array>
#include <bit>

#include "source/chunk_advance.h"

namespace quiplet {
namespace {

// Chunks go four at a time while they are free of Ctrl-Z and the limit is
// out of reach: one test for the Ctrl-Z over the whole group, and no look at
// the limit or the size per chunk. Near the limit, at a Ctrl-Z and at the
// end of the bytes, they go one at a time with every check.
constexpr size_t GROUP_CHUNKS = 4;
constexpr size_t GROUP_BYTES = GROUP_CHUNKS * TALLY_CHUNK;
// The most reads a group can complete: one per byte, and one more for the
// 79th character of the line it continues.
constexpr uint64_t GROUP_READS = GROUP_BYTES + 1;

/// Runs groups while it can, and a chunk at a time through a group that
/// holds a Ctrl-Z or when the limit is near. Returns the bytes consumed, as
/// tally_chunks does.
template <typename TryGroup, typename TryChunk>
[[gnu::always_inline]] inline size_t tally_in_groups(const char* bytes, size_t size, uint64_t limit,
                                                     ReadTally& tally, TryGroup try_group,
                                                     TryChunk try_chunk) {
  size_t done = 0;
  while (size - done >= TALLY_CHUNK) {
    size_t left = size - done;
    if (left >= GROUP_BYTES && tally.reads + GROUP_READS < limit &&
        try_group(bytes + done, tally)) {
      done += GROUP_BYTES;
      continue;
    }
    size_t chunks = (left < GROUP_BYTES ? left : GROUP_BYTES) / TALLY_CHUNK;
    for (size_t chunk = 0; chunk < chunks; ++chunk, done += TALLY_CHUNK) {
      if (!try_chunk(bytes + done, limit, tally)) {
        return done;
      }
    }
  }
  return done;
}

// SSE2 is part of every x86-64 processor.
inline __m128i load_16(const char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

/// One bit per byte of 32 bytes equal to `byte`.
inline uint32_t half_mask_sse2(const char* at, __m128i byte) {
  uint32_t low = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(load_16(at), byte)));
  uint32_t high = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(load_16(at + 16), byte)));
  return low | high << 16;
}

/// One bit per byte of 16 bytes, from a compare.
inline uint64_t bits_16(__m128i compared) {
  return static_cast<uint32_t>(_mm_movemask_epi8(compared));
}

/// The UTF-8 masks of a 64-byte chunk; only its high bytes are looked at
/// further, and only when it has any.
inline Utf8Masks utf8_masks_sse2(const char* at) {
  Utf8Masks masks;
  __m128i parts[4];
  for (size_t part = 0; part < 4; ++part) {
    parts[part] = load_16(at + part * 16);
    masks.high |= bits_16(parts[part]) << (part * 16);
  }
  if (masks.high == 0) {
    return masks;
  }
  // As signed bytes, C0h and up are above -65, C2h above -63, E0h above -33
  // and F0h above -17; ASCII is above them all and is masked off by `high`.
  uint64_t from_c2 = 0;
  for (size_t part = 0; part < 4; ++part) {
    const __m128i v = parts[part];
    const unsigned shift = static_cast<unsigned>(part * 16);
    masks.from_c0 |= bits_16(_mm_cmpgt_epi8(v, _mm_set1_epi8(-65))) << shift;
    from_c2 |= bits_16(_mm_cmpgt_epi8(v, _mm_set1_epi8(-63))) << shift;
    masks.from_e0 |= bits_16(_mm_cmpgt_epi8(v, _mm_set1_epi8(-33))) << shift;
    masks.from_f0 |= bits_16(_mm_cmpgt_epi8(v, _mm_set1_epi8(-17))) << shift;
    masks.narrowing |=
        bits_16(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xE0))),
                             _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xED)))))
        << shift;
  }
  masks.c0_c1 = masks.from_c0 & ~from_c2 & masks.high;
  masks.from_c0 &= masks.high;
  masks.from_e0 &= masks.high;
  masks.from_f0 &= masks.high;
  masks.narrowing |= masks.from_f0;
  return masks;
}

/// Adds one chunk whose masks are made; false, with the tally unchanged,
/// when it must be settled a byte at a time or reaches `limit`.
template <TextEncoding ENCODING, typename MakeUtf8Masks>
[[gnu::always_inline]] inline bool tally_masked_chunk(const char* at, uint64_t feeds,
                                                      uint64_t returns, uint64_t limit,
                                                      ReadTally& tally, Utf8Expectation& expect,
                                                      MakeUtf8Masks make_utf8_masks) {
  if constexpr (ENCODING == TextEncoding::utf8) {
    return tally_utf8_chunk(at, feeds, returns, make_utf8_masks(at), limit, tally, expect);
  } else {
    return tally_chunk(feeds, returns, limit, tally);
  }
}

/// The masks of the quick UTF-8 check (see utf8_quick_mismatch) of a
/// 64-byte chunk; `rare` gains a high bit for each byte the quick check
/// does not know (E0h, EDh, F0h and up).
struct QuickUtf8 {
  uint64_t continuations = 0;
  uint64_t leads = 0;
  uint64_t wide_leads = 0;
};

/// A chunk's four 16-byte parts, with its Ctrl-Z bytes (non-zero lanes), line
/// feeds and carriage returns.
struct LoadedChunk {
  __m128i parts[4];
  __m128i stops;
  uint64_t feeds;
  uint64_t returns;
};

inline LoadedChunk load_chunk_sse2(const char* at) {
  LoadedChunk loaded{{}, _mm_setzero_si128(), 0, 0};
  for (size_t part = 0; part < 4; ++part) {
    const __m128i v = load_16(at + part * 16);
    loaded.parts[part] = v;
    loaded.stops = _mm_or_si128(loaded.stops, _mm_cmpeq_epi8(v, _mm_set1_epi8(END_OF_TEXT)));
    const unsigned shift = static_cast<unsigned>(part * 16);
    loaded.feeds |= bits_16(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))) << shift;
    loaded.returns |= bits_16(_mm_cmpeq_epi8(v, _mm_set1_epi8(CARRIAGE_RETURN))) << shift;
  }
  return loaded;
}

// As signed bytes, 80h to BFh are below -64, C2h and up above -63, E0h and
// up above -33 and F0h and up above -17; ASCII is above them all and is
// dropped by and-ing with the byte itself, whose high bit is clear.
inline QuickUtf8 quick_utf8_sse2(const __m128i parts[4], __m128i& rare) {
  QuickUtf8 quick;
  for (size_t part = 0; part < 4; ++part) {
    const __m128i v = parts[part];
    const unsigned shift = static_cast<unsigned>(part * 16);
    quick.continuations |= bits_16(_mm_cmplt_epi8(v, _mm_set1_epi8(-64))) << shift;
    quick.leads |= bits_16(_mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-63)), v)) << shift;
    quick.wide_leads |= bits_16(_mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-33)), v)) << shift;
    rare = _mm_or_si128(
        rare,
        _mm_or_si128(_mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-17)), v),
                     _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xE0))),
                                  _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xED))))));
  }
  return quick;
}

/// Tallies a UTF-8 group of ordinary text; false, with the tally unchanged,
/// when it holds a Ctrl-Z, a byte the quick check does not know or a chunk
/// the quick check refuses: then it goes a chunk at a time.
inline bool tally_utf8_group_sse2(const char* bytes, ReadTally& tally, Utf8Expectation& expect) {
  if (!utf8_plain_expectation(expect)) {
    return false;
  }
  __m128i refused = _mm_setzero_si128();
  ReadTally next = tally;
  uint64_t owed = utf8_owed_mask(expect);
  uint64_t mismatch = 0;
  for (size_t chunk = 0; chunk < GROUP_CHUNKS; ++chunk) {
    const LoadedChunk loaded = load_chunk_sse2(bytes + chunk * TALLY_CHUNK);
    refused = _mm_or_si128(refused, loaded.stops);
    const QuickUtf8 quick = quick_utf8_sse2(loaded.parts, refused);
    mismatch |= utf8_quick_mismatch(quick.continuations, quick.leads, quick.wide_leads, owed);
    next = advanced(loaded.feeds, loaded.returns | quick.continuations, next);
  }
  if ((_mm_movemask_epi8(refused) != 0) | (mismatch != 0)) {
    return false;
  }
  tally = next;
  expect.remaining = static_cast<uint8_t>(std::popcount(owed));
  return true;
}

/// Tallies a group that holds no Ctrl-Z; false, with the tally unchanged,
/// when it holds one or a chunk of it must be settled a byte at a time.
template <TextEncoding ENCODING>
inline bool tally_group_sse2(const char* bytes, ReadTally& tally, Utf8Expectation& expect) {
  const __m128i feed = _mm_set1_epi8('\n');
  const __m128i carriage_return = _mm_set1_epi8(CARRIAGE_RETURN);
  const __m128i stop = _mm_set1_epi8(END_OF_TEXT);
  __m128i stops = _mm_setzero_si128();
  ReadTally next = tally;
  Utf8Expectation carried = expect;
  bool regular = true;
  // The group's reads stay below the limit, so only a UTF-8 chunk to decode
  // byte by byte can refuse.
  for (size_t chunk = 0; chunk < GROUP_CHUNKS; ++chunk) {
    const char* at = bytes + chunk * TALLY_CHUNK;
    for (size_t part = 0; part < 4; ++part) {
      stops = _mm_or_si128(stops, _mm_cmpeq_epi8(load_16(at + part * 16), stop));
    }
    uint64_t feeds = half_mask_sse2(at, feed) | uint64_t{half_mask_sse2(at + 32, feed)} << 32;
    uint64_t returns = half_mask_sse2(at, carriage_return) |
                       uint64_t{half_mask_sse2(at + 32, carriage_return)} << 32;
    if constexpr (ENCODING == TextEncoding::utf8) {
      regular = regular && tally_utf8_chunk(at, feeds, returns, utf8_masks_sse2(at), UINT64_MAX,
                                            next, carried);
    } else {
      next = advanced(feeds, returns, next);
    }
  }
  if (_mm_movemask_epi8(stops) != 0 || !regular) {
    return false;
  }
  tally = next;
  expect = carried;
  return true;
}

template <TextEncoding ENCODING>
inline bool tally_one_chunk_sse2(const char* bytes, uint64_t limit, ReadTally& tally,
                                 Utf8Expectation& expect) {
  const __m128i feed = _mm_set1_epi8('\n');
  const __m128i carriage_return = _mm_set1_epi8(CARRIAGE_RETURN);
  const __m128i stop = _mm_set1_epi8(END_OF_TEXT);
  __m128i stops = _mm_setzero_si128();
  for (size_t part = 0; part < 4; ++part) {
    stops = _mm_or_si128(stops, _mm_cmpeq_epi8(load_16(bytes + part * 16), stop));
  }
  if (_mm_movemask_epi8(stops) != 0) {
    return false;
  }
  uint64_t feeds = half_mask_sse2(bytes, feed) | uint64_t{half_mask_sse2(bytes + 32, feed)} << 32;
  uint64_t returns = half_mask_sse2(bytes, carriage_return) |
                     uint64_t{half_mask_sse2(bytes + 32, carriage_return)} << 32;
  return tally_masked_chunk<ENCODING>(bytes, feeds, returns, limit, tally, expect, utf8_masks_sse2);
}

/// One UTF-8 chunk: the quick check where it holds, else the full masks.
inline bool tally_utf8_one_chunk_sse2(const char* bytes, uint64_t limit, ReadTally& tally,
                                      Utf8Expectation& expect) {
  const LoadedChunk loaded = load_chunk_sse2(bytes);
  if (_mm_movemask_epi8(loaded.stops) != 0) {
    return false;
  }
  const uint64_t feeds = loaded.feeds;
  const uint64_t returns = loaded.returns;
  __m128i rare = _mm_setzero_si128();
  const QuickUtf8 quick = quick_utf8_sse2(loaded.parts, rare);
  switch (take_quick_utf8_chunk(feeds, returns, quick.continuations, quick.leads, quick.wide_leads,
                                _mm_movemask_epi8(rare) != 0, limit, tally, expect)) {
    case QuickChunk::taken:
      return true;
    case QuickChunk::at_limit:
      return false;
    case QuickChunk::refused:
      break;
  }
  return tally_utf8_chunk(bytes, feeds, returns, utf8_masks_sse2(bytes), limit, tally, expect);
}

template <TextEncoding ENCODING>
size_t tally_sse2(const char* bytes, size_t size, uint64_t limit, ReadTally& result,
                  Utf8Expectation& expect) {
  ReadTally tally = result;
  Utf8Expectation carried = expect;
  size_t done = tally_in_groups(
      bytes, size, limit, tally,
      [&carried](const char* at, ReadTally& t) {
        if constexpr (ENCODING == TextEncoding::utf8) {
          return tally_utf8_group_sse2(at, t, carried);
        } else {
          return tally_group_sse2<ENCODING>(at, t, carried);
        }
      },
      [&carried](const char* at, uint64_t most, ReadTally& t) {
        if constexpr (ENCODING == TextEncoding::utf8) {
          return tally_utf8_one_chunk_sse2(at, most, t, carried);
        } else {
          return tally_one_chunk_sse2<ENCODING>(at, most, t, carried);
        }
      });
  result = tally;
  expect = carried;
  return done;
}

#define QUIPLET_AVX2 __attribute__((target("avx2,bmi,popcnt")))

QUIPLET_AVX2 inline __m256i load_32(const char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

QUIPLET_AVX2 inline uint32_t half_mask_avx2(__m256i half, __m256i byte) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(half, byte)));
}

QUIPLET_AVX2 inline uint64_t bits_32(__m256i compared) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(compared));
}

/// utf8_masks_sse2, 32 bytes at a time.
QUIPLET_AVX2 inline Utf8Masks utf8_masks_avx2(__m256i low, __m256i high) {
  Utf8Masks masks;
  masks.high = bits_32(low) | bits_32(high) << 32;
  if (masks.high == 0) {
    return masks;
  }
  auto above = [&](char bound) QUIPLET_AVX2 {
    const __m256i b = _mm256_set1_epi8(bound);
    return bits_32(_mm256_cmpgt_epi8(low, b)) | bits_32(_mm256_cmpgt_epi8(high, b)) << 32;
  };
  masks.from_c0 = above(-65) & masks.high;
  masks.from_e0 = above(-33) & masks.high;
  masks.from_f0 = above(-17) & masks.high;
  masks.c0_c1 = masks.from_c0 & ~above(-63);
  auto either = [&](char first, char second) QUIPLET_AVX2 {
    auto hits = [&](__m256i v) QUIPLET_AVX2 {
      return bits_32(_mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(first)),
                                     _mm256_cmpeq_epi8(v, _mm256_set1_epi8(second))));
    };
    return hits(low) | hits(high) << 32;
  };
  masks.narrowing = either(static_cast<char>(0xE0), static_cast<char>(0xED)) | masks.from_f0;
  return masks;
}

/// Whether a quick UTF-8 group makes the mask of its carriage returns, or
/// refuses a group that holds one: most files have none, or one in nearly
/// every group.
enum class GroupReturns { counted, refused };

/// A table of 16 bytes in both lanes, for a lookup by half a byte.
QUIPLET_AVX2 inline __m256i nibble_table(const std::array<uint8_t, 16>& entries) {
  return _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries.data())));
}

constexpr uint8_t CONTINUATION_CLASS = 0x80;
constexpr uint8_t CARRIAGE_RETURN_CLASS = 0x20;

// What the quick UTF-8 check makes of each byte, from its two halves, each
// looked up in a table of 16 and the answers and-ed. Bit 80h marks a
// continuation byte (80h to BFh: set for the high halves 8 to B, and for
// every low half). The other bits mark the bytes the quick check cannot
// take, by a bit that both halves set: Ctrl-Z (10h), C0h and C1h (01h), E0h
// (02h) and EDh (04h), whose second byte has a narrower range, F0h and up
// (08h: four bytes, or nothing), and carriage returns (20h) where a group
// refuses them.
template <GroupReturns RETURNS>
constexpr uint8_t RETURN_REFUSED = RETURNS == GroupReturns::refused ? CARRIAGE_RETURN_CLASS : 0;
template <GroupReturns RETURNS>
constexpr std::array<uint8_t, 16> BY_HIGH_HALF = {
    RETURN_REFUSED<RETURNS>, 0x10, 0, 0, 0, 0, 0, 0, 0x80, 0x80, 0x80, 0x80, 0x01, 0, 0x06, 0x08};
constexpr std::array<uint8_t, 16> BY_LOW_HALF = {0x8B, 0x89, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88,
                                                 0x88, 0x88, 0x98, 0x88, 0x88, 0xAC, 0x88, 0x88};

/// The quick check's class of each of 32 bytes (see BY_HIGH_HALF).
template <GroupReturns RETURNS>
QUIPLET_AVX2 inline __m256i quick_classes_avx2(__m256i v) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i high_half = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
  const __m256i low_half = _mm256_and_si256(v, nibble);
  return _mm256_and_si256(_mm256_shuffle_epi8(nibble_table(BY_HIGH_HALF<RETURNS>), high_half),
                          _mm256_shuffle_epi8(nibble_table(BY_LOW_HALF), low_half));
}

/// Bit 80h set in each byte that the bytes one and two places before it
/// call a continuation byte: any lead (C0h and up) calls for the byte after
/// it, a lead of three bytes (E0h and up) for the one after that too. Leads
/// of four bytes are refused by their class. Bytes below 80h never call.
QUIPLET_AVX2 inline __m256i called_for_avx2(__m256i one_before, __m256i two_before) {
  return _mm256_or_si256(_mm256_subs_epu8(one_before, _mm256_set1_epi8(0x40)),
                         _mm256_subs_epu8(two_before, _mm256_set1_epi8(0x60)));
}

/// Bit 80h in the first `owed` bytes (0 to 2): those a character begun
/// before a run of chunks still calls for.
QUIPLET_AVX2 inline __m256i owed_avx2(uint8_t owed) {
  static constexpr uint8_t OWED[2 + 32] = {CONTINUATION_CLASS, CONTINUATION_CLASS};
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(OWED + 2 - owed));
}

/// What the quick check has seen of a run of chunks, or-ed over them:
/// bit 80h of `mismatch` where a continuation byte stands where none is
/// called for or the other way round, and in `classes` the bits of the
/// bytes it cannot take.
struct QuickSeen {
  __m256i mismatch;
  __m256i classes;
};

/// Whether the bytes before a chunk may be read: in a run of chunks all but
/// the first; before the first only what is owed to a character is known.
enum class BytesBefore { readable, unknown };

struct ChunkBits {
  uint64_t feeds;
  uint64_t dropped;  // continuation bytes, and carriage returns where counted
};

/// The quick check of 32 bytes, added to `seen`, given bit 80h of the bytes
/// that those before them call continuation bytes; returns the bytes'
/// classes.
template <GroupReturns RETURNS>
QUIPLET_AVX2 inline __m256i quick_half_avx2(__m256i v, __m256i called, QuickSeen& seen) {
  const __m256i classes = quick_classes_avx2<RETURNS>(v);
  seen.mismatch = _mm256_or_si256(seen.mismatch, _mm256_xor_si256(called, classes));
  seen.classes = _mm256_or_si256(seen.classes, classes);
  return classes;
}

/// One bit per byte of 32 that is not a character: a continuation byte, by
/// its class, or a carriage return where they are counted.
template <GroupReturns RETURNS>
QUIPLET_AVX2 inline uint64_t dropped_bits_avx2(__m256i v, __m256i classes) {
  if constexpr (RETURNS == GroupReturns::counted) {
    classes = _mm256_or_si256(classes, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(CARRIAGE_RETURN)));
  }
  return bits_32(classes);
}

/// The quick check of one 64-byte chunk, added to `seen`, and the masks the
/// tally takes from it.
template <GroupReturns RETURNS, BytesBefore BEFORE>
QUIPLET_AVX2 inline ChunkBits quick_chunk_avx2(const char* at, uint8_t owed, QuickSeen& seen) {
  const __m256i feed = _mm256_set1_epi8('\n');
  const __m256i low = load_32(at);
  __m256i called_low;
  if constexpr (BEFORE == BytesBefore::readable) {
    called_low = called_for_avx2(load_32(at - 1), load_32(at - 2));
  } else {
    // The bytes one and two places before, with nothing in front of the
    // chunk; what the character before it left owed is added instead.
    const __m256i shifted = _mm256_permute2x128_si256(low, low, 0x08);
    called_low = _mm256_or_si256(
        called_for_avx2(_mm256_alignr_epi8(low, shifted, 15), _mm256_alignr_epi8(low, shifted, 14)),
        owed_avx2(owed));
  }
  const __m256i classes_low = quick_half_avx2<RETURNS>(low, called_low, seen);
  ChunkBits bits{half_mask_avx2(low, feed), dropped_bits_avx2<RETURNS>(low, classes_low)};
  const __m256i high = load_32(at + 32);
  const __m256i classes_high =
      quick_half_avx2<RETURNS>(high, called_for_avx2(load_32(at + 31), load_32(at + 30)), seen);
  bits.feeds |= uint64_t{half_mask_avx2(high, feed)} << 32;
  bits.dropped |= dropped_bits_avx2<RETURNS>(high, classes_high) << 32;
  return bits;
}

/// Whether the chunks seen hold nothing the quick check refuses, and no
/// continuation byte out of place.
QUIPLET_AVX2 inline bool quick_clean(const QuickSeen& seen) {
  return _mm256_testz_si256(seen.mismatch,
                            _mm256_set1_epi8(static_cast<char>(CONTINUATION_CLASS))) &&
         _mm256_testz_si256(seen.classes, _mm256_set1_epi8(static_cast<char>(~CONTINUATION_CLASS)));
}

/// The continuation bytes owed past the end of well-formed chunks, from
/// their last two bytes: a lead at the end calls for one (two if it leads
/// three bytes), a lead of three bytes one before the end for one more.
inline uint8_t owed_after(const char* end) {
  const auto last = static_cast<uint8_t>(end[-1]);
  const auto before_last = static_cast<uint8_t>(end[-2]);
  return static_cast<uint8_t>((last >= 0xC0) + (last >= 0xE0) + (before_last >= 0xE0));
}

/// Whether the quick check can take a run of chunks after `expect`: it
/// knows only the plain range of the bytes a character owes, and no more
/// than two of them.
inline bool quick_can_follow(const Utf8Expectation& expect) {
  return utf8_plain_expectation(expect) && expect.remaining <= 2;
}

/// advanced() for a chunk of UTF-8, where nearly every chunk has bytes
/// that are not characters: no branch for a chunk without.
[[gnu::always_inline]] inline ReadTally advanced_utf8(uint64_t feeds, uint64_t dropped,
                                                      const ReadTally& tally) {
  const uint64_t kept = ~dropped;
  const uint64_t head =
      tally.partial + static_cast<uint64_t>(std::popcount(kept & below_lowest(feeds)));
  // The characters above the last feed, shifted down past it in two steps
  // (a shift by 64 would be undefined); with no feed the value is replaced
  // below.
  const int last_feed = 63 ^ std::countl_zero(feeds | 1);
  uint64_t partial = static_cast<uint64_t>(std::popcount(kept >> last_feed >> 1));
  const uint64_t long_read = head >= LINE_READ_LIMIT ? 1 : 0;
  if (feeds == 0) [[unlikely]] {
    partial = head - LINE_READ_LIMIT * long_read;
  }
  return ReadTally{tally.reads + static_cast<uint64_t>(std::popcount(feeds)) + long_read, partial};
}

/// What became of a quick UTF-8 group.
enum class QuickGroup { taken, has_returns, refused };

// A run of quick UTF-8 groups looks at what it has seen once per eight
// chunks: twice the groups of code page 437, as the checks at the end of a
// group cost more.
constexpr size_t QUICK_GROUP_CHUNKS = 8;
constexpr size_t QUICK_GROUP_BYTES = QUICK_GROUP_CHUNKS * TALLY_CHUNK;
constexpr uint64_t QUICK_GROUP_READS = QUICK_GROUP_BYTES + 1;

/// The quick check of a group of chunks, added to the tally when it
/// holds; a group that does not count carriage returns says whether one was
/// all that refused it. `owed` is used only where the bytes before are
/// unknown.
template <GroupReturns RETURNS, BytesBefore BEFORE>
QUIPLET_AVX2 inline QuickGroup tally_utf8_group_avx2(const char* bytes, uint8_t owed,
                                                     ReadTally& tally) {
  QuickSeen seen{_mm256_setzero_si256(), _mm256_setzero_si256()};
  ReadTally next = tally;
  size_t first = 0;
  if constexpr (BEFORE == BytesBefore::unknown) {
    const ChunkBits bits = quick_chunk_avx2<RETURNS, BEFORE>(bytes, owed, seen);
    next = advanced_utf8(bits.feeds, bits.dropped, next);
    first = 1;
  }
  // Not unrolled: the chunks of a group then keep their constants in
  // registers.
#pragma GCC unroll 1
  for (size_t chunk = first; chunk < QUICK_GROUP_CHUNKS; ++chunk) {
    const ChunkBits bits =
        quick_chunk_avx2<RETURNS, BytesBefore::readable>(bytes + chunk * TALLY_CHUNK, 0, seen);
    next = advanced_utf8(bits.feeds, bits.dropped, next);
  }
  if (!quick_clean(seen)) {
    if constexpr (RETURNS == GroupReturns::refused) {
      // Only a carriage return refused it: the same group, counting them.
      const __m256i others =
          _mm256_set1_epi8(static_cast<char>(~(CONTINUATION_CLASS | CARRIAGE_RETURN_CLASS)));
      if (_mm256_testz_si256(seen.mismatch,
                             _mm256_set1_epi8(static_cast<char>(CONTINUATION_CLASS))) &&
          _mm256_testz_si256(seen.classes, others)) {
        return QuickGroup::has_returns;
      }
    }
    return QuickGroup::refused;
  }
  tally = next;
  return QuickGroup::taken;
}

/// Runs quick groups from the head of `bytes` while they hold and the limit
/// is out of reach. Returns the bytes taken and, in `stop`, why it stopped.
/// Only the first group reads what is owed from `expect`: each one after it
/// follows a group whose bytes are there to read. Kept out of line, so that
/// its loop has the registers to itself.
template <GroupReturns RETURNS>
[[gnu::noinline]] QUIPLET_AVX2 size_t tally_utf8_groups_avx2(const char* bytes, size_t size,
                                                             uint64_t limit, ReadTally& result,
                                                             Utf8Expectation& expect,
                                                             QuickGroup& stop) {
  stop = QuickGroup::refused;
  ReadTally tally = result;
  if (size < QUICK_GROUP_BYTES || tally.reads + QUICK_GROUP_READS >= limit ||
      !quick_can_follow(expect)) {
    return 0;
  }
  QuickGroup group =
      tally_utf8_group_avx2<RETURNS, BytesBefore::unknown>(bytes, expect.remaining, tally);
  size_t done = 0;
  while (group == QuickGroup::taken) {
    done += QUICK_GROUP_BYTES;
    if (size - done < QUICK_GROUP_BYTES || tally.reads + QUICK_GROUP_READS >= limit) {
      break;
    }
    group = tally_utf8_group_avx2<RETURNS, BytesBefore::readable>(bytes + done, 0, tally);
  }
  if (done > 0) {
    expect.remaining = owed_after(bytes + done);
  }
  result = tally;
  stop = group;
  return done;
}

/// One UTF-8 chunk: the quick check alone where it holds, else the full
/// masks, as tally_utf8_one_chunk_sse2 does.
QUIPLET_AVX2 inline bool tally_utf8_one_chunk_avx2(const char* bytes, uint64_t limit,
                                                   ReadTally& tally, Utf8Expectation& expect) {
  const __m256i stop = _mm256_set1_epi8(END_OF_TEXT);
  __m256i low = load_32(bytes);
  __m256i high = load_32(bytes + 32);
  __m256i stops = _mm256_or_si256(_mm256_cmpeq_epi8(low, stop), _mm256_cmpeq_epi8(high, stop));
  if (!_mm256_testz_si256(stops, stops)) {
    return false;
  }
  if (quick_can_follow(expect)) {
    QuickSeen seen{_mm256_setzero_si256(), _mm256_setzero_si256()};
    const ChunkBits bits = quick_chunk_avx2<GroupReturns::counted, BytesBefore::unknown>(
        bytes, expect.remaining, seen);
    if (quick_clean(seen)) {
      const ReadTally next = advanced(bits.feeds, bits.dropped, tally);
      if (next.reads >= limit) {
        return false;
      }
      tally = next;
      expect.remaining = owed_after(bytes + TALLY_CHUNK);
      return true;
    }
  }
  const __m256i feed = _mm256_set1_epi8('\n');
  const __m256i carriage_return = _mm256_set1_epi8(CARRIAGE_RETURN);
  uint64_t feeds = half_mask_avx2(low, feed) | uint64_t{half_mask_avx2(high, feed)} << 32;
  uint64_t returns =
      half_mask_avx2(low, carriage_return) | uint64_t{half_mask_avx2(high, carriage_return)} << 32;
  return tally_utf8_chunk(bytes, feeds, returns, utf8_masks_avx2(low, high), limit, tally, expect);
}

/// Tallies a group that holds no Ctrl-Z; false, with the tally unchanged,
/// when it holds one or a chunk of it must be settled a byte at a time.
template <TextEncoding ENCODING>
QUIPLET_AVX2 inline bool tally_group_avx2(const char* bytes, ReadTally& tally,
                                          Utf8Expectation& expect) {
  const __m256i feed = _mm256_set1_epi8('\n');
  const __m256i carriage_return = _mm256_set1_epi8(CARRIAGE_RETURN);
  const __m256i stop = _mm256_set1_epi8(END_OF_TEXT);
  __m256i stops = _mm256_setzero_si256();
  ReadTally next = tally;
  Utf8Expectation carried = expect;
  bool regular = true;
  for (size_t chunk = 0; chunk < GROUP_CHUNKS; ++chunk) {
    const char* at = bytes + chunk * TALLY_CHUNK;
    __m256i low = load_32(at);
    __m256i high = load_32(at + 32);
    stops = _mm256_or_si256(
        stops, _mm256_or_si256(_mm256_cmpeq_epi8(low, stop), _mm256_cmpeq_epi8(high, stop)));
    uint64_t feeds = half_mask_avx2(low, feed) | uint64_t{half_mask_avx2(high, feed)} << 32;
    uint64_t returns = half_mask_avx2(low, carriage_return) |
                       uint64_t{half_mask_avx2(high, carriage_return)} << 32;
    if constexpr (ENCODING == TextEncoding::utf8) {
      regular = regular && tally_utf8_chunk(at, feeds, returns, utf8_masks_avx2(low, high),
                                            UINT64_MAX, next, carried);
    } else {
      next = advanced(feeds, returns, next);
    }
  }
  if (!_mm256_testz_si256(stops, stops) || !regular) {
    return false;
  }
  tally = next;
  expect = carried;
  return true;
}

template <TextEncoding ENCODING>
QUIPLET_AVX2 inline bool tally_one_chunk_avx2(const char* bytes, uint64_t limit, ReadTally& tally,
                                              Utf8Expectation& expect) {
  const __m256i feed = _mm256_set1_epi8('\n');
  const __m256i carriage_return = _mm256_set1_epi8(CARRIAGE_RETURN);
  const __m256i stop = _mm256_set1_epi8(END_OF_TEXT);
  __m256i low = load_32(bytes);
  __m256i high = load_32(bytes + 32);
  __m256i stops = _mm256_or_si256(_mm256_cmpeq_epi8(low, stop), _mm256_cmpeq_epi8(high, stop));
  if (!_mm256_testz_si256(stops, stops)) {
    return false;
  }
  uint64_t feeds = half_mask_avx2(low, feed) | uint64_t{half_mask_avx2(high, feed)} << 32;
  uint64_t returns =
      half_mask_avx2(low, carriage_return) | uint64_t{half_mask_avx2(high, carriage_return)} << 32;
  auto masks = [&](const char*) QUIPLET_AVX2 { return utf8_masks_avx2(low, high); };
  return tally_masked_chunk<ENCODING>(bytes, feeds, returns, limit, tally, expect, masks);
}

template <TextEncoding ENCODING>
QUIPLET_AVX2 size_t tally_avx2(const char* bytes, size_t size, uint64_t limit, ReadTally& result,
                               Utf8Expectation& expect) {
  ReadTally tally = result;
  Utf8Expectation carried = expect;
  size_t done = tally_in_groups(
      bytes, size, limit, tally,
      [&carried](const char* at, ReadTally& t)
          QUIPLET_AVX2 { return tally_group_avx2<ENCODING>(at, t, carried); },
      [&carried](const char* at, uint64_t most, ReadTally& t)
          QUIPLET_AVX2 { return tally_one_chunk_avx2<ENCODING>(at, most, t, carried); });
  result = tally;
  expect = carried;
  return done;
}

/// tally_avx2 for UTF-8: runs of quick groups while they hold, and a chunk
/// at a time through a group that does not (or near the limit).
QUIPLET_AVX2 size_t tally_utf8_avx2(const char* bytes, size_t size, uint64_t limit,
                                    ReadTally& result, Utf8Expectation& expect) {
  ReadTally tally = result;
  Utf8Expectation carried = expect;
  // Once a group has held a carriage return, the next ones count them
  // without trying first to do without.
  GroupReturns returns = GroupReturns::refused;
  size_t done = 0;
  while (size - done >= TALLY_CHUNK) {
    QuickGroup stop = QuickGroup::refused;
    if (returns == GroupReturns::refused) {
      done += tally_utf8_groups_avx2<GroupReturns::refused>(bytes + done, size - done, limit, tally,
                                                            carried, stop);
      if (stop == QuickGroup::has_returns) {
        returns = GroupReturns::counted;
        continue;
      }
    } else {
      done += tally_utf8_groups_avx2<GroupReturns::counted>(bytes + done, size - done, limit, tally,
                                                            carried, stop);
    }
    const size_t left = size - done;
    // As many as a group holds, so that a refused group costs one try per
    // group, however many are refused in a row.
    const size_t chunks = (left < QUICK_GROUP_BYTES ? left : QUICK_GROUP_BYTES) / TALLY_CHUNK;
    for (size_t chunk = 0; chunk < chunks; ++chunk, done += TALLY_CHUNK) {
      if (!tally_utf8_one_chunk_avx2(bytes + done, limit, tally, carried)) {
        result = tally;
        expect = carried;
        return done;
      }
    }
  }
  result = tally;
  expect = carried;
  return done;
}

#undef QUIPLET_AVX2

}  // namespace

size_t tally_chunks_sse2(const char* bytes, size_t size, uint64_t limit, ReadTally& tally,
                         Utf8Expectation& expect, TextEncoding encoding) {
  return encoding == TextEncoding::utf8
             ? tally_sse2<TextEncoding::utf8>(bytes, size, limit, tally, expect)
             : tally_sse2<TextEncoding::cp437>(bytes, size, limit, tally, expect);
}

size_t tally_chunks_avx2(const char* bytes, size_t size, uint64_t limit, ReadTally& tally,
                         Utf8Expectation& expect, TextEncoding encoding) {
  return encoding == TextEncoding::utf8
             ? tally_utf8_avx2(bytes, size, limit, tally, expect)
             : tally_avx2<TextEncoding::cp437>(bytes, size, limit, tally, expect);
}

}  // namespace quiplet

#endif
