// How a terminal of a given size and colour support maps to a PC text
// mode and the screen the program draws on.
#pragma once

#include "platform/environment.h"

namespace quiplet {

struct ConsoleLayout {
  int video_mode = 3;
  int columns = 80;
  int rows = 25;
};

/// False for a terminal that shows no colours (TERM unset, empty or
/// "dumb").
bool terminal_has_colors(const Environment& environment);

/// True when the user asked for no colour by default (NO_COLOR set and not
/// empty): the console then reports a black-and-white mode, so the default
/// colours are the monochrome ones, while colours named on the command line
/// are still shown.
bool user_declines_color(const Environment& environment);

/// A terminal of 80 or more columns gets an 80-column mode, a narrower one
/// a 40-column mode; colour or black-and-white as `colors` says; mode 64
/// for 80 columns with other than 25 rows. The screen has the terminal's
/// rows. A size of 0 is unknown: 80 columns, 25 rows.
ConsoleLayout choose_layout(int terminal_columns, int terminal_rows, bool colors);

}  // namespace quiplet
