// Colour names: the vocabulary of /F and /B, the defaults, the check and
// the step that applies them.
#pragma once

#include <array>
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

struct ColorSet {
  std::string bg_name;
  std::string fg_name;
  std::string bg_code;
  std::string fg_code;
};

/// The monochrome set for video modes 0 and 2, the colour set otherwise.
ColorSet default_colors(int video_mode);

/// True when both names are known; otherwise writes the one message (the
/// background is tested first) to `out` and returns false.
bool validate_colors(const std::string& bg_name, const std::string& fg_name, TextSink& out);

struct AnsiCodes {
  std::string bg_code;
  std::string fg_code;
};

/// Sets the console's current attribute from two validated names and
/// returns their SGR parameter texts.
AnsiCodes apply_colors(Console& console, const std::string& bg_name, const std::string& fg_name);

}  // namespace quiplet
