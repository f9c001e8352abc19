#include "console/renderer.h"

#include <algorithm>

#include "console/terminal_text.h"

namespace quiplet {

void Renderer::set_viewport(int columns, int rows) {
  view_columns_ = columns > 0 ? columns : INT_MAX;
  view_rows_ = rows > 0 ? rows : INT_MAX;
}

void Renderer::forget() {
  shown_.forget();
  cursor_column_ = 0;
  cursor_row_ = 0;
  sent_.reset();
}

void Renderer::erase(std::string& out, const Screen& screen, uint8_t attr, Coloring coloring) {
  sent_.reset();
  select(out, attr, coloring, screen.normal_attribute());
  out += "\x1b[H\x1b[2J";
  cursor_column_ = 1;
  cursor_row_ = 1;
  shown_.fill(screen, Cell{' ', attr, coloring});
}

std::string Renderer::clear(const Screen& screen) {
  std::string out;
  erase(out, screen, screen.attribute(), screen.attribute_coloring());
  return out;
}

void Renderer::move_to(std::string& out, int column, int row) {
  if (column == cursor_column_ && row == cursor_row_) {
    return;
  }
  out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  const bool visible = column <= view_columns_ && row <= view_rows_;
  // Outside the terminal the cursor stops at the edge; where is not ours
  // to guess.
  cursor_column_ = visible ? column : 0;
  cursor_row_ = visible ? row : 0;
}

void Renderer::select(std::string& out, uint8_t attr, Coloring coloring, uint8_t normal) {
  if (sent_ == std::pair{attr, coloring}) {
    return;
  }
  // A cell in the normal attribute that the program did not colour is
  // drawn in the terminal's own default colours, so it is a plain reset.
  if (attr == normal && coloring == Coloring::unset) {
    out += "\x1b[0m";
  } else {
    out += sgr_for_attribute(attr, style_.palette, SgrLayout::reset_first);
  }
  sent_ = {attr, coloring};
}

void Renderer::draw_cell(std::string& out, const Screen& screen, int column, int row) {
  const Cell& cell = screen.at(column, row);
  move_to(out, column, row);
  select(out, cell.attr, cell.coloring, screen.normal_attribute());
  append_cp437(out, cell.ch, style_.utf8 ? Cp437Form::glyphs : Cp437Form::stand_ins);
  // After the terminal's last column the cursor waits to wrap, and
  // terminals disagree on where it is then.
  cursor_column_ = column < view_columns_ ? column + 1 : 0;
}

std::string Renderer::update(const Screen& screen) {
  std::string out;
  if (!shown_.known(screen)) {
    erase(out, screen, screen.normal_attribute(), Coloring::unset);
  }
  const int rows = std::min(screen.rows(), view_rows_);
  const int columns = std::min(screen.columns(), view_columns_);
  shown_.draw_changes(screen, columns, rows, [&](int row, int first, int last) {
    for (int column = first; column <= last; ++column) {
      draw_cell(out, screen, column, row);
    }
  });
  move_to(out, screen.cursor_column(), screen.cursor_row());
  if (screen.bells() != bells_rung_) {
    // Several bells in one update would sound as one anyway.
    out += '\a';
    bells_rung_ = screen.bells();
  }
  return out;
}

std::string Renderer::finish(const Screen& screen) {
  std::string out = update(screen);
  select(out, screen.normal_attribute(), Coloring::unset, screen.normal_attribute());
  if (screen.cursor_column() != 1) {
    out += "\r\n";
    cursor_column_ = 0;
    cursor_row_ = 0;
  }
  return out;
}

}  // namespace quiplet
