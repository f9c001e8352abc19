// Colour names: the vocabulary of /F and /B, the defaults, the check and
// the step that applies them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "platform/text_sink.h"

namespace quiplet {

struct ColorEntry {
  const char* name;     // upper case
  int console_color;    // PC order: blue is 1, red is 4
  const char* ansi_fg;  // SGR parameters
  const char* ansi_bg;  // nullptr for the foreground-only colours
};

/// Sixteen rows in the order names are tested; the first eight serve as
/// background too.
extern const std::array<ColorEntry, 16> color_table;

/// The colours of a run: the two table rows its names were found in. The
/// names are looked up once, by the check; everything after it (the
/// screen's attribute, an /A file's colour sequences) reads these rows.
struct ColorChoice {
  const ColorEntry* background = nullptr;  // one of the first eight rows
  const ColorEntry* foreground = nullptr;

  /// The SGR parameter texts an /A file wraps each row in.
  std::string_view bg_code() const { return background->ansi_bg; }
  std::string_view fg_code() const { return foreground->ansi_fg; }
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
