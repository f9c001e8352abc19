#include "present/output_writer.h"

#include <algorithm>
#include <string>

namespace quiplet {

namespace {

constexpr char ESC_CHAR = '\x1B';

/// One line of the file: margin, optional colour, the row, line end. The
/// margin stays outside the colour so that it carries none.
std::string format_row_line(std::string_view row, int margin, bool ansi_mode,
                            std::string_view bg_code, std::string_view fg_code) {
  std::string line(static_cast<size_t>(std::max(margin, 0)), ' ');
  if (ansi_mode) {
    line += ESC_CHAR;
    line += '[';
    line += bg_code;
    line += ';';
    line += fg_code;
    line += 'm';
  }
  // Copied byte for byte: a "%" or any other byte of the tagline is text
  // here, never a format.
  line += row;
  if (ansi_mode) {
    line += ESC_CHAR;
    line += "[0m";
  }
  line += '\n';
  return line;
}

}  // namespace

void write_box(TextSink& out, bool ansi_mode, std::string_view bg_code, std::string_view fg_code,
               const TaglineBox& box) {
  out.write("\n\n");
  for (const std::string& row : box.rows) {
    out.write(format_row_line(row, box.box_left - 1, ansi_mode, bg_code, fg_code));
  }
}

}  // namespace quiplet
