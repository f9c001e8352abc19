#include "picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "present/title.h"

namespace e2e {
namespace {

/// The horizontal line of the box in UTF-8, as a terminal shows it.
constexpr std::string_view LINE_GLYPH = "\u2500";
/// The same line in code page 437, as a plain file holds it.
constexpr char LINE_BYTE = '\xC4';

/// Stands for the title in a stored picture, so that a new version needs
/// no new pictures (unless its title is of another width).
constexpr std::string_view TITLE_MARK = "@TITLE@";

/// Separates the text of a picture from the colours of its cells.
constexpr std::string_view COLOUR_LAYER = "-- colours --";

/// One character a cell: 'c' in the box colours, '.' in the terminal's
/// default colours, '?' in anything else. Trailing '.' dropped.
std::string colour_row(const Screen& screen, int row, const BoxColours& colours) {
  std::string marks;
  for (int column = 1; column <= screen.width; ++column) {
    const Cell& cell = screen.at(column, row);
    if (colours.shown_by(cell)) {
      marks += 'c';
    } else if (cell.fg == DEFAULT_COLOR && cell.bg == DEFAULT_COLOR && !cell.bold &&
               !cell.other_rendition) {
      marks += '.';
    } else {
      marks += '?';
    }
  }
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

/// `text` with the program's title replaced by TITLE_MARK.
std::string title_marked(std::string_view text) {
  std::string marked;
  size_t start = 0;
  for (size_t found; (found = text.find(quiplet::TITLE_LINE, start)) != std::string_view::npos;
       start = found + quiplet::TITLE_LINE.size()) {
    marked.append(text.substr(start, found - start));
    marked += TITLE_MARK;
  }
  marked.append(text.substr(start));
  return marked;
}

/// The stored picture `name` in `folder`, its title marked. `shown` is
/// stored as the picture when there is none and QUIPLET_RECORD_PICTURES is
/// set, or over one it differs from when that is "all".
std::optional<std::string> stored_picture(const std::string& folder, const std::string& name,
                                          const std::string& shown) {
  const std::filesystem::path path = std::filesystem::path(FIXTURE_DIR) / folder / (name + ".txt");
  std::optional<std::string> stored;
  if (std::ifstream in(path, std::ios::binary); in) {
    std::ostringstream text;
    text << in.rdbuf();
    stored = text.str();
  }
  const char* record = std::getenv("QUIPLET_RECORD_PICTURES");
  const std::string marked = title_marked(shown);
  if (record != nullptr && (!stored || (std::string_view(record) == "all" &&
                                        footer_masked(*stored) != footer_masked(marked)))) {
    std::ofstream(path, std::ios::binary) << marked;
    return marked;
  }
  return stored;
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
  static const std::regex footer("(?:\xE2\x94\x80|\xC4)*Number [0-9]+ of [0-9]+");
  std::string masked;
  auto rest = text.begin();
  std::match_results<std::string_view::const_iterator> match;
  while (std::regex_search(rest, text.end(), match, footer)) {
    masked.append(rest, match[0].first);
    const std::string found = match[0].str();
    const size_t number = found.find("Number");
    const size_t glyph_size = found.front() == LINE_BYTE ? 1 : LINE_GLYPH.size();
    const size_t cells = number / glyph_size + (found.size() - number);
    masked += std::string(cells, '#');
    rest = match[0].second;
  }
  masked.append(rest, text.end());
  return masked;
}

std::string picture_mismatches(const Screen& screen, const std::string& name,
                               const BoxColours& colours) {
  const std::string shown = picture_of(screen, colours);
  const std::optional<std::string> stored = stored_picture("screens", name, shown);
  if (!stored) {
    return "no picture of the screen named " + name;
  }
  const std::vector<std::string> want = lines_of(footer_masked(*stored));
  const std::vector<std::string> got = lines_of(footer_masked(title_marked(shown)));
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

std::string file_picture_mismatches(const std::string& bytes, const std::string& name) {
  const std::optional<std::string> stored = stored_picture("boxes", name, bytes);
  if (!stored) {
    return "no picture of the file named " + name;
  }
  if (footer_masked(*stored) == footer_masked(title_marked(bytes))) {
    return "";
  }
  return "the file differs from the picture " + name + ":\n" + testing::PrintToString(bytes) +
         "\nexpected:\n" + testing::PrintToString(*stored);
}

void expect_twelve_line_box(const std::string& bytes, const std::optional<AnsiCodes>& ansi) {
  std::optional<Footer> footer = find_footer(bytes);
  ASSERT_TRUE(footer) << bytes;
  EXPECT_EQ(footer->line_count, 12);
  ASSERT_GE(footer->pick, 1);
  ASSERT_LE(footer->pick, 12);
  std::string name = "twelve-plain";
  if (ansi) {
    name = "twelve-ansi-" + ansi->bg + "-" + ansi->fg;
    std::replace(name.begin(), name.end(), ';', '-');
  }
  EXPECT_EQ(file_picture_mismatches(bytes, name), "");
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
  const std::string picture = line_count == 1 ? name : name + "-" + std::to_string(footer->pick);
  check.mismatches = picture_mismatches(screen, picture, colours);
  return check;
}

}  // namespace e2e
