// The tagline file's text, scanned a block at a time: carriage returns are
// dropped, the first Ctrl-Z ends it, and it is consumed as line reads of at
// most 79 characters (a line feed ends a read early and belongs to it).
//
// In a UTF-8 or UTF-16 file each character becomes one code-page-437 byte
// as it is read (source/text_decoder.h): bytes that are not part of a
// well-formed character become '?', one for each stray byte and one for
// each cut sequence. Counting needs only how many characters there are, so
// in UTF-8 it counts a character at its lead byte and passes over the
// continuation bytes the lead calls for.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "source/chunk_tally.h"
#include "source/text_decoder.h"
#include "source/text_encoding.h"

namespace quiplet {

struct TaglineFile;

constexpr size_t LINE_READ_LIMIT = 79;
constexpr size_t BLOCK_SIZE = 64 * 1024;
/// Each pass starts with reads of this size, into the head of the block,
/// until it has read a whole block's worth: a draw from a small file then
/// touches few of the block's pages (every first touch of a page costs a
/// fault), while a long scan soon reads whole blocks.
constexpr size_t OPENING_READ = 16 * 1024;

/// One line read as a C string: up to 79 characters and the terminator.
using LineBuffer = std::array<char, LINE_READ_LIMIT + 1>;

/// Where the scan stands. The block holds the file's bytes as read, carriage
/// returns and all: the rules are applied as the bytes are consumed, so a
/// block is never copied or compacted. It is allocated once and never
/// grows, so memory stays the same whatever the file's size.
struct TextScanner {
  /// A scanner with a block of BLOCK_SIZE and the widest tally kernel, as
  /// the program uses.
  TextScanner() = default;
  /// A scanner with a block of `block_size` bytes (at least one): tests and
  /// fuzzing take tiny ones so that reads cross block boundaries often. Tests
  /// and benchmarks name the kernel too, one the processor can run, to reach
  /// every path on one machine.
  explicit TextScanner(size_t block_size, TallyKernel kernel = widest_tally_kernel())
      : block_size(std::max<size_t>(block_size, 1)), kernel(kernel) {}

  size_t block_size = BLOCK_SIZE;
  TallyKernel kernel = widest_tally_kernel();
  /// Allocated on the first read, uninitialised, so that a small file
  /// touches only the pages its bytes fill.
  std::unique_ptr<char[]> block = nullptr;
  size_t position = 0;    // the next unread byte of the block
  size_t end = 0;         // the end of the block's bytes, or the Ctrl-Z met in it
  size_t pass_read = 0;   // bytes read since the text was last restarted
  bool finished = false;  // a Ctrl-Z was met or the stream gave no more
  /// A read or rewind of the stream failed. It ended the pass like the end
  /// of the file, but the text is not known to end there, so whatever the
  /// pass counted or drew is not the file's: every later pass ends at once,
  /// and each routine that reads the text tells its caller.
  bool read_failed = false;
  /// Decided from the file's start before its first pass, and the same in
  /// every pass after it, so that counts and draws always agree.
  bool encoding_known = false;
  EncodingVerdict verdict{};
  size_t to_skip = 0;  // bytes still to pass over before the text starts
  /// Line reads of a UTF-8 or UTF-16 file: the character a read could not
  /// take any more, or the bytes of one begun, wait here for the next read.
  TextDecoder decoder{};
};

struct SkippedReads {
  uint64_t reads = 0;          // line reads performed, a last partial one included
  bool ended_partial = false;  // the last of them ran into the end mid-line
};

/// Rewinds the stream and forgets the block, so that the text is read again
/// from its start (and up to the same Ctrl-Z). The first call decides the
/// file's encoding. After a failed read the text stays ended.
void restart_text(TaglineFile& file);

/// The file's encoding, deciding it first if no pass has yet.
TextEncoding text_encoding(TaglineFile& file);

/// Performs up to `limit` line reads without keeping their characters.
/// Stops early, with fewer reads, when the text ends.
SkippedReads skip_line_reads(TaglineFile& file, uint64_t limit);

/// Performs one line read into `line` and returns its length in characters
/// (code-page-437 bytes). Returns 0 and leaves `line` untouched when no
/// character is left.
size_t take_line_read(TaglineFile& file, LineBuffer& line);

}  // namespace quiplet
