#include "source/line_feed_count.h"

#include <bit>
#include <cstring>

#include "source/byte_hits.h"
#include "source/text_scanner.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quiplet {
namespace {

constexpr uint64_t HIGH_BITS = EVERY_BYTE * 0x80;
constexpr uint64_t LOW_FIFTEEN = 0x7FFF7FFF7FFF7FFFull;
constexpr uint16_t FEED_UNIT = 0x000A;
constexpr uint16_t END_OF_TEXT_UNIT = 0x001A;

/// The high bit of each 16-bit lane of `word` that is 0: the exact test,
/// as byte_hits makes it for bytes.
inline uint64_t zero_lanes(uint64_t word) {
  return ~(((word & LOW_FIFTEEN) + LOW_FIFTEEN) | word | LOW_FIFTEEN);
}

/// The code unit `unit` as it stands in memory in the file's byte order,
/// read as a number of this processor's: what a 16-bit compare is set to.
uint16_t unit_in_memory(uint16_t unit, TextEncoding encoding) {
  const unsigned char bytes[2] = {
      static_cast<unsigned char>(encoding == TextEncoding::utf16_le ? unit & 0xFF : unit >> 8),
      static_cast<unsigned char>(encoding == TextEncoding::utf16_le ? unit >> 8 : unit & 0xFF)};
  uint16_t value = 0;
  std::memcpy(&value, bytes, 2);
  return value;
}

template <FeedStop STOP>
FeedCount count_portable(const char* bytes, size_t size) {
  FeedCount count;
  for (; size - count.consumed >= TALLY_CHUNK; count.consumed += TALLY_CHUNK) {
    uint64_t stops = 0;
    uint64_t feeds = 0;
    for (size_t word = 0; word < TALLY_CHUNK / 8; ++word) {
      uint64_t value = 0;
      std::memcpy(&value, bytes + count.consumed + word * 8, 8);
      stops |= byte_hits(value, END_OF_TEXT);
      if constexpr (STOP == FeedStop::end_of_text_or_high) {
        stops |= value & HIGH_BITS;
      }
      feeds += static_cast<uint64_t>(std::popcount(byte_hits(value, '\n')));
    }
    if (stops != 0) {
      break;
    }
    count.feeds += feeds;
  }
  return count;
}

FeedCount count_wide_portable(const char* bytes, size_t size, uint16_t feed_unit,
                              uint16_t stop_unit) {
  // Four units to a word, in the lanes they stand in in memory whatever
  // this processor's byte order.
  const uint64_t feed = 0x0001000100010001ull * feed_unit;
  const uint64_t stop = 0x0001000100010001ull * stop_unit;
  FeedCount count;
  for (; size - count.consumed >= TALLY_CHUNK; count.consumed += TALLY_CHUNK) {
    uint64_t stops = 0;
    uint64_t feeds = 0;
    for (size_t word = 0; word < TALLY_CHUNK / 8; ++word) {
      uint64_t value = 0;
      std::memcpy(&value, bytes + count.consumed + word * 8, 8);
      stops |= zero_lanes(value ^ stop);
      feeds += static_cast<uint64_t>(std::popcount(zero_lanes(value ^ feed)));
    }
    if (stops != 0) {
      break;
    }
    count.feeds += feeds;
  }
  return count;
}

#if defined(__x86_64__)

template <FeedStop STOP>
FeedCount count_sse2(const char* bytes, size_t size) {
  const __m128i feed = _mm_set1_epi8('\n');
  const __m128i stop = _mm_set1_epi8(END_OF_TEXT);
  FeedCount count;
  for (; size - count.consumed >= TALLY_CHUNK; count.consumed += TALLY_CHUNK) {
    uint64_t feeds = 0;
    __m128i stops = _mm_setzero_si128();
    __m128i any = _mm_setzero_si128();
    for (size_t part = 0; part < 4; ++part) {
      const __m128i block =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + count.consumed + part * 16));
      feeds |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, feed)))}
               << (part * 16);
      stops = _mm_or_si128(stops, _mm_cmpeq_epi8(block, stop));
      if constexpr (STOP == FeedStop::end_of_text_or_high) {
        any = _mm_or_si128(any, block);
      }
    }
    // The high bit of any byte above 7Fh stands in `any`, as a compare's
    // hit does in `stops`.
    if (_mm_movemask_epi8(_mm_or_si128(stops, any)) != 0) {
      break;
    }
    count.feeds += static_cast<uint64_t>(std::popcount(feeds));
  }
  return count;
}

