// What the program should produce, worked out here from first principles so
// the tests do not lean on the program's own code.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pane_screen.h"

namespace e2e {

/// The five rows of a tagline's box in code page 437 bytes, its width and
/// the 1-based column of its left edge on an 80-column screen. Screens and
/// files of known taglines are compared with stored pictures (picture.h);
/// this model serves the runs whose tagline is drawn at random from hostile
/// files, where no picture can be stored.
struct ExpectedBox {
  std::vector<std::string> rows;
  int width = 0;
  int left = 0;
};

ExpectedBox expected_box(std::string_view tagline, int pick, int line_count);

struct AnsiCodes {
  std::string bg;
  std::string fg;
};

/// The bytes of an output file holding `box`, with colour sequences when
/// `ansi` is given.
std::string expected_output_file(const ExpectedBox& box, const std::optional<AnsiCodes>& ansi);

inline constexpr const char* PROMPT = "Press Enter for another tagline or Esc to exit...";

/// The `pick` and `line_count` in a bottom edge's "Number P of N", if any.
struct Footer {
  int pick = 0;
  int line_count = 0;
};
std::optional<Footer> find_footer(std::string_view text);

/// The colours a box must show in.
struct BoxColours {
  int fg = ANSI_WHITE;
  int bg = ANSI_CYAN;
  /// A terminal told to show no colour may show white on black as it shows
  /// bright text on its own background: bold, default colours.
  bool monochrome = false;

  bool shown_by(const Cell& cell) const;
};

inline constexpr BoxColours WHITE_ON_CYAN{ANSI_WHITE, ANSI_CYAN};

struct ScreenCheck {
  /// Empty when the screen is as expected; otherwise what differs.
  std::string mismatches;
  Footer footer;
};

/// Every tagline followed by a line feed.
std::string tagline_file(const std::vector<std::string>& taglines);

/// `piece` written `count` times: a long line, or a file of many lines.
std::string repeated(size_t count, const std::string& piece);

}  // namespace e2e
