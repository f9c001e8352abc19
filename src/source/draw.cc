#include "source/draw.h"

#include "source/line_reads.h"
#include "source/random.h"

namespace quiplet {

std::optional<DrawnTagline> draw_tagline(TaglineFile& file, uint16_t line_count, Clock& clock) {
  if (line_count == 0) {
    return std::nullopt;
  }
  bool drawability_known = false;
  for (;;) {
    uint16_t seed = static_cast<uint16_t>(clock.now_seconds() & 0xFFFF);
    uint16_t pick = pick_line(seed, line_count);
    std::string tagline = trimmed_tagline(line_read_at(file, pick));
    if (tagline.size() <= TAGLINE_LIMIT) {
      return DrawnTagline{tagline, pick};
    }
    // Only a draw that has already failed pays for this scan; without it a
    // file of nothing but long lines would keep the run waiting for ever.
    if (!drawability_known) {
      if (!offers_drawable_line(file, line_count)) {
        return std::nullopt;
      }
      drawability_known = true;
    }
    // The same second gives the same seed and so the same long line.
    clock.wait_for_next_second();
  }
}

}  // namespace quiplet
