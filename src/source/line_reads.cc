#include "source/line_reads.h"

#include <algorithm>
#include <cstring>

#include "source/random.h"

namespace quiplet {
namespace {

bool fits_as_tagline(const LineBuffer& line) {
  return trimmed_tagline(line).size() <= TAGLINE_LIMIT;
}

}  // namespace

LineBuffer line_read_at(TaglineFile& file, uint32_t pick) {
  LineBuffer line{};
  restart_text(file);
  if (pick == 0) {
    return line;
  }
  SkippedReads skipped = skip_line_reads(file, pick - 1);
  if (skipped.reads == pick - 1 && take_line_read(file, line) > 0) {
    return line;
  }
  // The text ran out first. Skipping kept no characters, so the last line
  // read is fetched by a second pass; this happens only with a stale count.
  uint64_t last = skipped.reads;
  if (last > 0) {
    restart_text(file);
    skip_line_reads(file, last - 1);
    take_line_read(file, line);
  }
  return line;
}

std::string trimmed_tagline(const LineBuffer& line) {
  const void* nul = std::memchr(line.data(), '\0', line.size());
  size_t length =
      nul ? static_cast<size_t>(static_cast<const char*>(nul) - line.data()) : line.size();
  return std::string(line.data(), length == 0 ? 0 : length - 1);
}

DrawablePicks find_drawable_picks(TaglineFile& file, uint16_t line_count) {
  // Every value of the generator is the first value of some seed, so every
  // pick from 1 to this bound is made by some second of the clock, and no
  // other pick ever is.
  uint32_t reachable = std::min<uint32_t>(line_count, RANDOM_MAX);
  DrawablePicks picks;
  restart_text(file);
  LineBuffer line{};
  while (picks.reads_ < reachable && take_line_read(file, line) > 0) {
    ++picks.reads_;
    picks.fits_[picks.reads_] = fits_as_tagline(line);
  }
  // Picks past the end repeat the last line read; a text without any line
  // read leaves the buffer empty, which fits.
  picks.past_end_reachable_ = picks.reads_ < reachable;
  picks.past_end_fits_ = picks.reads_ == 0 || picks.fits_[picks.reads_];
  return picks;
}

}  // namespace quiplet
