#include "present/box.h"

#include <algorithm>

#include "console/console.h"
#include "present/box_chars.h"
#include "present/title.h"

namespace quiplet {

namespace {

/// The title as the top edge shows it: bracketed, a space either side.
constexpr int FRAMED_TITLE_WIDTH = static_cast<int>(TITLE_LINE.size()) + 4;

std::string build_footer(uint16_t pick, uint16_t line_count) {
  // Through unsigned so that a count above 32,767 never shows a sign.
  return "Number " + std::to_string(static_cast<unsigned>(pick)) + " of " +
         std::to_string(static_cast<unsigned>(line_count));
}

std::string build_top_edge(int width) {
  std::string row(1, BOX_TOP_LEFT);
  row += BOX_TITLE_OPEN;
  row += ' ';
  row += TITLE_LINE;
  row += ' ';
  row += BOX_TITLE_CLOSE;
  row.append(width - FRAMED_TITLE_WIDTH - 2, BOX_HORIZONTAL);
  row += BOX_TOP_RIGHT;
  return row;
}

std::string build_blank_row(int width) {
  std::string row(1, BOX_VERTICAL);
  row.append(width - 2, ' ');
  row += BOX_VERTICAL;
  return row;
}

std::string build_tagline_row(std::string_view tagline, int width) {
  std::string row(1, BOX_VERTICAL);
  row += ' ';
  // Appended as raw bytes: a tagline may hold anything, even NUL or "%".
  row.append(tagline.data(), tagline.size());
  row.append(width - static_cast<int>(tagline.size()) - 4, ' ');
  row += ' ';
  row += BOX_VERTICAL;
  return row;
}

std::string build_bottom_edge(const std::string& footer, int width) {
  std::string row(1, BOX_BOTTOM_LEFT);
  row.append(width - static_cast<int>(footer.size()) - 3, BOX_HORIZONTAL);
  row += footer;
  row += BOX_HORIZONTAL;
  row += BOX_BOTTOM_RIGHT;
  return row;
}

}  // namespace

TaglineBox build_box(std::string_view tagline, uint16_t pick, uint16_t line_count) {
  std::string footer = build_footer(pick, line_count);
  // The footer (at most 21 characters) always fits in the title's width,
  // so only the tagline can widen the box.
  int width = std::max(static_cast<int>(tagline.size()) + 4, FRAMED_TITLE_WIDTH + 2);

  TaglineBox box;
  box.box_width = width;
  box.box_left = (WIDE_COLUMNS - width) / 2 + 1;
  box.rows[0] = build_top_edge(width);
  box.rows[1] = build_blank_row(width);
  box.rows[2] = build_tagline_row(tagline, width);
  box.rows[3] = box.rows[1];
  box.rows[4] = build_bottom_edge(footer, width);
  return box;
}

}  // namespace quiplet
