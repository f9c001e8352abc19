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

/// One bit per byte of 32 bytes that is not a character: a carriage
/// return, and in UTF-8 a continuation byte (as a signed byte, below -64).
template <TextEncoding ENCODING>
inline uint32_t dropped_half_sse2(const char* at, __m128i carriage_return) {
  if constexpr (ENCODING == TextEncoding::utf8) {
    const __m128i below = _mm_set1_epi8(-64);
    __m128i low = load_16(at);
    __m128i high = load_16(at + 16);
    low = _mm_or_si128(_mm_cmpeq_epi8(low, carriage_return), _mm_cmplt_epi8(low, below));
    high = _mm_or_si128(_mm_cmpeq_epi8(high, carriage_return), _mm_cmplt_epi8(high, below));
    return static_cast<uint32_t>(_mm_movemask_epi8(low)) |
           static_cast<uint32_t>(_mm_movemask_epi8(high)) << 16;
  } else {
    return half_mask_sse2(at, carriage_return);
  }
}

/// Tallies a group that holds no Ctrl-Z; false, with the tally unchanged,
/// when it holds one.
template <TextEncoding ENCODING>
inline bool tally_group_sse2(const char* bytes, ReadTally& tally) {
  const __m128i feed = _mm_set1_epi8('\n');
  const __m128i carriage_return = _mm_set1_epi8(CARRIAGE_RETURN);
  const __m128i stop = _mm_set1_epi8(END_OF_TEXT);
  __m128i stops = _mm_setzero_si128();
  ReadTally next = tally;
  for (size_t chunk = 0; chunk < GROUP_CHUNKS; ++chunk) {
    const char* at = bytes + chunk * TALLY_CHUNK;
    for (size_t part = 0; part < 4; ++part) {
      stops = _mm_or_si128(stops, _mm_cmpeq_epi8(load_16(at + part * 16), stop));
    }
    uint64_t feeds = half_mask_sse2(at, feed) | uint64_t{half_mask_sse2(at + 32, feed)} << 32;
    uint64_t returns = dropped_half_sse2<ENCODING>(at, carriage_return) |
                       uint64_t{dropped_half_sse2<ENCODING>(at + 32, carriage_return)} << 32;
    next = advanced(feeds, returns, next);
  }
  if (_mm_movemask_epi8(stops) != 0) {
    return false;
  }
  tally = next;
  return true;
}

template <TextEncoding ENCODING>
inline bool tally_one_chunk_sse2(const char* bytes, uint64_t limit, ReadTally& tally) {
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
  uint64_t returns = dropped_half_sse2<ENCODING>(bytes, carriage_return) |
                     uint64_t{dropped_half_sse2<ENCODING>(bytes + 32, carriage_return)} << 32;
  return tally_chunk(feeds, returns, limit, tally);
}

template <TextEncoding ENCODING>
size_t tally_sse2(const char* bytes, size_t size, uint64_t limit, ReadTally& result) {
  ReadTally tally = result;
  size_t done = tally_in_groups(bytes, size, limit, tally, tally_group_sse2<ENCODING>,
                                tally_one_chunk_sse2<ENCODING>);
  result = tally;
  return done;
}

#define QUIPLET_AVX2 __attribute__((target("avx2,bmi,popcnt")))

QUIPLET_AVX2 inline __m256i load_32(const char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

QUIPLET_AVX2 inline uint32_t half_mask_avx2(__m256i half, __m256i byte) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(half, byte)));
}

/// One bit per byte of 32 that is not a character, as dropped_half_sse2.
template <TextEncoding ENCODING>
QUIPLET_AVX2 inline uint32_t dropped_half_avx2(__m256i half, __m256i carriage_return) {
  __m256i dropped = _mm256_cmpeq_epi8(half, carriage_return);
  if constexpr (ENCODING == TextEncoding::utf8) {
    dropped = _mm256_or_si256(dropped, _mm256_cmpgt_epi8(_mm256_set1_epi8(-64), half));
  }
  return static_cast<uint32_t>(_mm256_movemask_epi8(dropped));
}

/// Tallies a group that holds no Ctrl-Z; false, with the tally unchanged,
/// when it holds one.
template <TextEncoding ENCODING>
QUIPLET_AVX2 inline bool tally_group_avx2(const char* bytes, ReadTally& tally) {
  const __m256i feed = _mm256_set1_epi8('\n');
  const __m256i carriage_return = _mm256_set1_epi8(CARRIAGE_RETURN);
  const __m256i stop = _mm256_set1_epi8(END_OF_TEXT);
  __m256i stops = _mm256_setzero_si256();
  ReadTally next = tally;
  for (size_t chunk = 0; chunk < GROUP_CHUNKS; ++chunk) {
    __m256i low = load_32(bytes + chunk * TALLY_CHUNK);
    __m256i high = load_32(bytes + chunk * TALLY_CHUNK + 32);
    stops = _mm256_or_si256(
        stops, _mm256_or_si256(_mm256_cmpeq_epi8(low, stop), _mm256_cmpeq_epi8(high, stop)));
    uint64_t feeds = half_mask_avx2(low, feed) | uint64_t{half_mask_avx2(high, feed)} << 32;
    uint64_t returns = dropped_half_avx2<ENCODING>(low, carriage_return) |
                       uint64_t{dropped_half_avx2<ENCODING>(high, carriage_return)} << 32;
    next = advanced(feeds, returns, next);
  }
  if (!_mm256_testz_si256(stops, stops)) {
    return false;
  }
  tally = next;
  return true;
}

template <TextEncoding ENCODING>
QUIPLET_AVX2 inline bool tally_one_chunk_avx2(const char* bytes, uint64_t limit, ReadTally& tally) {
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
  uint64_t returns = dropped_half_avx2<ENCODING>(low, carriage_return) |
                     uint64_t{dropped_half_avx2<ENCODING>(high, carriage_return)} << 32;
  return tally_chunk(feeds, returns, limit, tally);
}

template <TextEncoding ENCODING>
QUIPLET_AVX2 size_t tally_avx2(const char* bytes, size_t size, uint64_t limit, ReadTally& result) {
  ReadTally tally = result;
  size_t done = tally_in_groups(bytes, size, limit, tally, tally_group_avx2<ENCODING>,
                                tally_one_chunk_avx2<ENCODING>);
  result = tally;
  return done;
}

#undef QUIPLET_AVX2

}  // namespace

size_t tally_chunks_sse2(const char* bytes, size_t size, uint64_t limit, ReadTally& tally,
                         TextEncoding encoding) {
  return encoding == TextEncoding::utf8
             ? tally_sse2<TextEncoding::utf8>(bytes, size, limit, tally)
             : tally_sse2<TextEncoding::cp437>(bytes, size, limit, tally);
}

size_t tally_chunks_avx2(const char* bytes, size_t size, uint64_t limit, ReadTally& tally,
                         TextEncoding encoding) {
  return encoding == TextEncoding::utf8
             ? tally_avx2<TextEncoding::utf8>(bytes, size, limit, tally)
             : tally_avx2<TextEncoding::cp437>(bytes, size, limit, tally);
}

}  // namespace quiplet

#endif
