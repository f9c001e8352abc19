#include "source/line_feed_count.h"

#include <bit>
#include <cstring>

#include "source/text_scanner.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quiplet {
namespace {

constexpr uint64_t EVERY_BYTE = 0x0101010101010101ull;
constexpr uint64_t LOW_SEVEN = 0x7F7F7F7F7F7F7F7Full;

/// The high bit of each byte of `word` that equals `byte`.
inline uint64_t byte_hits(uint64_t word, char byte) {
  uint64_t diff = word ^ (EVERY_BYTE * static_cast<unsigned char>(byte));
  return ~(((diff & LOW_SEVEN) + LOW_SEVEN) | diff | LOW_SEVEN);
}

FeedCount count_portable(const char* bytes, size_t size) {
  FeedCount count;
  for (; size - count.consumed >= TALLY_CHUNK; count.consumed += TALLY_CHUNK) {
    uint64_t stops = 0;
    uint64_t feeds = 0;
    for (size_t word = 0; word < TALLY_CHUNK / 8; ++word) {
      uint64_t value = 0;
      std::memcpy(&value, bytes + count.consumed + word * 8, 8);
      stops |= byte_hits(value, END_OF_TEXT);
      feeds += static_cast<uint64_t>(std::popcount(byte_hits(value, '\n')));
    }
    if (stops != 0) {
      break;
    }
    count.feeds += feeds;
  }
  return count;
}

#if defined(__x86_64__)

FeedCount count_sse2(const char* bytes, size_t size) {
  const __m128i feed = _mm_set1_epi8('\n');
  const __m128i stop = _mm_set1_epi8(END_OF_TEXT);
  FeedCount count;
  for (; size - count.consumed >= TALLY_CHUNK; count.consumed += TALLY_CHUNK) {
    uint64_t feeds = 0;
    __m128i stops = _mm_setzero_si128();
    for (size_t part = 0; part < 4; ++part) {
      const __m128i block =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + count.consumed + part * 16));
      feeds |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, feed)))}
               << (part * 16);
      stops = _mm_or_si128(stops, _mm_cmpeq_epi8(block, stop));
    }
    if (_mm_movemask_epi8(stops) != 0) {
      break;
    }
    count.feeds += static_cast<uint64_t>(std::popcount(feeds));
  }
  return count;
}

#define QUIPLET_AVX2 __attribute__((target("avx2,popcnt")))

QUIPLET_AVX2 FeedCount count_avx2(const char* bytes, size_t size) {
  const __m256i feed = _mm256_set1_epi8('\n');
  const __m256i stop = _mm256_set1_epi8(END_OF_TEXT);
  FeedCount count;
  for (; size - count.consumed >= TALLY_CHUNK; count.consumed += TALLY_CHUNK) {
    const __m256i low =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + count.consumed));
    const __m256i high =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + count.consumed + 32));
    const __m256i stops =
        _mm256_or_si256(_mm256_cmpeq_epi8(low, stop), _mm256_cmpeq_epi8(high, stop));
    if (!_mm256_testz_si256(stops, stops)) {
      break;
    }
    const uint64_t feeds =
        uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, feed)))} |
        uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, feed)))} << 32;
    count.feeds += static_cast<uint64_t>(_mm_popcnt_u64(feeds));
  }
  return count;
}

#undef QUIPLET_AVX2

#endif

}  // namespace

FeedCount count_line_feeds(const char* bytes, size_t size, TallyKernel kernel) {
  switch (kernel) {
#if defined(__x86_64__)
    case TallyKernel::avx2:
      return count_avx2(bytes, size);
    case TallyKernel::sse2:
      return count_sse2(bytes, size);
#endif
    default:
      return count_portable(bytes, size);
  }
}

}  // namespace quiplet
