// The steps of a draw below the generator: the line read a pick lands on,
// its trimming to a tagline, and whether a file can yield a tagline at all.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>

#include "source/random.h"
#include "source/tagline_file.h"
#include "source/text_scanner.h"

namespace quiplet {

constexpr size_t TAGLINE_LIMIT = 72;

/// Rewinds the file and performs `pick` line reads into a buffer that starts
/// empty; returns what the buffer then holds. A pick past the end of the
/// text (from an out-of-date count) leaves the text's last line read there,
/// or nothing when the text has no line read at all.
LineBuffer line_read_at(TaglineFile& file, uint32_t pick);

/// The buffer's text up to its first NUL, less its last character.
std::string trimmed_tagline(const LineBuffer& line);

/// Which of the picks the generator can make yield a tagline of at most 72
/// characters: one bit for each line read it can reach, and one answer for
/// every pick past the end of the text, which all land on its last line
/// read. Its size is fixed whatever the file: no line positions are kept.
class DrawablePicks {
 public:
  bool drawable(uint16_t pick) const { return pick <= reads_ ? fits_[pick] : past_end_fits_; }
  bool any() const { return fits_.any() || (past_end_reachable_ && past_end_fits_); }

 private:
  friend DrawablePicks find_drawable_picks(TaglineFile& file, uint16_t line_count);

  std::bitset<RANDOM_VALUES> fits_;  // bit p: line read p fits
  uint32_t reads_ = 0;               // line reads looked at
  bool past_end_fits_ = false;
  bool past_end_reachable_ = false;  // some pick lands past the end
};

/// One scan of at most 32,767 line reads, for the picks the generator can
/// make for `line_count`; the file is left wherever the scan stopped.
DrawablePicks find_drawable_picks(TaglineFile& file, uint16_t line_count);

}  // namespace quiplet
