#include "source/draw.h"

#include <utility>

#include "source/line_reads.h"
#include "source/random.h"

namespace quiplet {
namespace {

/// The second a draw is seeded from: the clock's, unless an earlier draw
/// of the run has used that one or a later one; then the second after it,
/// so that each draw shows what a new second would.
uint32_t draw_second(Clock& clock, std::optional<uint32_t> previous) {
  const uint32_t now = clock.now_seconds();
  if (previous && now <= *previous) {
    return *previous + 1;
  }
  return now;
}

/// A pick and the second whose seed makes it.
struct SecondsPick {
  uint16_t pick = 0;
  uint32_t second = 0;
};

/// The pick that waiting would come to: a pick too long to show makes the
/// draw wait for the clock's next second and seed again, and the seeds of
/// the coming seconds are known now, so the picks they make are worked out
/// instead of waited for. Nothing when no second's pick can be shown.
std::optional<SecondsPick> first_drawable_pick(TaglineFile& file, uint16_t line_count,
                                               uint32_t second) {
  DrawablePicks picks = find_drawable_picks(file, line_count);
  if (!picks.any()) {
    return std::nullopt;
  }
  // Every pick the generator can make comes from some seed, so one round of
  // the 65,536 seeds reaches every drawable pick.
  for (uint32_t later = 1; later < SEED_COUNT; ++later) {
    const uint32_t later_second = second + later;
    uint16_t pick = pick_line(static_cast<uint16_t>(later_second & 0xFFFF), line_count);
    if (picks.drawable(pick)) {
      return SecondsPick{pick, later_second};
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

DrawResult draw_tagline(TaglineFile& file, uint16_t line_count, Clock& clock,
                        std::optional<uint32_t> previous) {
  if (line_count == 0) {
    return outcome(file, std::nullopt);
  }
  const uint32_t second = draw_second(clock, previous);
  uint16_t pick = pick_line(static_cast<uint16_t>(second & 0xFFFF), line_count);
  std::string tagline = trimmed_tagline(line_read_at(file, pick));
  if (tagline.size() <= TAGLINE_LIMIT) {
    return outcome(file, DrawnTagline{tagline, pick, second});
  }
  // Only a draw that has hit a line too long pays for the scan of the file.
  std::optional<SecondsPick> later = first_drawable_pick(file, line_count, second);
  if (!later) {
    return outcome(file, std::nullopt);
  }
  return outcome(file, DrawnTagline{trimmed_tagline(line_read_at(file, later->pick)), later->pick,
                                    later->second});
}

}  // namespace quiplet
