// What a display shows of the screen model, cell by cell, so that a
// console sends only the cells that changed since.
#pragma once

#include <cstddef>
#include <vector>

#include "console/screen.h"

namespace quiplet {

class ShownCells {
 public:
  /// What the display shows may have changed behind the program's back (a
  /// resize, a stop): every cell is drawn again.
  void forget() { cells_.clear(); }

  /// Whether what the display shows of `screen` is known.
  bool known(const Screen& screen) const { return cells_.size() == cell_count(screen); }

  /// The display was just cleared: it shows `blank` in every cell.
  void fill(const Screen& screen, const Cell& blank) { cells_.assign(cell_count(screen), blank); }

  /// Calls `draw(row, first, last)` for each run of cells of a row, within
  /// the first `columns` and `rows` of `screen`, that differ from what the
  /// display shows (every cell while that is unknown), row by row from the
  /// left, and takes them as shown from then on.
  template <typename Draw>
  void draw_changes(const Screen& screen, int columns, int rows, Draw&& draw) {
    const bool all = !known(screen);
    if (all) {
      cells_.assign(cell_count(screen), Cell{});
    }
    for (int row = 1; row <= rows; ++row) {
      Cell* shown = &cells_[static_cast<size_t>(row - 1) * screen.columns()];
      int column = 1;
      while (column <= columns) {
        if (!all && screen.at(column, row) == shown[column - 1]) {
          ++column;
          continue;
        }
        const int first = column;
        while (column <= columns && (all || screen.at(column, row) != shown[column - 1])) {
          shown[column - 1] = screen.at(column, row);
          ++column;
        }
        draw(row, first, column - 1);
      }
    }
  }

 private:
  static size_t cell_count(const Screen& screen) {
    return static_cast<size_t>(screen.columns()) * screen.rows();
  }

  std::vector<Cell> cells_;
};

}  // namespace quiplet
