/*
 * Builds the bytes and screen cells the end-to-end tests expect from a run: a five-row box around
 * one tagline, centred on an 80-column line. expected_box works out the box's width, starting
 * column and CP437 rows. expected_output_file turns those rows into the bytes of an output file,
 * with or without ANSI colour. glyphs and written_cells map the same bytes to the UTF-8 glyphs a
 * terminal shows. check_tagline_screen reads the footer from the screen with find_footer, rebuilds
 * the box for the tagline it names, and compares every cell.
 */
#include "expected.h"

#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace e2e {
namespace {

// Each border byte below has an entry in glyph_table, so the rows built from them can be turned
// into screen glyphs.
constexpr char TOP_LEFT = '\xDA';
constexpr char TOP_RIGHT = '\xBF';
constexpr char BOTTOM_LEFT = '\xC0';
constexpr char BOTTOM_RIGHT = '\xD9';
constexpr char HORIZONTAL = '\xC4';
constexpr char VERTICAL = '\xB3';
// The title sits inside the top border, and its byte length sets the narrowest box.
const std::string TITLE = "\xB4 Quiplet Motto Show v1.11 \xC3";

/// The glyphs of the bytes the tests use outside printable ASCII.
const std::map<unsigned char, std::string>& glyph_table() {
  // A function-local static, built once on first use. A byte missing here makes glyphs throw, so
  // any new non-ASCII byte a test uses needs an entry.
  static const std::map<unsigned char, std::string> table = {
      {0x07, "\u2022"}, {0x1B, "\u2190"}, {0xB3, "\u2502"}, {0xB4, "\u2524"}, {0xBF, "\u2510"},
      {0xC0, "\u2514"}, {0xC3, "\u251C"}, {0xC4, "\u2500"}, {0xD9, "\u2518"}, {0xDA, "\u250C"},
      {0x82, "\u00E9"}, {0xA8, "\u00BF"}, {0xAB, "\u00BD"}, {0xCD, "\u2550"}, {0xE0, "\u03B1"},
  };
  return table;
}

std::string footer_text(int pick, int line_count) {
  return "Number " + std::to_string(pick) + " of " + std::to_string(line_count);
}

}  // namespace

