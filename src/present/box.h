// The box around a tagline: a titled top edge and a numbered footer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quiplet {

struct TaglineBox {
  std::array<std::string, 5> rows;  // top edge, blank, tagline, blank, bottom edge
  int box_width = 0;                // 30 to 76
  int box_left = 0;                 // 1-based column on an 80-column screen
};

/// Frames the tagline (code page 437 bytes, each one column).
TaglineBox build_box(std::string_view tagline, uint16_t pick, uint16_t line_count);

}  // namespace quiplet
