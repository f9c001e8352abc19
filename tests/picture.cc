/*
 * Turns a captured screen into a text picture and compares it line by line with a stored picture
 * under FIXTURE_DIR/screens. The picture holds each row's text, then each row's colour marks.
 * Before comparing, both sides have their footers masked with '#', so differing pick and count
 * numbers never cause a mismatch while the row keeps its cell width. check_tagline_picture first
 * reads and checks the footer on row 9, then uses its pick to choose which stored picture to
 * compare.
 */
#include "picture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace e2e {
namespace {

/// The horizontal line of the box as the terminal shows it, in UTF-8.
constexpr std::string_view LINE_GLYPH = "\u2500";

/// Separates the text of a picture from the colours of its cells.
constexpr std::string_view COLOUR_LAYER = "-- colours --";

/// One character a cell: 'c' in the box colours, '.' in the terminal's
/// default colours, '?' in anything else. Trailing '.' dropped.
std::string colour_row(const Screen& screen, int row, const BoxColours& colours) {
  std::string marks;
  for (int column = 1; column <= screen.width; ++column) {
    const Cell& cell = screen.at(column, row);
    // Box colours are tried first, so a cell matching them is marked 'c' before the default-colour
    // test is made.
    if (colours.shown_by(cell)) {
      marks += 'c';
    } else if (cell.fg == DEFAULT_COLOR && cell.bg == DEFAULT_COLOR && !cell.bold &&
               !cell.other_rendition) {
      marks += '.';
    } else {
      marks += '?';
    }
  }
  // When every mark is '.', find_last_not_of gives npos, and npos + 1 wraps to 0, so the row
  // becomes empty.
  marks.erase(marks.find_last_not_of('.') + 1);
  return marks;
}

std::string without_trailing_blanks(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

/// Every row's text, then every row's colours, a row a line.
std::string picture_of(const Screen& screen, const BoxColours& colours) {
  std::string picture;
  for (int row = 1; row <= screen.height; ++row) {
    picture += without_trailing_blanks(screen.row_text(row)) + "\n";
  }
  picture += std::string(COLOUR_LAYER) + "\n";
  for (int row = 1; row <= screen.height; ++row) {
    picture += colour_row(screen, row, colours) + "\n";
  }
  return picture;
}

std::filesystem::path picture_path(const std::string& name) {
  return std::filesystem::path(FIXTURE_DIR) / "screens" / (name + ".txt");
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

std::string footer_masked(std::string_view text) {
  static const std::regex footer("(?:\xE2\x94\x80)*Number [0-9]+ of [0-9]+");
  std::string masked;
  auto rest = text.begin();
  std::match_results<std::string_view::const_iterator> match;
  while (std::regex_search(rest, text.end(), match, footer)) {
    masked.append(rest, match[0].first);
    const std::string found = match[0].str();
    const size_t number = found.find("Number");
    // Byte offsets become cells: each glyph before "Number" is LINE_GLYPH.size() bytes, 3 in
    // UTF-8. Two glyphs followed by "Number 2 of 5" are 6 + 13 bytes, giving 6 / 3 + 13 = 15 '#'.
    const size_t cells = number / LINE_GLYPH.size() + (found.size() - number);
    masked += std::string(cells, '#');
    rest = match[0].second;
  }
  masked.append(rest, text.end());
  return masked;
}

std::string picture_mismatches(const Screen& screen, const std::string& name,
                               const BoxColours& colours) {
  const std::string shown = picture_of(screen, colours);
  const std::filesystem::path path = picture_path(name);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // With QUIPLET_RECORD_PICTURES set, a missing picture is written from this screen and the
    // check passes, so one run can make new pictures.
    if (std::getenv("QUIPLET_RECORD_PICTURES") != nullptr) {
      std::ofstream(path, std::ios::binary) << shown;
      return "";
    }
    return "no picture " + path.string();
  }
  std::ostringstream stored;
  stored << in.rdbuf();
  const std::vector<std::string> want = lines_of(footer_masked(stored.str()));
  const std::vector<std::string> got = lines_of(footer_masked(shown));
  std::ostringstream problems;
  for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const std::string w = i < want.size() ? want[i] : "<none>";
    const std::string g = i < got.size() ? got[i] : "<none>";
    if (w != g) {
      problems << "line " << i + 1 << " of " << name << ": expected '" << w << "', shown '" << g
               << "'\n";
    }
  }
  if (!problems.str().empty()) {
    problems << "screen:\n" << screen.text();
  }
  return problems.str();
}

ScreenCheck check_tagline_picture(const Screen& screen, const std::string& name, int line_count,
                                  const BoxColours& colours) {
  ScreenCheck check;
  std::optional<Footer> footer = find_footer(screen.row_text(9));
  if (!footer) {
    check.mismatches = "no footer on row 9:\n" + screen.text();
    return check;
  }
  check.footer = *footer;
  if (footer->line_count != line_count || footer->pick < 1 || footer->pick > line_count) {
    check.mismatches = "footer out of range: " + screen.row_text(9);
    return check;
  }
  // Several lines mean several pictures, one for each pick: name "x" with pick 2 of 3 reads
  // x-2.txt.
  const std::string picture = line_count == 1 ? name : name + "-" + std::to_string(footer->pick);
  check.mismatches = picture_mismatches(screen, picture, colours);
  return check;
}

}  // namespace e2e
