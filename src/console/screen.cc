/*
 * Models a PC text screen as a row-major vector of cells, addressed from column 1 and row 1, with
 * a cursor and a current attribute. Every written cell, cleared screen and scrolled-in row takes
 * that attribute. put_text hands bytes one at a time to put_char, which acts on four control
 * bytes, stores every other byte and advances the cursor, wrapping and scrolling as needed.
 */
#include "console/screen.h"

#include <algorithm>

namespace quiplet {

// Bit 7 is masked off, so a normal attribute of 0x87 becomes 0x07 and the screen never starts
// blinking; the initial cells carry Coloring::unset.
Screen::Screen(int columns, int rows, uint8_t normal_attr)
    : columns_(columns),
      rows_(rows),
      normal_(normal_attr & 0x7F),
      attr_(normal_),
      cells_(static_cast<size_t>(columns) * rows, Cell{' ', normal_}) {}

const Cell& Screen::at(int column, int row) const {
  // Row-major with 1-based coordinates: on 80 columns, (3, 2) is index 1*80 + 2 = 82.
  return cells_[static_cast<size_t>(row - 1) * columns_ + (column - 1)];
}

Cell& Screen::cell(int column, int row) {
  return cells_[static_cast<size_t>(row - 1) * columns_ + (column - 1)];
}

std::string Screen::row_text(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) {
    text += static_cast<char>(at(column, row).ch);
  }
  return text;
}

void Screen::clear() {
  std::fill(cells_.begin(), cells_.end(), Cell{' ', attr_, coloring_});
  column_ = 1;
  row_ = 1;
}

void Screen::set_background(int color) {
  // Keeps bit 7 and the foreground nibble and replaces bits 4-6: 0x07 with colour 1 gives 0x17.
  attr_ = static_cast<uint8_t>((attr_ & 0x8F) | ((color & 0x07) << 4));
  coloring_ = Coloring::chosen;
}

void Screen::set_color(int color) {
  // Keeps bits 4-6 and clears bit 7, so 0x17 with colour 14 gives 0x1E.
  attr_ = static_cast<uint8_t>((attr_ & 0x70) | (color & 0x0F));
  coloring_ = Coloring::chosen;
}

void Screen::move_cursor(int column, int row) {
  if (column < 1 || column > columns_ || row < 1 || row > rows_) {
    return;
  }
  column_ = column;
  row_ = row;
}

void Screen::put_text(std::string_view text) {
  for (char c : text) {
    put_char(static_cast<uint8_t>(c));
  }
}

void Screen::put_char(uint8_t ch) {
  switch (ch) {
    case 7:
      ++bells_;
      return;
    case 8:
      column_ = std::max(1, column_ - 1);
      return;
    case 10:
      line_feed();
      return;
    case 13:
      column_ = 1;
      return;
    default:
      break;
  }
  cell(column_, row_) = Cell{ch, attr_, coloring_};
  // As on a PC, the cursor wraps at once after the last column, scrolling
  // when that was the bottom row.
  if (++column_ > columns_) {
    column_ = 1;
    line_feed();
  }
}

void Screen::line_feed() {
  if (row_ == rows_) {
    scroll_up();
  } else {
    ++row_;
  }
}

void Screen::scroll_up() {
  // Shifts every row up by one and blanks the new bottom row in the current attribute; the cursor
  // does not move.
  std::move(cells_.begin() + columns_, cells_.end(), cells_.begin());
  std::fill(cells_.end() - columns_, cells_.end(), Cell{' ', attr_, coloring_});
}

}  // namespace quiplet
