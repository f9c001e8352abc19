// The pane's contents as cells of a character and its colours, parsed from
// what tmux captures with its colour sequences.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace e2e {

/// Colours are ANSI numbers: 0-7 the dark colours (0 black, 1 red, 2 green,
/// 3 brown, 4 blue, 5 magenta, 6 cyan, 7 light gray), 8-15 their bright
/// forms; DEFAULT_COLOR is the terminal's own.
inline constexpr int DEFAULT_COLOR = -1;
inline constexpr int ANSI_BLACK = 0;
inline constexpr int ANSI_BLUE = 4;
inline constexpr int ANSI_CYAN = 6;
inline constexpr int ANSI_YELLOW = 11;
inline constexpr int ANSI_WHITE = 15;

struct Cell {
  std::string text = " ";
  int fg = DEFAULT_COLOR;
  int bg = DEFAULT_COLOR;
  bool bold = false;
  /// Any other rendition (reverse, underline, blink, dim...) that would
  /// change how the cell looks.
  bool other_rendition = false;

  /// The foreground as it shows: bold makes a dark colour bright.
  int shown_fg() const;
  bool is_default_blank() const;
};

struct Screen {
  int width = 0;
  int height = 0;
  std::vector<std::vector<Cell>> rows;

  /// 1-based, as the program counts.
  const Cell& at(int column, int row) const { return rows[row - 1][column - 1]; }
  /// The characters of a row, trailing blanks kept.
  std::string row_text(int row) const;
  /// Every row, trailing blanks dropped, joined by line feeds.
  std::string text() const;
  bool operator==(const Screen& other) const;
};

/// Parses `capture-pane -p -e` output. Colour state runs on across lines,
/// as tmux writes only the changes; cells past a line's end are blanks.
Screen parse_capture(std::string_view captured, int width, int height);

/// A readable form of one cell for failure messages.
std::string describe(const Cell& cell);

}  // namespace e2e
