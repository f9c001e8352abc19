// The model of a PC text screen: cells of character and attribute, a
// cursor and the current attribute. It draws nothing itself; the terminal
// backend mirrors it, tests read it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quiplet {

/// Grey on black: the PC's text before any colour is chosen.
constexpr uint8_t NORMAL_ATTRIBUTE = 0x07;

/// Who picked an attribute's colours: the program (a colour was set), or
/// nobody (the normal attribute of a cleared screen or the prompt). A
/// chosen pair that equals the normal attribute still shows as the colours
/// named.
enum class Coloring { unset, chosen };

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = NORMAL_ATTRIBUTE;
  Coloring coloring = Coloring::unset;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  Screen(int columns, int rows, uint8_t normal_attr);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int cursor_column() const { return column_; }
  int cursor_row() const { return row_; }
  uint8_t attribute() const { return attr_; }
  /// Who picked the current attribute's colours.
  Coloring attribute_coloring() const { return coloring_; }
  uint8_t normal_attribute() const { return normal_; }
  /// The number of bells sounded so far.
  int bells() const { return bells_; }

  const Cell& at(int column, int row) const;
  /// The characters of one row, `columns()` long.
  std::string row_text(int row) const;

  void clear();
  void set_background(int color);
  void set_color(int color);
  void restore_normal() {
    attr_ = normal_;
    coloring_ = Coloring::unset;
  }
  void move_cursor(int column, int row);
  void put_text(std::string_view text);

 private:
  void put_char(uint8_t ch);
  void line_feed();
  void scroll_up();
  Cell& cell(int column, int row);

  int columns_;
  int rows_;
  uint8_t normal_;
  uint8_t attr_;
  Coloring coloring_ = Coloring::unset;
  int column_ = 1;
  int row_ = 1;
  int bells_ = 0;
  std::vector<Cell> cells_;
};

}  // namespace quiplet
