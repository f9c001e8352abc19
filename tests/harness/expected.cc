/*
 * Builds the expected five rows of a tagline's box and the column where it starts, then turns
 * those rows into the exact bytes an output file should hold, with or without colour sequences.
 * expected_box must run first, since expected_output_file only indents and wraps the rows it is
 * given. The rest checks whether a screen cell shows a box's colours, pulls the "Number P of N"
 * counts out of text, and builds tagline files and repeated text as test input.
 */
#include "expected.h"

#include <regex>

#include "present/title.h"

namespace e2e {
namespace {

constexpr char TOP_LEFT = '\xDA';
constexpr char TOP_RIGHT = '\xBF';
constexpr char BOTTOM_LEFT = '\xC0';
constexpr char BOTTOM_RIGHT = '\xD9';
constexpr char HORIZONTAL = '\xC4';
constexpr char VERTICAL = '\xB3';
const std::string TITLE = "\xB4 " + std::string(quiplet::TITLE_LINE) + " \xC3";

std::string footer_text(int pick, int line_count) {
  return "Number " + std::to_string(pick) + " of " + std::to_string(line_count);
}

}  // namespace

ExpectedBox expected_box(std::string_view tagline, int pick, int line_count) {
  const int length = static_cast<int>(tagline.size());
  const int title = static_cast<int>(TITLE.size());
  const std::string footer = footer_text(pick, line_count);
  const int footer_length = static_cast<int>(footer.size());
  ExpectedBox box;
  // The tagline row is two edges, two spaces and the tagline, so it needs length + 4; the top row
  // needs the title plus two corners. A 10-byte tagline gives 14 unless the title row is wider.
  box.width = std::max(length + 4, title + 2);
  // Centres the box on 80 columns, 1-based: a width of 30 gives (50 / 2) + 1 = 26, and a width of
  // 31 gives 24 + 1 = 25.
  box.left = (80 - box.width) / 2 + 1;
  const int w = box.width;
  std::string blank = VERTICAL + std::string(w - 2, ' ') + VERTICAL;
  // Each row adds up to exactly w bytes. With w = 30 and the footer "Number 3 of 12" (14 bytes),
  // the bottom row has 30 - 14 - 3 = 13 horizontals before the footer and one after it.
  box.rows = {
      TOP_LEFT + TITLE + std::string(w - title - 2, HORIZONTAL) + TOP_RIGHT,
      blank,
      VERTICAL + std::string(" ") + std::string(tagline) + std::string(w - length - 4, ' ') + " " +
          VERTICAL,
      blank,
      BOTTOM_LEFT + std::string(w - footer_length - 3, HORIZONTAL) + footer + HORIZONTAL +
          BOTTOM_RIGHT,
  };
  return box;
}

std::string expected_output_file(const ExpectedBox& box, const std::optional<AnsiCodes>& ansi) {
  // The file starts with two blank lines, and each row is indented by left - 1 spaces (25 for left
  // 26).
  std::string bytes = "\r\n\r\n";
  for (const std::string& row : box.rows) {
    bytes += std::string(box.left - 1, ' ');
    if (ansi) {
      // The colour starts after the indent and is reset after the row, so neither the indent nor
      // the line ends carry colour.
      bytes += "\x1b[" + ansi->bg + ";" + ansi->fg + "m";
    }
    bytes += row;
    if (ansi) {
      bytes += "\x1b[0m";
    }
    bytes += "\r\n";
  }
  return bytes;
}

// A cell with any other rendition never matches. Otherwise it matches when it shows exactly the
// wanted colours.
bool BoxColours::shown_by(const Cell& cell) const {
  if (cell.other_rendition) {
    return false;
  }
  if (cell.shown_fg() == fg && cell.bg == bg) {
    return true;
  }
  // The monochrome allowance: a bright foreground asked on black may show as bold text in the
  // default foreground, on the default background or on black.
  return monochrome && fg >= 8 && cell.fg == DEFAULT_COLOR && cell.bold &&
         (cell.bg == DEFAULT_COLOR || cell.bg == bg) && bg == ANSI_BLACK;
}

std::optional<Footer> find_footer(std::string_view text) {
  // The pattern is built once and shared by every call, and only the first match in the text is
  // used.
  static const std::regex pattern("Number ([0-9]+) of ([0-9]+)");
  std::match_results<std::string_view::const_iterator> match;
  if (!std::regex_search(text.begin(), text.end(), match, pattern)) {
    return std::nullopt;
  }
  return Footer{std::stoi(match[1].str()), std::stoi(match[2].str())};
}

std::string tagline_file(const std::vector<std::string>& taglines) {
  std::string text;
  for (const std::string& line : taglines) {
    text += line + "\n";
  }
  return text;
}

std::string repeated(size_t count, const std::string& piece) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text += piece;
  }
  return text;
}

}  // namespace e2e
