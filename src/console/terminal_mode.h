// How a terminal of a given size and colour support maps to a PC text
// mode and the screen the program draws on.
#pragma once

#include <string>

#include "console/console.h"
#include "platform/environment.h"

namespace quiplet {

struct ConsoleLayout {
  int video_mode = MODE_COLOR80;
  int columns = WIDE_COLUMNS;
  int rows = 25;
};

/// What a terminal can do, as far as the program cares.
struct TerminalTraits {
  /// The cursor can be put anywhere: a screen can be drawn. A terminal
  /// without it gets the box as text, as a run without a terminal does.
  bool addressable = true;
  /// The number of colours; 0 for none, 8, 16 or more.
  int colors = 16;
  /// The sequences that hide and show the cursor; empty where the terminal
  /// has none.
  std::string hide_cursor = "\x1b[?25l";
  std::string show_cursor = "\x1b[?25h";
};

/// The traits of a terminal the database has no entry for: an ECMA-48
/// terminal that shows 16 colours unless TERM is unset, empty or "dumb";
/// but "dumb" places no cursor and hides none, so it gets no screen.
TerminalTraits ecma48_traits(const Environment& environment);

/// False for a terminal that shows no colours (TERM unset, empty or
/// "dumb").
bool terminal_has_colors(const Environment& environment);

/// True when the user asked for no colour by default (NO_COLOR set and not
/// empty): the console then reports a black-and-white mode, so the default
/// colours are the monochrome ones, while colours named on the command line
/// are still shown.
bool user_declines_color(const Environment& environment);

/// Whether the screen's video mode is a colour one or a black-and-white one.
enum class Palette { color, black_and_white };

/// A terminal of more than 40 columns gets an 80-column mode (one narrower
/// than 80 columns shows the left part of the screen), one of 40 or fewer
/// a 40-column mode; colour or black-and-white as `palette` says; mode 64
/// for 80 columns with other than 25 rows. The screen has the terminal's
/// rows. A size of 0 is unknown: 80 columns, 25 rows.
ConsoleLayout choose_layout(int terminal_columns, int terminal_rows, Palette palette);

}  // namespace quiplet
