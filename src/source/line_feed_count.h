// Line feeds counted at the speed of memory: the tail of a check, where
// every line is only counted, goes through here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "source/chunk_tally.h"
#include "source/text_encoding.h"

namespace quiplet {

struct FeedCount {
  size_t consumed = 0;  // bytes counted: whole chunks of TALLY_CHUNK
  uint64_t feeds = 0;   // line feeds among them
};

/// Which chunks the count stops in front of, besides one that holds a
/// Ctrl-Z: a file whose encoding is still being watched has its bytes above
/// 7Fh looked at elsewhere.
enum class FeedStop { end_of_text, end_of_text_or_high };

/// Counts the line feeds in the whole 64-byte chunks at the head of
/// `bytes`. Stops in front of the first chunk that holds a Ctrl-Z (or, with
/// `stop` end_of_text_or_high, a byte above 7Fh), so that the caller can
/// settle that chunk a byte at a time; the bytes after the last whole chunk
/// are left to the caller too. `kernel` must be one this processor can run.
FeedCount count_line_feeds(const char* bytes, size_t size, FeedStop stop, TallyKernel kernel);

/// The same for UTF-16 text in `encoding` (utf16_le or utf16_be), from a
/// code unit's first byte: a line feed is the unit U+000A and a Ctrl-Z the
/// unit U+001A, while those bytes within other units (0A00h, 010Ah) are
/// neither. A chunk holds 32 units.
FeedCount count_wide_line_feeds(const char* bytes, size_t size, TextEncoding encoding,
                                TallyKernel kernel);

}  // namespace quiplet