FeedCount count_wide_sse2(const char* bytes, size_t size, uint16_t feed_unit, uint16_t stop_unit) {
  const __m128i feed = _mm_set1_epi16(static_cast<int16_t>(feed_unit));
  const __m128i stop = _mm_set1_epi16(static_cast<int16_t>(stop_unit));
  FeedCount count;
  for (; size - count.consumed >= TALLY_CHUNK; count.consumed += TALLY_CHUNK) {
    uint64_t feeds = 0;
    __m128i stops = _mm_setzero_si128();
    for (size_t part = 0; part < 4; ++part) {
      const __m128i block =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + count.consumed + part * 16));
      feeds |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(block, feed)))}
               << (part * 16);
      stops = _mm_or_si128(stops, _mm_cmpeq_epi16(block, stop));
    }
    if (_mm_movemask_epi8(stops) != 0) {
      break;
    }
    // Each unit that matches sets both of its bytes' bits.
    count.feeds += static_cast<uint64_t>(std::popcount(feeds)) / 2;
  }
  return count;
}

#define QUIPLET_AVX2 __attribute__((target("avx2,popcnt")))

template <FeedStop STOP>
QUIPLET_AVX2 FeedCount count_avx2(const char* bytes, size_t size) {
  const __m256i feed = _mm256_set1_epi8('\n');
  const __m256i stop = _mm256_set1_epi8(END_OF_TEXT);
  const __m256i high = _mm256_set1_epi8(static_cast<char>(0x80));
  FeedCount count;
  for (; size - count.consumed >= TALLY_CHUNK; count.consumed += TALLY_CHUNK) {
    const __m256i low_half =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + count.consumed));
    const __m256i high_half =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + count.consumed + 32));
    __m256i stops =
        _mm256_or_si256(_mm256_cmpeq_epi8(low_half, stop), _mm256_cmpeq_epi8(high_half, stop));
    if constexpr (STOP == FeedStop::end_of_text_or_high) {
      stops = _mm256_or_si256(stops, _mm256_and_si256(_mm256_or_si256(low_half, high_half), high));
    }
    if (!_mm256_testz_si256(stops, stops)) {
      break;
    }
    const uint64_t feeds =
        uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low_half, feed)))} |
        uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high_half, feed)))}
            << 32;
    count.feeds += static_cast<uint64_t>(_mm_popcnt_u64(feeds));
  }
  return count;
}

QUIPLET_AVX2 FeedCount count_wide_avx2(const char* bytes, size_t size, uint16_t feed_unit,
                                       uint16_t stop_unit) {
  const __m256i feed = _mm256_set1_epi16(static_cast<int16_t>(feed_unit));
  const __m256i stop = _mm256_set1_epi16(static_cast<int16_t>(stop_unit));
  FeedCount count;
  for (; size - count.consumed >= TALLY_CHUNK; count.consumed += TALLY_CHUNK) {
    const __m256i low_half =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + count.consumed));
    const __m256i high_half =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + count.consumed + 32));
    const __m256i stops =
        _mm256_or_si256(_mm256_cmpeq_epi16(low_half, stop), _mm256_cmpeq_epi16(high_half, stop));
    if (!_mm256_testz_si256(stops, stops)) {
      break;
    }
    const uint64_t feeds =
        uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(low_half, feed)))} |
        uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(high_half, feed)))}
            << 32;
    // Each unit that matches sets both of its bytes' bits.
    count.feeds += static_cast<uint64_t>(_mm_popcnt_u64(feeds)) / 2;
  }
  return count;
}

#undef QUIPLET_AVX2

#endif

template <FeedStop STOP>
FeedCount count_with(const char* bytes, size_t size, TallyKernel kernel) {
  switch (kernel) {
#if defined(__x86_64__)
    case TallyKernel::avx2:
      return count_avx2<STOP>(bytes, size);
    case TallyKernel::sse2:
      return count_sse2<STOP>(bytes, size);
#endif
    default:
      return count_portable<STOP>(bytes, size);
  }
}

}  // namespace

FeedCount count_line_feeds(const char* bytes, size_t size, FeedStop stop, TallyKernel kernel) {
  return stop == FeedStop::end_of_text
             ? count_with<FeedStop::end_of_text>(bytes, size, kernel)
             : count_with<FeedStop::end_of_text_or_high>(bytes, size, kernel);
}

FeedCount count_wide_line_feeds(const char* bytes, size_t size, TextEncoding encoding,
                                TallyKernel kernel) {
  const uint16_t feed = unit_in_memory(FEED_UNIT, encoding);
  const uint16_t stop = unit_in_memory(END_OF_TEXT_UNIT, encoding);
  switch (kernel) {
#if defined(__x86_64__)
    case TallyKernel::avx2:
      return count_wide_avx2(bytes, size, feed, stop);
    case TallyKernel::sse2:
      return count_wide_sse2(bytes, size, feed, stop);
#endif
    default:
      return count_wide_portable(bytes, size, feed, stop);
  }
}

}  // namespace quiplet
