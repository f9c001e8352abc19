// The kernels are compiled only where the processor family has them; other
// builds leave this file empty and run the portable kernel.
#if defined(__x86_64__)

#include "source/chunk_tally_x86.h"

#include <immintrin.h>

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
  const __m128i feed = _mm_set1_epi8('\n');
  const __m128i carriage_return = _mm_set1_epi8(CARRIAGE_RETURN);
  const __m128i stop = _mm_set1_epi8(END_OF_TEXT);
  __m128i refused = _mm_setzero_si128();
  ReadTally next = tally;
  uint64_t owed = utf8_owed_mask(expect);
  uint64_t mismatch = 0;
  for (size_t chunk = 0; chunk < GROUP_CHUNKS; ++chunk) {
    const char* at = bytes + chunk * TALLY_CHUNK;
    __m128i parts[4];
    uint64_t feeds = 0;
    uint64_t returns = 0;
    for (size_t part = 0; part < 4; ++part) {
      parts[part] = load_16(at + part * 16);
      refused = _mm_or_si128(refused, _mm_cmpeq_epi8(parts[part], stop));
      const unsigned shift = static_cast<unsigned>(part * 16);
      feeds |= bits_16(_mm_cmpeq_epi8(parts[part], feed)) << shift;
      returns |= bits_16(_mm_cmpeq_epi8(parts[part], carriage_return)) << shift;
    }
    const QuickUtf8 quick = quick_utf8_sse2(parts, refused);
    mismatch |= utf8_quick_mismatch(quick.continuations, quick.leads, quick.wide_leads, owed);
    next = advanced(feeds, returns | quick.continuations, next);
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
  const __m128i stop = _mm_set1_epi8(END_OF_TEXT);
  __m128i parts[4];
  __m128i stops = _mm_setzero_si128();
  uint64_t feeds = 0;
  uint64_t returns = 0;
  for (size_t part = 0; part < 4; ++part) {
    parts[part] = load_16(bytes + part * 16);
    stops = _mm_or_si128(stops, _mm_cmpeq_epi8(parts[part], stop));
    const unsigned shift = static_cast<unsigned>(part * 16);
    feeds |= bits_16(_mm_cmpeq_epi8(parts[part], _mm_set1_epi8('\n'))) << shift;
    returns |= bits_16(_mm_cmpeq_epi8(parts[part], _mm_set1_epi8(CARRIAGE_RETURN))) << shift;
  }
  if (_mm_movemask_epi8(stops) != 0) {
    return false;
  }
  __m128i rare = _mm_setzero_si128();
  const QuickUtf8 quick = quick_utf8_sse2(parts, rare);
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

/// The bytes a quick UTF-8 tally cannot take, found by their two halves
/// (each half looked up in a table of 16 and the answers and-ed): Ctrl-Z,
/// C0h and C1h, E0h and EDh (whose second byte has a narrower range), and F0h
/// and up. Not zero in each such byte.
template <GroupReturns RETURNS>
QUIPLET_AVX2 inline __m256i quick_refused_avx2(__m256i v) {
  constexpr char ANY_F = 0x08;
  // Carriage returns are refused (bit 20h) only by a group that does not
  // count them.
  constexpr char BY_ZERO = RETURNS == GroupReturns::refused ? 0x20 : 0;
  const __m256i by_high_half =
      _mm256_setr_epi8(BY_ZERO, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0x06, ANY_F, BY_ZERO,
                       0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0x06, ANY_F);
  const __m256i by_low_half =
      _mm256_setr_epi8(0x0B, 0x09, ANY_F, ANY_F, ANY_F, ANY_F, ANY_F, ANY_F, ANY_F, ANY_F, 0x18,
                       ANY_F, ANY_F, 0x2C, ANY_F, ANY_F, 0x0B, 0x09, ANY_F, ANY_F, ANY_F, ANY_F,
                       ANY_F, ANY_F, ANY_F, ANY_F, 0x18, ANY_F, ANY_F, 0x2C, ANY_F, ANY_F);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i high_half = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
  const __m256i low_half = _mm256_and_si256(v, nibble);
  return _mm256_and_si256(_mm256_shuffle_epi8(by_high_half, high_half),
                          _mm256_shuffle_epi8(by_low_half, low_half));
}

/// The quick masks of 64 bytes from their top three bits: 10xxxxxx is a
/// continuation byte, 11xxxxxx a lead (C0h and C1h are refused beside), and
/// 111xxxxx one of three bytes or more (F0h and up are refused beside).
QUIPLET_AVX2 inline QuickUtf8 quick_utf8_avx2(__m256i low, __m256i high) {
  const uint64_t top = bits_32(low) | bits_32(high) << 32;
  const uint64_t second = bits_32(_mm256_slli_epi16(low, 1)) | bits_32(_mm256_slli_epi16(high, 1))
                                                                   << 32;
  const uint64_t third = bits_32(_mm256_slli_epi16(low, 2)) | bits_32(_mm256_slli_epi16(high, 2))
                                                                  << 32;
  QuickUtf8 quick;
  quick.continuations = top & ~second;
  quick.leads = top & second;
  quick.wide_leads = quick.leads & third;
  return quick;
}

/// What became of a quick UTF-8 group.
enum class QuickGroup { taken, has_returns, refused };

/// tally_utf8_group_sse2, 32 bytes at a time; a group that does not count
/// carriage returns says whether it found one.
template <GroupReturns RETURNS>
QUIPLET_AVX2 inline QuickGroup tally_utf8_group_avx2(const char* bytes, ReadTally& tally,
                                                     Utf8Expectation& expect) {
  if (!utf8_plain_expectation(expect)) {
    return QuickGroup::refused;
  }
  const __m256i feed = _mm256_set1_epi8('\n');
  const __m256i carriage_return = _mm256_set1_epi8(CARRIAGE_RETURN);
  // Not zero when the group holds a Ctrl-Z or a byte the quick check does
  // not know.
  __m256i refused = _mm256_setzero_si256();
  ReadTally next = tally;
  uint64_t owed = utf8_owed_mask(expect);
  uint64_t mismatch = 0;
  for (size_t chunk = 0; chunk < GROUP_CHUNKS; ++chunk) {
    const char* at = bytes + chunk * TALLY_CHUNK;
    __m256i low = load_32(at);
    __m256i high = load_32(at + 32);
    refused = _mm256_or_si256(refused, _mm256_or_si256(quick_refused_avx2<RETURNS>(low),
                                                       quick_refused_avx2<RETURNS>(high)));
    uint64_t feeds = half_mask_avx2(low, feed) | uint64_t{half_mask_avx2(high, feed)} << 32;
    uint64_t returns = 0;
    if constexpr (RETURNS == GroupReturns::counted) {
      returns = half_mask_avx2(low, carriage_return) |
                uint64_t{half_mask_avx2(high, carriage_return)} << 32;
    }
    const QuickUtf8 quick = quick_utf8_avx2(low, high);
    mismatch |= utf8_quick_mismatch(quick.continuations, quick.leads, quick.wide_leads, owed);
    next = advanced(feeds, returns | quick.continuations, next);
  }
  if (!_mm256_testz_si256(refused, refused) || mismatch != 0) {
    if constexpr (RETURNS == GroupReturns::refused) {
      // Only a carriage return refused it: the same group, counting them.
      const __m256i others = _mm256_andnot_si256(_mm256_set1_epi8(0x20), refused);
      if (mismatch == 0 && _mm256_testz_si256(others, others)) {
        return QuickGroup::has_returns;
      }
    }
    return QuickGroup::refused;
  }
  tally = next;
  expect.remaining = static_cast<uint8_t>(std::popcount(owed));
  return QuickGroup::taken;
}

/// tally_utf8_one_chunk_sse2, 32 bytes at a time.
QUIPLET_AVX2 inline bool tally_utf8_one_chunk_avx2(const char* bytes, uint64_t limit,
                                                   ReadTally& tally, Utf8Expectation& expect) {
  const __m256i stop = _mm256_set1_epi8(END_OF_TEXT);
  __m256i low = load_32(bytes);
  __m256i high = load_32(bytes + 32);
  __m256i stops = _mm256_or_si256(_mm256_cmpeq_epi8(low, stop), _mm256_cmpeq_epi8(high, stop));
  if (!_mm256_testz_si256(stops, stops)) {
    return false;
  }
  const __m256i feed = _mm256_set1_epi8('\n');
  const __m256i carriage_return = _mm256_set1_epi8(CARRIAGE_RETURN);
  uint64_t feeds = half_mask_avx2(low, feed) | uint64_t{half_mask_avx2(high, feed)} << 32;
  uint64_t returns =
      half_mask_avx2(low, carriage_return) | uint64_t{half_mask_avx2(high, carriage_return)} << 32;
  const __m256i rare = _mm256_or_si256(quick_refused_avx2<GroupReturns::counted>(low),
                                       quick_refused_avx2<GroupReturns::counted>(high));
  const QuickUtf8 quick = quick_utf8_avx2(low, high);
  switch (take_quick_utf8_chunk(feeds, returns, quick.continuations, quick.leads, quick.wide_leads,
                                !_mm256_testz_si256(rare, rare), limit, tally, expect)) {
    case QuickChunk::taken:
      return true;
    case QuickChunk::at_limit:
      return false;
    case QuickChunk::refused:
      break;
  }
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
  // Once a group has held a carriage return, the next ones count them
  // without trying first to do without.
  GroupReturns returns = GroupReturns::refused;
  size_t done = tally_in_groups(
      bytes, size, limit, tally,
      [&carried, &returns](const char* at, ReadTally& t) QUIPLET_AVX2 {
        if constexpr (ENCODING == TextEncoding::utf8) {
          if (returns == GroupReturns::refused) {
            const QuickGroup group = tally_utf8_group_avx2<GroupReturns::refused>(at, t, carried);
            if (group != QuickGroup::has_returns) {
              return group == QuickGroup::taken;
            }
            returns = GroupReturns::counted;
          }
          return tally_utf8_group_avx2<GroupReturns::counted>(at, t, carried) == QuickGroup::taken;
        } else {
          (void)returns;  // only UTF-8 looks for carriage returns first
          return tally_group_avx2<ENCODING>(at, t, carried);
        }
      },
      [&carried](const char* at, uint64_t most, ReadTally& t) QUIPLET_AVX2 {
        if constexpr (ENCODING == TextEncoding::utf8) {
          return tally_utf8_one_chunk_avx2(at, most, t, carried);
        } else {
          return tally_one_chunk_avx2<ENCODING>(at, most, t, carried);
        }
      });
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
             ? tally_avx2<TextEncoding::utf8>(bytes, size, limit, tally, expect)
             : tally_avx2<TextEncoding::cp437>(bytes, size, limit, tally, expect);
}

}  // namespace quiplet

#endif
