#include "console/terminal_mode.h"

#include "console/console.h"

namespace quiplet {

bool user_declines_color(const Environment& environment) {
  const auto no_color = environment.get("NO_COLOR");
  return no_color && !no_color->empty();
}

bool terminal_has_colors(const Environment& environment) {
  const auto term = environment.get("TERM");
  return term && !term->empty() && *term != "dumb";
}

TerminalTraits ecma48_traits(const Environment& environment) {
  TerminalTraits traits;
  traits.colors = terminal_has_colors(environment) ? 16 : 0;
  // A user who says "dumb" means it whether or not the database can be
  // read: the sequences of a screen would show there as litter.
  const auto term = environment.get("TERM");
  if (term && *term == "dumb") {
    traits.addressable = false;
    traits.hide_cursor.clear();
    traits.show_cursor.clear();
  }
  return traits;
}

ConsoleLayout choose_layout(int terminal_columns, int terminal_rows, Palette palette) {
  ConsoleLayout layout;
  layout.rows = terminal_rows > 0 ? terminal_rows : 25;
  // Rows of 80 columns clipped at the right edge still show the box
  // whole in most cases, and never over each other; only a terminal of 40
  // columns or fewer is better served by the wrapping 40-column mode.
  const bool wide = terminal_columns <= 0 || terminal_columns > 40;
  layout.columns = wide ? WIDE_COLUMNS : 40;
  if (palette == Palette::black_and_white) {
    layout.video_mode = wide ? MODE_BW80 : MODE_BW40;
  } else if (!wide) {
    layout.video_mode = MODE_COLOR40;
  } else {
    layout.video_mode = layout.rows == 25 ? MODE_COLOR80 : MODE_COLOR80_TALL;
  }
  return layout;
}

}  // namespace quiplet
