// Line reads tallied 64 raw bytes at a time, without copying or compacting
// the text: a chunk's line feeds and the bytes that are not characters
// (carriage returns, and in UTF-8 continuation bytes) become two bit masks,
// and the reads follow from their positions and population counts. This is
// where counting and skipping spend their time, so it comes in vector forms
// chosen by what the processor offers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "source/text_encoding.h"

namespace quiplet {

constexpr size_t TALLY_CHUNK = 64;

/// In UTF-8, the continuation bytes the character in progress still takes:
/// a character is counted at its lead byte, and the bytes that may follow
/// it are passed over; the first of them must lie from `low` to `high`.
/// Any other byte ends the character (cut) and counts on its own.
struct Utf8Expectation {
  uint8_t remaining = 0;
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
};

/// Where a scan stands between chunks: the line reads completed, and the
/// characters taken so far by the read in progress (always under 79). In
/// UTF-8 a Utf8Expectation beside it holds the character that runs on into
/// the next chunk.
struct ReadTally {
  uint64_t reads = 0;
  uint64_t partial = 0;
};

enum class TallyKernel { portable, sse2, avx2 };

/// The kernel's name, for test and benchmark labels.
const char* tally_kernel_name(TallyKernel kernel);

/// Tallies the line reads of the whole 64-byte chunks at the head of
/// `bytes` (raw text: carriage returns, and in UTF-8 the continuation bytes
/// of well-formed characters, are passed over as not characters). Stops in
/// front of the first chunk that holds a Ctrl-Z, that would bring
/// `tally.reads` up to `limit`, or (in UTF-8) whose continuation bytes are
/// not exactly those its lead bytes call for, so that the caller can settle
/// such a chunk a byte at a time; `tally.reads` stays below `limit` when it started below.
/// Returns the bytes consumed, a multiple of 64.
/// `kernel` must be one this processor can run.
size_t tally_chunks(const char* bytes, size_t size, uint64_t limit, ReadTally& tally,
                    Utf8Expectation& expect, TextEncoding encoding, TallyKernel kernel);

/// The widest kernel this processor runs: what a scanner takes unless told
/// otherwise.
TallyKernel widest_tally_kernel();

/// Whether this processor can run `kernel`, so that tests and benchmarks
/// can reach every path that it can on one machine.
bool tally_kernel_available(TallyKernel kernel);

}  // namespace quiplet
