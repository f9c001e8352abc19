#include "source/line_feed_count.h"

#include <bit>
#include <cstring>

#include "source/byte_hits.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quiplet {
namespace {

// Every kernel comes in two widths: UNIT 1 counts the bytes 0Ah of code
// page 437 and UTF-8 text, UNIT 2 the 16-bit units 000Ah of UTF-16, each
// compare made on whole units in the file's byte order.

constexpr uint64_t HIGH_BITS = EVERY_BYTE * 0x80;

/// The unit the kernels look for, as it stands in memory, read as a
/// number of this processor's: what a compare is set to.
struct Sought {
  uint16_t feed;
  uint16_t stop;
};

/// `unit` in the byte order of `encoding`, as it stands in memory.
uint16_t in_memory(uint16_t unit, TextEncoding encoding) {
  const unsigned char bytes[2] = {
      static_cast<unsigned char>(encoding == TextEncoding::utf16_be ? unit >> 8 : unit & 0xFF),
      static_cast<unsigned char>(encoding == TextEncoding::utf16_be ? unit & 0xFF : unit >> 8)};
  uint16_t value = 0;
  std::memcpy(&value, bytes, 2);
  return value;
}

template <size_t UNIT, FeedStop STOP>
FeedCount count_portable(const char* bytes, size_t size, Sought sought) {
  // Four units or eight bytes to a word, in the lanes they stand in in
  // memory whatever this processor's byte order.
  const uint64_t feed = (UNIT == 1 ? EVERY_BYTE : EVERY_UNIT) * sought.feed;
  const uint64_t stop = (UNIT == 1 ? EVERY_BYTE : EVERY_UNIT) * sought.stop;
  FeedCount count;
  for (; size - count.consumed >= TALLY_CHUNK; count.consumed += TALLY_CHUNK) {
    uint64_t stops = 0;
    uint64_t feeds = 0;
    for (size_t word = 0; word < TALLY_CHUNK / 8; ++word) {
      uint64_t value = 0;
      std::memcpy(&value, bytes + count.consumed + word * 8, 8);
      stops |= lane_hits<UNIT>(value, stop);
      if constexpr (STOP == FeedStop::end_of_text_or_high) {
        stops |= value & HIGH_BITS;
      }
      feeds += static_cast<uint64_t>(std::popcount(lane_hits<UNIT>(value, feed)));
    }
    if (stops != 0) {
      break;
    }
    count.feeds += feeds;
  }
  return count;
}

#if defined(__x86_64__)

template <size_t UNIT>
inline __m128i equal_sse2(__m128i a, __m128i b) {
  return UNIT == 1 ? _mm_cmpeq_epi8(a, b) : _mm_cmpeq_epi16(a, b);
}

template <size_t UNIT>
inline __m128i every_sse2(uint16_t unit) {
  return UNIT == 1 ? _mm_set1_epi8(static_cast<char>(unit))
                   : _mm_set1_epi16(static_cast<int16_t>(unit));
}

template <size_t UNIT, FeedStop STOP>
FeedCount count_sse2(const char* bytes, size_t size, Sought sought) {
  const __m128i feed = every_sse2<UNIT>(sought.feed);
  const __m128i stop = every_sse2<UNIT>(sought.stop);
  FeedCount count;
  for (; size - count.consumed >= TALLY_CHUNK; count.consumed += TALLY_CHUNK) {
    uint64_t feeds = 0;
    __m128i stops = _mm_setzero_si128();
    __m128i any = _mm_setzero_si128();
    for (size_t part = 0; part < 4; ++part) {
      const __m128i block =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + count.consumed + part * 16));
      feeds |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(equal_sse2<UNIT>(block, feed)))}
               << (part * 16);
      stops = _mm_or_si128(stops, equal_sse2<UNIT>(block, stop));
      if constexpr (STOP == FeedStop::end_of_text_or_high) {
        any = _mm_or_si128(any, block);
      }
    }
    // The high bit of any byte above 7Fh stands in `any`, as a compare's
    // hit does in `stops`.
    if (_mm_movemask_epi8(_mm_or_si128(stops, any)) != 0) {
      break;
    }
    // A unit that matches sets the bit of each of its bytes.
    count.feeds += static_cast<uint64_t>(std::popcount(feeds)) / UNIT;
  }
  return count;
}

