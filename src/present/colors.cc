#include "present/colors.h"

#include <cstddef>

#include "platform/ascii_case.h"
#include "platform/message_table.h"

namespace quiplet {

const std::array<ColorEntry, 16> color_table = {{
    {"BLACK", 0},
    {"BLUE", 1},
    {"GREEN", 2},
    {"CYAN", 3},
    {"RED", 4},
    {"MAGENTA", 5},
    {"BROWN", 6},
    {"LIGHTGRAY", 7},
    {"DARKGRAY", 8},
    {"LIGHTBLUE", 9},
    {"LIGHTGREEN", 10},
    {"LIGHTCYAN", 11},
    {"LIGHTRED", 12},
    {"LIGHTMAGENTA", 13},
    {"YELLOW", 14},
    {"WHITE", 15},
}};

namespace {

constexpr size_t ALL_ROWS = color_table.size();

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
  const ColorEntry* background = find_color(bg_name, BACKGROUND_COLORS);
  if (background == nullptr) {
    out.write(message_text(Message::invalid_background));
    out.write(bg_name);
    out.write("\n");
    return std::nullopt;
  }
  const ColorEntry* foreground = find_color(fg_name, ALL_ROWS);
  if (foreground == nullptr) {
    out.write(message_text(Message::invalid_foreground));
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
