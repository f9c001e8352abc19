/*
 * Turns a tmux capture with colour sequences into a grid of cells. The parser walks the bytes: a
 * line feed moves to the next row, a CSI sequence ending in 'm' updates a running pen through
 * apply_sgr, other escapes are skipped, and each UTF-8 character becomes a cell that copies the
 * pen. The pen is never cleared at a line end, only by an SGR reset. Screens compare by the
 * colours as shown, so bold dark and bright foregrounds are equal.
 */
#include "pane_screen.h"

#include <cstdlib>
#include <sstream>

namespace e2e {
namespace {

std::vector<int> sgr_parameters(std::string_view text) {
  std::vector<int> values;
  size_t start = 0;
  // The bound is <= so that an empty parameter list yields one 0 (a reset, as ESC[m means), and
  // "1;" yields 1 then 0.
  while (start <= text.size()) {
    // Colons are split the same way as semicolons, so 38:5:12 reads like 38;5;12.
    size_t end = text.find_first_of(";:", start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    std::string piece(text.substr(start, end - start));
    values.push_back(piece.empty() ? 0 : std::atoi(piece.c_str()));
    start = end + 1;
  }
  return values;
}

/// 38;5;n or 38;2;r;g;b: the colour, or -2 for one outside the sixteen.
int extended_color(const std::vector<int>& p, size_t& i) {
  // 38;5;12 gives 12 and leaves i on the 12; 38;5;200 gives -2. A bare 38 gives -2 and consumes
  // nothing.
  if (i + 1 < p.size() && p[i + 1] == 5 && i + 2 < p.size()) {
    int index = p[i + 2];
    i += 2;
    return index < 16 ? index : -2;
  }
  // 38;2;r;g;b steps over its four numbers. Any true colour counts as outside the sixteen.
  if (i + 1 < p.size() && p[i + 1] == 2) {
    i += 4;
  }
  return -2;
}

void apply_sgr(Cell& pen, std::string_view parameters) {
  std::vector<int> p = sgr_parameters(parameters);
  for (size_t i = 0; i < p.size(); ++i) {
    int v = p[i];
    if (v == 0) {
      // A reset clears every field, other_rendition included; nothing else clears that flag.
      pen = Cell{};
    } else if (v == 1) {
      pen.bold = true;
    } else if (v == 22) {
      pen.bold = false;
    } else if (v >= 30 && v <= 37) {
      pen.fg = v - 30;
    } else if (v == 38) {
      pen.fg = extended_color(p, i);
    } else if (v == 39) {
      pen.fg = DEFAULT_COLOR;
    } else if (v >= 40 && v <= 47) {
      pen.bg = v - 40;
    } else if (v == 48) {
      pen.bg = extended_color(p, i);
    } else if (v == 49) {
      pen.bg = DEFAULT_COLOR;
    } else if (v >= 90 && v <= 97) {
      // Bright codes map to 8-15: 97 gives 15 and 90 gives 8.
      pen.fg = v - 90 + 8;
    } else if (v >= 100 && v <= 107) {
      pen.bg = v - 100 + 8;
    } else {
      // Every code not handled above (underline 4, reverse 7 and so on) only marks the pen.
      pen.other_rendition = true;
    }
  }
}

// The lead byte's high bits give the sequence length. A continuation byte or an invalid lead
// counts as one byte, so the parser always advances.
size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) {
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    return 2;
  }
  if ((lead & 0xF0) == 0xE0) {
    return 3;
  }
  if ((lead & 0xF8) == 0xF0) {
    return 4;
  }
  return 1;
}

/// Skips an escape sequence other than SGR (tmux writes none today, but a
/// hyperlink or a charset switch must not become cells).
size_t skip_escape(std::string_view s, size_t i) {
  // A lone ESC at the end swallows the rest.
  if (i + 1 >= s.size()) {
    return s.size();
  }
  // An OSC ends at BEL (one byte) or at ESC plus the following byte. Any other escape is two
  // bytes.
  if (s[i + 1] == ']') {
    size_t end = s.find_first_of("\x07\x1b", i + 2);
    if (end == std::string_view::npos) {
      return s.size();
    }
    return s[end] == '\x07' ? end + 1 : end + 2;
  }
  return i + 2;
}

}  // namespace