#define QUIPLET_AVX2 __attribute__((target("avx2,popcnt")))

template <size_t UNIT>
QUIPLET_AVX2 inline __m256i equal_avx2(__m256i a, __m256i b) {
  return UNIT == 1 ? _mm256_cmpeq_epi8(a, b) : _mm256_cmpeq_epi16(a, b);
}

template <size_t UNIT>
QUIPLET_AVX2 inline __m256i every_avx2(uint16_t unit) {
  return UNIT == 1 ? _mm256_set1_epi8(static_cast<char>(unit))
                   : _mm256_set1_epi16(static_cast<int16_t>(unit));
}

QUIPLET_AVX2 inline uint64_t mask_avx2(__m256i low_half, __m256i high_half) {
  return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(low_half))} |
         uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(high_half))} << 32;
}

template <size_t UNIT, FeedStop STOP>
QUIPLET_AVX2 FeedCount count_avx2(const char* bytes, size_t size, Sought sought) {
  const __m256i feed = every_avx2<UNIT>(sought.feed);
  const __m256i stop = every_avx2<UNIT>(sought.stop);
  const __m256i high = _mm256_set1_epi8(static_cast<char>(0x80));
  FeedCount count;
  for (; size - count.consumed >= TALLY_CHUNK; count.consumed += TALLY_CHUNK) {
    const __m256i low_half =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + count.consumed));
    const __m256i high_half =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + count.consumed + 32));
    __m256i stops =
        _mm256_or_si256(equal_avx2<UNIT>(low_half, stop), equal_avx2<UNIT>(high_half, stop));
    if constexpr (STOP == FeedStop::end_of_text_or_high) {
      stops = _mm256_or_si256(stops, _mm256_and_si256(_mm256_or_si256(low_half, high_half), high));
    }
    if (!_mm256_testz_si256(stops, stops)) {
      break;
    }
    const uint64_t feeds =
        mask_avx2(equal_avx2<UNIT>(low_half, feed), equal_avx2<UNIT>(high_half, feed));
    // A unit that matches sets the bit of each of its bytes.
    count.feeds += static_cast<uint64_t>(_mm_popcnt_u64(feeds)) / UNIT;
  }
  return count;
}

#undef QUIPLET_AVX2

#endif

template <size_t UNIT, FeedStop STOP>
FeedCount count_with(const char* bytes, size_t size, Sought sought, TallyKernel kernel) {
  switch (kernel) {
#if defined(__x86_64__)
    case TallyKernel::avx2:
      return count_avx2<UNIT, STOP>(bytes, size, sought);
    case TallyKernel::sse2:
      return count_sse2<UNIT, STOP>(bytes, size, sought);
#endif
    default:
      return count_portable<UNIT, STOP>(bytes, size, sought);
  }
}

}  // namespace

FeedCount count_line_feeds(const char* bytes, size_t size, FeedStop stop, TallyKernel kernel) {
  const Sought sought{'\n', END_OF_TEXT};
  return stop == FeedStop::end_of_text
             ? count_with<1, FeedStop::end_of_text>(bytes, size, sought, kernel)
             : count_with<1, FeedStop::end_of_text_or_high>(bytes, size, sought, kernel);
}

FeedCount count_wide_line_feeds(const char* bytes, size_t size, TextEncoding encoding,
                                TallyKernel kernel) {
  const Sought sought{in_memory('\n', encoding), in_memory(END_OF_TEXT, encoding)};
  return count_with<2, FeedStop::end_of_text>(bytes, size, sought, kernel);
}

}  // namespace quiplet
