/*
 * Runs tally_chunks on the kernel asked for: a portable kernel that builds the line-feed,
 * carriage-return and UTF-8 masks eight bytes at a time, or the x86 kernels where the build has
 * them. tally_chunks picks a template instance by encoding, and tally_in then picks by kernel. The
 * portable kernel stops in front of a chunk holding Ctrl-Z, or one that tally_chunk or
 * tally_utf8_chunk refuses. It writes the tally back and returns the bytes consumed.
 * widest_tally_kernel asks the processor once and keeps the answer.
 */
#include "source/chunk_tally.h"

#include <bit>
#include <cstring>

#include "platform/cpu.h"
#include "source/byte_hits.h"
#include "source/chunk_advance.h"
#include "source/chunk_tally_x86.h"
#include "source/text_scanner.h"

namespace quiplet {
namespace {

/// Gathers the high bits of the eight bytes into the low eight bits.
inline uint64_t gather_high_bits(uint64_t hits) {
  return ((hits >> 7) * 0x0102040810204080ull) >> 56;
}

/// The UTF-8 masks of one 64-bit word, gathered into eight bits each at
/// `shift`.
inline void add_utf8_masks(uint64_t word, unsigned shift, Utf8Masks& masks) {
  constexpr uint64_t HIGH_BITS = EVERY_BYTE * 0x80;
  const uint64_t high = word & HIGH_BITS;
  if (high == 0) {
    return;
  }
  // Shifting left by one moves each byte's bit 6 under its bit 7, so the and keeps the high bytes
  // that also have bit 6 set (C0h and up). Bit 7 carried into the next byte is dropped by `high`.
  // The next two lines add bits 5 and 4 the same way, for E0h and F0h and up.
  const uint64_t from_c0 = high & word << 1;
  const uint64_t from_e0 = from_c0 & word << 2;
  const uint64_t from_f0 = from_e0 & word << 3;
  masks.high |= gather_high_bits(high) << shift;
  masks.from_c0 |= gather_high_bits(from_c0) << shift;
  masks.from_e0 |= gather_high_bits(from_e0) << shift;
  masks.from_f0 |= gather_high_bits(from_f0) << shift;
  // Clearing each byte's lowest bit makes C1h equal C0h, so one compare finds both.
  masks.c0_c1 |= gather_high_bits(byte_hits(word & ~EVERY_BYTE, '\xC0')) << shift;
  masks.narrowing |= gather_high_bits(byte_hits(word, '\xE0') | byte_hits(word, '\xED') | from_f0)
                     << shift;
}

template <TextEncoding ENCODING>
size_t tally_portable(const char* bytes, size_t size, uint64_t limit, ReadTally& result,
                      Utf8Expectation& expect) {
  ReadTally tally = result;
  size_t done = 0;
  // `done` never passes `size`, so the subtraction cannot wrap; a tail under 64 bytes is left to
  // the caller.
  for (; size - done >= TALLY_CHUNK; done += TALLY_CHUNK) {
    uint64_t feeds = 0;
    uint64_t returns = 0;
    uint64_t stops = 0;
    Utf8Masks masks;
    for (size_t word = 0; word < TALLY_CHUNK / 8; ++word) {
      uint64_t value = 0;
      // Byte i of the chunk must sit in bits 8i to 8i+7 so that mask bit i matches byte i.
      // Big-endian builds assemble the word by hand to get that.
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, bytes + done + word * 8, 8);
      } else {
        for (size_t i = 0; i < 8; ++i) {
          value |= uint64_t{static_cast<unsigned char>(bytes[done + word * 8 + i])} << (8 * i);
        }
      }
      feeds |= gather_high_bits(byte_hits(value, '\n')) << (word * 8);
      returns |= gather_high_bits(byte_hits(value, CARRIAGE_RETURN)) << (word * 8);
      stops |= byte_hits(value, END_OF_TEXT);
      if constexpr (ENCODING == TextEncoding::utf8) {
        add_utf8_masks(value, static_cast<unsigned>(word * 8), masks);
      }
    }
    // The whole chunk is left, with the tally unchanged, even when the Ctrl-Z is its last byte.
    if (stops != 0) {
      break;
    }
    if constexpr (ENCODING == TextEncoding::utf8) {
      // A refused chunk leaves `tally` and `expect` as they were, and `done` still points at its
      // first byte.
      if (!tally_utf8_chunk(bytes + done, feeds, returns, masks, limit, tally, expect)) {
        break;
      }
    } else if (!tally_chunk(feeds, returns, limit, tally)) {
      break;
    }
  }
  result = tally;
  return done;
}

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

template <TextEncoding ENCODING>
size_t tally_in(const char* bytes, size_t size, uint64_t limit, ReadTally& tally,
                Utf8Expectation& expect, TallyKernel kernel) {
  switch (kernel) {
#if defined(__x86_64__)
    case TallyKernel::avx2:
      return tally_chunks_avx2(bytes, size, limit, tally, expect, ENCODING);
    case TallyKernel::sse2:
      return tally_chunks_sse2(bytes, size, limit, tally, expect, ENCODING);
#endif
    default:
      return tally_portable<ENCODING>(bytes, size, limit, tally, expect);
  }
}

}  // namespace

size_t tally_chunks(const char* bytes, size_t size, uint64_t limit, ReadTally& tally,
                    Utf8Expectation& expect, TextEncoding encoding, TallyKernel kernel) {
  // Code page 437 keeps the kernels it always had; UTF-8 only adds a mask.
  return encoding == TextEncoding::utf8
             ? tally_in<TextEncoding::utf8>(bytes, size, limit, tally, expect, kernel)
             : tally_in<TextEncoding::cp437>(bytes, size, limit, tally, expect, kernel);
}

TallyKernel widest_tally_kernel() {
  // The processor does not change under a running program: asked once.
  static const TallyKernel kernel = widest_available();
  return kernel;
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

const char* tally_kernel_name(TallyKernel kernel) {
  switch (kernel) {
    case TallyKernel::portable:
      return "portable";
    case TallyKernel::sse2:
      return "sse2";
    case TallyKernel::avx2:
      return "avx2";
  }
  // Reached only for a value outside the enumerators.
  return "unknown";
}

}  // namespace quiplet
