/*
 * Table tests for choose_layout and for the two colour checks on the environment: each case feeds
 * a terminal size and palette, or TERM and NO_COLOR values, and compares every field returned.
 */
#include "console/terminal_mode.h"

#include <gtest/gtest.h>

#include "testing/platform/memory_platform.h"

namespace quiplet {
namespace {

TEST(ChooseLayoutTest, TerminalSizeAndColoursPickTheMode) {
  constexpr Palette COLOR = Palette::color;
  constexpr Palette MONO = Palette::black_and_white;
  // Read off the table: 40 or fewer columns give a 40-column layout, and anything wider, 0 and 200
  // among them, an 80-column one. In colour, 25 rows keep mode 3 and other counts give 64 with
  // those rows, though 0x0 falls back to 80x25. Without colour, modes are 2 or 0 and rows are
  // kept.
  const struct {
    int columns;
    int rows;
    Palette palette;
    ConsoleLayout layout;
  } cases[] = {
      {80, 25, COLOR, {3, 80, 25}},   {200, 25, COLOR, {3, 80, 25}}, {80, 24, COLOR, {64, 80, 24}},
      {132, 50, COLOR, {64, 80, 50}}, {79, 25, COLOR, {3, 80, 25}},  {41, 20, COLOR, {64, 80, 20}},
      {60, 25, COLOR, {3, 80, 25}},   {40, 30, COLOR, {1, 40, 30}},  {20, 10, COLOR, {1, 40, 10}},
      {0, 0, COLOR, {3, 80, 25}},     {80, 25, MONO, {2, 80, 25}},   {100, 43, MONO, {2, 80, 43}},
      {60, 25, MONO, {2, 80, 25}},    {40, 25, MONO, {0, 40, 25}},
  };
  for (const auto& c : cases) {
    const ConsoleLayout layout = choose_layout(c.columns, c.rows, c.palette);
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) +
                 (c.palette == COLOR ? " colour" : " no colour"));
    EXPECT_EQ(layout.video_mode, c.layout.video_mode);
    EXPECT_EQ(layout.columns, c.layout.columns);
    EXPECT_EQ(layout.rows, c.layout.rows);
  }
}

TEST(TerminalHasColorsTest, TermAndNoColorDecide) {
  // The table expects colours from any TERM but dumb, empty or unset, whatever NO_COLOR holds, and
  // a decline only when NO_COLOR is set and not empty.
  const struct {
    std::optional<std::string> term;
    std::optional<std::string> no_color;
    bool colors;
    bool declined;
  } cases[] = {
      {"xterm-256color", std::nullopt, true, false},
      {"screen", "", true, false},
      {"tmux-256color", "1", true, true},
      {"dumb", std::nullopt, false, false},
      {"", std::nullopt, false, false},
      {std::nullopt, "yes", false, true},
  };
  for (const auto& c : cases) {
    // A fresh environment per case keeps one case's variables out of the next.
    MemoryEnvironment environment;
    if (c.term) {
      environment.variables["TERM"] = *c.term;
    }
    if (c.no_color) {
      environment.variables["NO_COLOR"] = *c.no_color;
    }
    EXPECT_EQ(terminal_has_colors(environment), c.colors)
        << "TERM=" << c.term.value_or("(unset)") << " NO_COLOR=" << c.no_color.value_or("(unset)");
    EXPECT_EQ(user_declines_color(environment), c.declined)
        << "NO_COLOR=" << c.no_color.value_or("(unset)");
  }
}

}  // namespace
}  // namespace quiplet
