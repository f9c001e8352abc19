#include "source/draw.h"

#include <utility>

#include "source/line_reads.h"
#include "source/random.h"

namespace quiplet {
namespace {

/// The pick that waiting would come to: a pick too long to show makes the
/// draw wait for the clock's next second and seed again, and the seeds of
/// the coming seconds are known now, so the picks they make are worked out
/// instead of waited for. Nothing when no second's pick can be shown.
std::optional<uint16_t> first_drawable_pick(TaglineFile& file, uint16_t line_count, uint16_t seed) {
  DrawablePicks picks = find_drawable_picks(file, line_count);
  if (!picks.any()) {
    return std::nullopt;
  }
  // Every pick the generator can make comes from some seed, so one round of
  // the 65,536 seeds reaches every drawable pick.
  for (uint32_t later = 1; later < SEED_COUNT; ++later) {
    uint16_t pick = pick_line(static_cast<uint16_t>(seed + later), line_count);
    if (picks.drawable(pick)) {
      return pick;
    }
  }
  return std::nullopt;
}

/// What the draw comes to. A failed read outweighs what the passes found:
/// it ended them as the end of the text would have.
DrawResult outcome(const TaglineFile& file, std::optional<DrawnTagline> drawn) {
  if (file.scanner.read_failed) {
    return DrawResult{std::nullopt, DrawFailure::read_failed};
  }
  if (!drawn) {
    return DrawResult{std::nullopt, DrawFailure::nothing_drawable};
  }
  return DrawResult{std::move(drawn), DrawFailure::none};
}

}  // namespace

DrawResult draw_tagline(TaglineFile& file, uint16_t line_count, Clock& clock) {
  if (line_count == 0) {
    return outcome(file, std::nullopt);
  }
  uint16_t seed = static_cast<uint16_t>(clock.now_seconds() & 0xFFFF);
  uint16_t pick = pick_line(seed, line_count);
  std::string tagline = trimmed_tagline(line_read_at(file, pick));
  if (tagline.size() <= TAGLINE_LIMIT) {
    return outcome(file, DrawnTagline{tagline, pick});
  }
  // Only a draw that has hit a line too long pays for the scan of the file.
  std::optional<uint16_t> later_pick = first_drawable_pick(file, line_count, seed);
  if (!later_pick) {
    return outcome(file, std::nullopt);
  }
  return outcome(file, DrawnTagline{trimmed_tagline(line_read_at(file, *later_pick)), *later_pick});
}

}  // namespace quiplet
