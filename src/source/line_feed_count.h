// Line feeds counted at the speed of memory: the tail of a check, where
// every line is only counted, goes through here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "source/chunk_tally.h"

namespace quiplet {

struct FeedCount {
  size_t consumed = 0;  // bytes counted: whole chunks of TALLY_CHUNK
  uint64_t feeds = 0;   // line feeds among them
};

/// Counts the line feeds in the whole 64-byte chunks at the head of
/// `bytes`. Stops in front of the first chunk that holds a Ctrl-Z, so that
/// the caller can settle that chunk a byte at a time; the bytes after the
/// last whole chunk are left to the caller too. `kernel` must be one this
/// processor can run.
FeedCount count_line_feeds(const char* bytes, size_t size, TallyKernel kernel);

}  // namespace quiplet
