// Colour names: the vocabulary of /F and /B, the defaults, the check and
// the step that applies them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "platform/text_sink.h"

namespace quiplet {

struct ColorEntry {
  const char* name;   // upper case
  int console_color;  // PC order: blue is 1, red is 4
};

/// How many of the table's first rows serve as background too.
constexpr size_t BACKGROUND_COLORS = 8;

/// Sixteen rows in the order names are tested; the first
/// BACKGROUND_COLORS serve as background too.
extern const std::array<ColorEntry, 16> color_table;

/// The colours of a run: the two table rows its names were found in. The
/// names are looked up once, by the check; everything after it (the
/// screen's attribute, an /A file's colour sequences) reads these rows.
struct ColorChoice {
  const ColorEntry* background = nullptr;  // one of the first eight rows
  const ColorEntry* foreground = nullptr;

  /// The PC attribute of the pair, as apply_colors() leaves it.
  uint8_t attribute() const {
    return static_cast<uint8_t>(background->console_color << 4 | foreground->console_color);
  }
};

struct ColorSet {
  std::string bg_name;
  std::string fg_name;
};

/// The monochrome set for video modes 0 and 2, the colour set otherwise.
ColorSet default_colors(int video_mode);

/// The check: the rows of both names when both are known; otherwise writes
/// the one message (the background is tested first) to `out` and returns
/// nothing.
std::optional<ColorChoice> validate_colors(const std::string& bg_name, const std::string& fg_name,
                                           TextSink& out);

/// Sets the console's current attribute from the chosen rows.
void apply_colors(Console& console, const ColorChoice& colors);

}  // namespace quiplet