int Cell::shown_fg() const {
  // For example, bold fg 6 shows as 14. The default colour and colours already bright are
  // unchanged.
  if (bold && fg >= 0 && fg < 8) {
    return fg + 8;
  }
  return fg;
}

bool Cell::is_default_blank() const {
  return text == " " && fg == DEFAULT_COLOR && bg == DEFAULT_COLOR && !bold && !other_rendition;
}

std::string Screen::row_text(int row) const {
  std::string text;
  for (const Cell& cell : rows[row - 1]) {
    text += cell.text;
  }
  return text;
}

std::string Screen::text() const {
  std::string all;
  for (int row = 1; row <= height; ++row) {
    std::string line = row_text(row);
    // For an all-blank row, find_last_not_of returns npos and npos + 1 wraps to 0, erasing the
    // whole row.
    line.erase(line.find_last_not_of(' ') + 1);
    all += line;
    all += '\n';
  }
  return all;
}

bool Screen::operator==(const Screen& other) const {
  if (width != other.width || height != other.height) {
    return false;
  }
  for (int row = 1; row <= height; ++row) {
    for (int column = 1; column <= width; ++column) {
      const Cell& a = at(column, row);
      const Cell& b = other.at(column, row);
      // Bold itself is not compared, only its effect, so a bold 7 equals a plain 15.
      if (a.text != b.text || a.shown_fg() != b.shown_fg() || a.bg != b.bg ||
          a.other_rendition != b.other_rendition) {
        return false;
      }
    }
  }
  return true;
}

Screen parse_capture(std::string_view captured, int width, int height) {
  Screen screen;
  screen.width = width;
  screen.height = height;
  // Every cell starts as a default blank, so short lines and missing rows stay blank.
  screen.rows.assign(height, std::vector<Cell>(width));
  Cell pen;
  int row = 0;
  int column = 0;
  size_t i = 0;
  // Lines after the height-th line feed are ignored.
  while (i < captured.size() && row < height) {
    char c = captured[i];
    if (c == '\n') {
      ++row;
      column = 0;
      ++i;
      continue;
    }
    if (c == '\x1b' && i + 1 < captured.size() && captured[i + 1] == '[') {
      size_t end = i + 2;
      while (end < captured.size() && captured[end] >= 0x20 && captured[end] <= 0x3F) {
        ++end;
      }
      // A sequence cut off at the end stops the parse, leaving the rest blank.
      if (end >= captured.size()) {
        break;
      }
      if (captured[end] == 'm') {
        apply_sgr(pen, captured.substr(i + 2, end - i - 2));
      }
      i = end + 1;
      continue;
    }
    if (c == '\x1b') {
      i = skip_escape(captured, i);
      continue;
    }
    // A truncated character at the end is taken as is, because substr stops at the end of the
    // text.
    size_t length = utf8_length(static_cast<unsigned char>(c));
    // Characters past the width are dropped, but the column still counts them.
    if (column < width) {
      Cell cell = pen;
      cell.text = std::string(captured.substr(i, length));
      screen.rows[row][column] = cell;
    }
    ++column;
    i += length;
  }
  return screen;
}

std::string describe(const Cell& cell) {
  std::ostringstream text;
  // Shows the foreground as displayed, as operator== compares it.
  text << "'" << cell.text << "' fg " << cell.shown_fg() << " bg " << cell.bg;
  if (cell.bold) {
    text << " bold";
  }
  if (cell.other_rendition) {
    text << " +rendition";
  }
  return text.str();
}

}  // namespace e2e
