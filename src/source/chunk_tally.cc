#include "source/chunk_tally.h"

#include <bit>
#include <cstring>

#include "platform/cpu.h"
#include "source/text_scanner.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quiplet {
namespace {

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

// Without vector instructions: eight bytes at a time in a 64-bit word.
constexpr uint64_t LOW_SEVEN = 0x7F7F7F7F7F7F7F7Full;
constexpr uint64_t EVERY_BYTE = 0x0101010101010101ull;

/// The high bit of each byte of `word` that equals `byte`, exactly (no
/// false hits from borrows, unlike the shorter zero-byte test).
inline uint64_t byte_hits(uint64_t word, char byte) {
  uint64_t diff = word ^ (EVERY_BYTE * static_cast<unsigned char>(byte));
  return ~(((diff & LOW_SEVEN) + LOW_SEVEN) | diff | LOW_SEVEN);
}

/// The high bit of each byte of `word` that continues a UTF-8 character
/// (10xxxxxx).
inline uint64_t continuation_hits(uint64_t word) {
  constexpr uint64_t HIGH_BITS = EVERY_BYTE * 0x80;
  return word & ~(word << 1) & HIGH_BITS;
}

/// Gathers the high bits of the eight bytes into the low eight bits.
inline uint64_t gather_high_bits(uint64_t hits) {
  return ((hits >> 7) * 0x0102040810204080ull) >> 56;
}

template <TextEncoding ENCODING>
size_t tally_portable(const char* bytes, size_t size, uint64_t limit, ReadTally& result) {
  ReadTally tally = result;
  size_t done = 0;
  for (; size - done >= TALLY_CHUNK; done += TALLY_CHUNK) {
    uint64_t feeds = 0;
    uint64_t returns = 0;
    uint64_t stops = 0;
    for (size_t word = 0; word < TALLY_CHUNK / 8; ++word) {
      uint64_t value = 0;
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, bytes + done + word * 8, 8);
      } else {
        for (size_t i = 0; i < 8; ++i) {
          value |= uint64_t{static_cast<unsigned char>(bytes[done + word * 8 + i])} << (8 * i);
        }
      }
      feeds |= gather_high_bits(byte_hits(value, '\n')) << (word * 8);
      uint64_t dropped = byte_hits(value, CARRIAGE_RETURN);
      if constexpr (ENCODING == TextEncoding::utf8) {
        dropped |= continuation_hits(value);
      }
      returns |= gather_high_bits(dropped) << (word * 8);
      stops |= byte_hits(value, END_OF_TEXT);
    }
    if (stops != 0 || !tally_chunk(feeds, returns, limit, tally)) {
      break;
    }
  }
  result = tally;
  return done;
}

#if defined(__x86_64__)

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

#endif

TallyKernel widest_available() {
#if defined(__x86_64__)
  if (tally_kernel_available(TallyKernel::avx2)) {
    return TallyKernel::avx2;
  }
  return TallyKernel::sse2;
#else
  return TallyKernel::portable;
#endif
}

TallyKernel& chosen_kernel() {
  static TallyKernel kernel = widest_available();
  return kernel;
}

template <TextEncoding ENCODING>
size_t tally_in(const char* bytes, size_t size, uint64_t limit, ReadTally& tally) {
  switch (chosen_kernel()) {
#if defined(__x86_64__)
    case TallyKernel::avx2:
      return tally_avx2<ENCODING>(bytes, size, limit, tally);
    case TallyKernel::sse2:
      return tally_sse2<ENCODING>(bytes, size, limit, tally);
#endif
    default:
      return tally_portable<ENCODING>(bytes, size, limit, tally);
  }
}

}  // namespace

size_t tally_chunks(const char* bytes, size_t size, uint64_t limit, ReadTally& tally,
                    TextEncoding encoding) {
  // Code page 437 keeps the kernels it always had; UTF-8 only adds a mask.
  return encoding == TextEncoding::utf8 ? tally_in<TextEncoding::utf8>(bytes, size, limit, tally)
                                        : tally_in<TextEncoding::cp437>(bytes, size, limit, tally);
}

TallyKernel tally_kernel() {
  return chosen_kernel();
}

bool tally_kernel_available(TallyKernel kernel) {
  switch (kernel) {
    case TallyKernel::portable:
      return true;
#if defined(__x86_64__)
    case TallyKernel::sse2:
      return true;
    case TallyKernel::avx2:
      return cpu_runs_avx2();
#endif
    default:
      return false;
  }
}

bool use_tally_kernel(TallyKernel kernel) {
  if (!tally_kernel_available(kernel)) {
    return false;
  }
  chosen_kernel() = kernel;
  return true;
}

const char* tally_kernel_name(TallyKernel kernel) {
  switch (kernel) {
    case TallyKernel::portable:
      return "portable";
    case TallyKernel::sse2:
      return "sse2";
    case TallyKernel::avx2:
      return "avx2";
  }
  return "unknown";
}

}  // namespace quiplet