// Example: TITLE is 28 bytes, so every box is at least 30 wide. "Short" gives max(9, 30) = 30 and
// left (80 - 30) / 2 + 1 = 26. A 72-character tagline gives width 76 and left 3.
ExpectedBox expected_box(std::string_view tagline, int pick, int line_count) {
  const int length = static_cast<int>(tagline.size());
  const int title = static_cast<int>(TITLE.size());
  const std::string footer = footer_text(pick, line_count);
  const int footer_length = static_cast<int>(footer.size());
  ExpectedBox box;
  // Four more than the tagline, for a border and a space on each side, or the title plus its two
  // corners, whichever is wider.
  box.width = std::max(length + 4, title + 2);
  // left is a 1-based column. The division rounds an odd margin down.
  box.left = (80 - box.width) / 2 + 1;
  const int w = box.width;
  std::string blank = VERTICAL + std::string(w - 2, ' ') + VERTICAL;
  // Top: the title right after the corner, then fill. Middle: the tagline padded to the inner
  // width. Bottom: fill, then the footer with one horizontal before the corner.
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
  // The file opens with two empty CRLF lines before the box.
  std::string bytes = "\r\n\r\n";
  for (const std::string& row : box.rows) {
    bytes += std::string(box.left - 1, ' ');
    // The colour escape wraps only the row, not its indent, and is reset at the row's end.
    if (ansi) {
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

std::vector<std::string> glyphs(std::string_view cp437) {
  std::vector<std::string> shown;
  for (char c : cp437) {
    auto byte = static_cast<unsigned char>(c);
    // Printable ASCII stands for itself. Other bytes come from the table, and an unknown one
    // throws rather than being compared as something wrong.
    if (byte >= 0x20 && byte < 0x7F) {
      shown.emplace_back(1, c);
      continue;
    }
    auto found = glyph_table().find(byte);
    if (found == glyph_table().end()) {
      throw std::logic_error("no glyph known for byte " + std::to_string(byte));
    }
    shown.push_back(found->second);
  }
  return shown;
}

std::vector<std::string> written_cells(std::string_view cp437) {
  std::string kept;
  for (char c : cp437) {
    // Unlike glyphs, bytes 0x07 are dropped, so they take no cell in the result.
    if (c != '\x07') {
      kept += c;
    }
  }
  return glyphs(kept);
}

bool BoxColours::shown_by(const Cell& cell) const {
  if (cell.other_rendition) {
    return false;
  }
  if (cell.shown_fg() == fg && cell.bg == bg) {
    return true;
  }
  // Monochrome case: a bright foreground (8 or more) may show as bold in the default colour. This
  // holds only when the box background is black and the cell's background is default or black.
  return monochrome && fg >= 8 && cell.fg == DEFAULT_COLOR && cell.bold &&
         (cell.bg == DEFAULT_COLOR || cell.bg == bg) && bg == ANSI_BLACK;
}

std::optional<Footer> find_footer(std::string_view text) {
  // Compiled once. Only the first match is read, so a tagline containing such text would be taken
  // for the footer.
  static const std::regex pattern("Number ([0-9]+) of ([0-9]+)");
  std::match_results<std::string_view::const_iterator> match;
  if (!std::regex_search(text.begin(), text.end(), match, pattern)) {
    return std::nullopt;
  }
  return Footer{std::stoi(match[1].str()), std::stoi(match[2].str())};
}

ScreenCheck check_tagline_screen(const Screen& screen, const std::vector<std::string>& taglines,
                                 const BoxColours& colours) {
  ScreenCheck check;
  std::ostringstream problems;
  // The box fills screen rows 5 to 9, so the footer is on row 9.
  std::optional<Footer> footer = find_footer(screen.row_text(9));
  if (!footer) {
    check.mismatches = "no footer on row 9:\n" + screen.text();
    return check;
  }
  check.footer = *footer;
  // pick is 1-based and checked against the tagline count before it is used as an index below.
  if (footer->line_count != static_cast<int>(taglines.size()) || footer->pick < 1 ||
      footer->pick > footer->line_count) {
    check.mismatches = "footer out of range: " + screen.row_text(9);
    return check;
  }
  ExpectedBox box = expected_box(taglines[footer->pick - 1], footer->pick, footer->line_count);
  std::vector<std::vector<std::string>> box_glyphs;
  for (const std::string& row : box.rows) {
    box_glyphs.push_back(written_cells(row));
  }
  const std::vector<std::string> prompt = glyphs(PROMPT);
  int reported = 0;
  // Every cell is checked. Rows 5–9 within the box's width need the box glyph and colours, row 17
  // from column 16 needs the prompt, and all else is a space in default colours without bold.
  for (int row = 1; row <= screen.height; ++row) {
    for (int column = 1; column <= screen.width; ++column) {
      const Cell& cell = screen.at(column, row);
      std::string want_text = " ";
      bool in_box = false;
      const int offset = column - box.left;
      if (row >= 5 && row <= 9 && offset >= 0 &&
          offset < static_cast<int>(box_glyphs[row - 5].size())) {
        want_text = box_glyphs[row - 5][offset];
        in_box = true;
      } else if (row == 17 && column >= 16 && column < 16 + static_cast<int>(prompt.size())) {
        want_text = prompt[column - 16];
      }
      bool colours_ok = in_box ? colours.shown_by(cell)
                               : cell.fg == DEFAULT_COLOR && cell.bg == DEFAULT_COLOR &&
                                     !cell.bold && !cell.other_rendition;
      if (cell.text != want_text || !colours_ok) {
        // Every differing cell is counted, but only the first eight are described. The whole
        // screen is added after them.
        if (reported++ < 8) {
          problems << "column " << column << " row " << row << ": " << describe(cell)
                   << ", expected '" << want_text << "' "
                   << (in_box ? "fg " + std::to_string(colours.fg) + " bg " +
                                    std::to_string(colours.bg)
                              : std::string("in default colours"))
                   << "\n";
        }
      }
    }
  }
  if (reported > 0) {
    problems << reported << " cells differ; screen:\n" << screen.text();
  }
  check.mismatches = problems.str();
  return check;
}

std::string tagline_file(const std::vector<std::string>& taglines) {
  std::string text;
  for (const std::string& line : taglines) {
    // Each tagline, the last included, ends in one LF. An empty list gives an empty file.
    text += line + "\n";
  }
  return text;
}

}  // namespace e2e
