// Drawing one tagline at random.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "source/tagline_file.h"

namespace quiplet {

struct DrawnTagline {
  std::string tagline;  // at most 72 characters, without its line end
  uint16_t pick = 0;    // the number of the line read it came from
  /// The clock's second whose seed made the pick: the draw's own, or a
  /// later one when an earlier second's pick was too long to show.
  uint32_t second = 0;
};

/// Why a draw gave no tagline.
enum class DrawFailure {
  none,
  nothing_drawable,  // the file offers no line that could ever be drawn
  read_failed,       // a read of the file failed: what it holds is not known
};

struct DrawResult {
  std::optional<DrawnTagline> drawn;  // set exactly when `failure` is none
  DrawFailure failure = DrawFailure::none;
};

/// Rewinds the file, seeds the generator from the clock, picks a line read
/// from 1 to line_count and returns it trimmed of its last character. A
/// line longer than 72 characters is drawn again as the following seconds
/// would draw it: the first of them whose pick can be shown gives the
/// tagline, found at once without waiting. A draw that follows another in
/// the same run (`previous`, the second that one used) never uses a second
/// again: while the clock stands at or before `previous`, the draw is the
/// one of the second after it.
DrawResult draw_tagline(TaglineFile& file, uint16_t line_count, Clock& clock,
                        std::optional<uint32_t> previous = std::nullopt);

}  // namespace quiplet
