#include "present/colors.h"

#include <cstddef>

#include "platform/ascii_case.h"

namespace quiplet {

const std::array<ColorEntry, 16> color_table = {{
    {"BLACK", 0, "30", "40"},
    {"BLUE", 1, "34", "44"},
    {"GREEN", 2, "32", "42"},
    {"CYAN", 3, "36", "46"},
    {"RED", 4, "31", "41"},
    {"MAGENTA", 5, "35", "45"},
    {"BROWN", 6, "33", "43"},
    {"LIGHTGRAY", 7, "37", "47"},
    {"DARKGRAY", 8, "30;1", nullptr},
    {"LIGHTBLUE", 9, "34;1", nullptr},
    {"LIGHTGREEN", 10, "32;1", nullptr},
    {"LIGHTCYAN", 11, "36;1", nullptr},
    {"LIGHTRED", 12, "31;1", nullptr},
    {"LIGHTMAGENTA", 13, "35;1", nullptr},
    {"YELLOW", 14, "33;1", nullptr},
    {"WHITE", 15, "37;1", nullptr},
}};

namespace {

// Only the first rows have a background form.
constexpr size_t BACKGROUND_ROWS = 8;
constexpr size_t ALL_ROWS = 16;

/// The first of the leading `rows` table entries that `name` matches, or
/// null.
const ColorEntry* find_color(std::string_view name, size_t rows) {
  for (size_t i = 0; i < rows; ++i) {
    if (equal_ignoring_case(name, color_table[i].name)) {
      return &color_table[i];
    }
  }
  return nullptr;
}

const ColorEntry& entry_named(std::string_view name) {
  return *find_color(name, ALL_ROWS);
}

}  // namespace

ColorSet default_colors(int video_mode) {
  bool black_and_white = video_mode == MODE_BW40 || video_mode == MODE_BW80;
  return ColorSet{entry_named(black_and_white ? "BLACK" : "CYAN").name, entry_named("WHITE").name};
}

std::optional<ColorChoice> validate_colors(const std::string& bg_name, const std::string& fg_name,
                                           TextSink& out) {
  // The background is judged first and alone, so that a run with two bad
  // names still reports a single line.
  const ColorEntry* background = find_color(bg_name, BACKGROUND_ROWS);
  if (background == nullptr) {
    out.write("Invalid background color ");
    out.write(bg_name);
    out.write("\n");
    return std::nullopt;
  }
  const ColorEntry* foreground = find_color(fg_name, ALL_ROWS);
  if (foreground == nullptr) {
    out.write("Invalid foreground color ");
    out.write(fg_name);
    out.write("\n");
    return std::nullopt;
  }
  return ColorChoice{background, foreground};
}

void apply_colors(Console& console, const ColorChoice& colors) {
  // Background before foreground: only the foreground call clears blink,
  // so the attribute comes out the same whatever it was before.
  console.set_text_background(colors.background->console_color);
  console.set_text_color(colors.foreground->console_color);
}

}  // namespace quiplet
