// The kernels are compiled only where the processor family has them; other
// builds leave this file empty and run the portable kernel.
#if defined(__x86_64__)

#include "source/chunk_tally_x86.h"

#include <immintrin.h>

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

template <TextEncoding ENCODING>
size_t tally_sse2(const char* bytes, size_t size, uint64_t limit, ReadTally& result,
                  Utf8Expectation& expect) {
  ReadTally tally = result;
  Utf8Expectation carried = expect;
  size_t done = tally_in_groups(
      bytes, size, limit, tally,
      [&carried](const char* at, ReadTally& t) {
        return tally_group_sse2<ENCODING>(at, t, carried);
      },
      [&carried](const char* at, uint64_t most, ReadTally& t) {
        return tally_one_chunk_sse2<ENCODING>(at, most, t, carried);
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
