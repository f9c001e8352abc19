// Mirrors the screen model on an ECMA-48 terminal: works out the bytes
// that bring the terminal from what it shows to what the model holds.
// It does no I/O; the terminal backend writes what it returns.
#pragma once

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "console/screen.h"
#include "console/shown_cells.h"
#include "platform/sgr.h"

namespace quiplet {

struct RenderStyle {
  /// Glyphs in UTF-8; else the ASCII stand-ins.
  bool utf8 = true;
  /// How the terminal shows the PC's colours, by how many it has.
  SgrPalette palette = SgrPalette::sixteen;
};

class Renderer {
 public:
  explicit Renderer(RenderStyle style) : style_(style) {}

  /// The terminal's size; cells of the model beyond it are not drawn.
  void set_viewport(int columns, int rows);
  /// To be called right after `screen` was cleared: the bytes that clear
  /// the terminal alike (erasing takes the background of the SGR in force,
  /// so the SGR comes first).
  std::string clear(const Screen& screen);
  /// The bytes that bring the terminal up to date with `screen`: the cells
  /// that changed, the cursor moved to the model's cursor, a bell if one
  /// sounded. Empty when nothing changed. After forget(), or before the
  /// first clear(), the terminal is cleared and all drawn anew.
  std::string update(const Screen& screen);
  /// update(), then the default colours, and the cursor at column 1 of the
  /// cursor's row or the row below, so that what others write next starts
  /// on a clean line.
  std::string finish(const Screen& screen);
  /// Forgets what the terminal shows, after a resize or anything else that
  /// may have changed it behind our back.
  void forget();

 private:
  void move_to(std::string& out, int column, int row);
  void select(std::string& out, uint8_t attr, Coloring coloring, uint8_t normal);
  /// Sends a cell that differs from what the terminal shows.
  void draw_cell(std::string& out, const Screen& screen, int column, int row);
  void erase(std::string& out, const Screen& screen, uint8_t attr, Coloring coloring);

  RenderStyle style_;
  int view_columns_ = INT_MAX;
  int view_rows_ = INT_MAX;
  /// What the terminal shows; unknown until the first erase.
  ShownCells shown_;
  /// Where the terminal's cursor is; 0 when unknown.
  int cursor_column_ = 0;
  int cursor_row_ = 0;
  /// The attribute whose SGR was sent last, and who chose it; none when
  /// unknown.
  std::optional<std::pair<uint8_t, Coloring>> sent_;
  int bells_rung_ = 0;
};

}  // namespace quiplet
