/*
 * Tests the screen model: the attribute arithmetic, where the cursor ends after text and control
 * bytes, wrapping, scrolling, clearing, and ignored cursor moves.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace quiplet {
namespace {

// Builds expected row_text results: a row of spaces, or text padded with spaces to the row's
// width.
std::string blank_row(int columns) {
  return std::string(static_cast<size_t>(columns), ' ');
}

std::string text_then_blanks(std::string text, int blanks) {
  text.append(static_cast<size_t>(blanks), ' ');
  return text;
}

// 0x87 has bit 7 set, so it checks that the constructor drops it; the far corner (80, 25) is blank
// in 0x07 with unset colouring.
TEST(ScreenTest, StartsBlankInTheNormalAttributeWithoutBlink) {
  Screen screen(80, 25, 0x87);
  EXPECT_EQ(screen.normal_attribute(), 0x07);
  EXPECT_EQ(screen.attribute(), 0x07);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.at(80, 25), (Cell{' ', 0x07}));
}

// Background 1 and colour 14 make 0x1E; bytes 0x01 and 0xC4 are stored as characters, and the
// cursor ends one past the last one written, at column 14.
TEST(ScreenTest, PutTextWritesFromTheCursorInTheCurrentAttribute) {
  Screen screen(80, 25, 0x07);
  screen.set_background(1);
  screen.set_color(14);
  screen.move_cursor(10, 5);
  screen.put_text("Hi\x01\xC4");

  EXPECT_EQ(screen.at(10, 5), (Cell{'H', 0x1E, Coloring::chosen}));
  EXPECT_EQ(screen.at(11, 5), (Cell{'i', 0x1E, Coloring::chosen}));
  EXPECT_EQ(screen.at(12, 5), (Cell{0x01, 0x1E, Coloring::chosen}));
  EXPECT_EQ(screen.at(13, 5), (Cell{0xC4, 0x1E, Coloring::chosen}));
  EXPECT_EQ(screen.at(14, 5), (Cell{' ', 0x07}));
  EXPECT_EQ(screen.cursor_column(), 14);
  EXPECT_EQ(screen.cursor_row(), 5);
}

// One cursor movement: the screen's width, where the cursor starts, the text written, and where it
// must end; every screen has 25 rows.
struct CursorCase {
  const char* name;
  int columns;
  int start_column;
  int start_row;
  std::string text;
  int end_column;
  int end_row;
};

class ScreenCursorTest : public testing::TestWithParam<CursorCase> {};

TEST_P(ScreenCursorTest, EndsWhereExpected) {
  const CursorCase& c = GetParam();
  Screen screen(c.columns, 25, 0x07);
  screen.move_cursor(c.start_column, c.start_row);
  screen.put_text(c.text);
  EXPECT_EQ(screen.cursor_column(), c.end_column);
  EXPECT_EQ(screen.cursor_row(), c.end_row);
}

// Traced cases: 49 characters from column 16 end at 65, and the line feed keeps that column; on 40
// columns 'a' fills 39, 'b' fills 40 and wraps, and 'c' lands at column 1 of row 5, leaving the
// cursor at 2; a wrap or line feed on row 25 scrolls instead of moving down.
INSTANTIATE_TEST_SUITE_P(
    Moves, ScreenCursorTest,
    testing::Values(CursorCase{"line_feed_keeps_the_column", 80, 16, 17, "\n", 16, 18},
                    CursorCase{"prompt_then_line_feed", 80, 16, 17, std::string(49, 'x') + "\n", 65,
                               18},
                    CursorCase{"carriage_return_to_column_1", 80, 40, 3, "\r", 1, 3},
                    CursorCase{"backspace_one_left", 80, 40, 3, "\b", 39, 3},
                    CursorCase{"backspace_stops_at_column_1", 80, 2, 3, "\b\b\b", 1, 3},
                    CursorCase{"bell_does_not_move", 80, 7, 7, "\a", 7, 7},
                    CursorCase{"last_column_wraps_at_once", 80, 79, 4, "ab", 1, 5},
                    CursorCase{"wraps_on_40_columns", 40, 39, 4, "abc", 2, 5},
                    CursorCase{"line_feed_on_bottom_row_stays", 80, 5, 25, "\n", 5, 25},
                    CursorCase{"wrap_on_bottom_row_stays", 80, 80, 25, "z", 1, 25}),
    [](const testing::TestParamInfo<CursorCase>& info) { return info.param.name; });

// 'a' and 'b' fill columns 39 and 40 of row 2; the wrap sends 'c' and 'd' to columns 1 and 2 of
// row 3.
TEST(ScreenTest, WritingPastTheLastColumnGoesOnInTheNextRow) {
  Screen screen(40, 25, 0x07);
  screen.move_cursor(39, 2);
  screen.put_text("abcd");
  EXPECT_EQ(screen.row_text(2), std::string(38, ' ') + "ab");
  EXPECT_EQ(screen.row_text(3), "cd" + std::string(38, ' '));
}

// 'x' and 'y' fill columns 79 and 80 of row 25; the wrap scrolls, so "top" is lost, "second" moves
// to row 1, the old bottom row becomes row 24, and 'z' lands on a new row blanked in 0x47, the
// background set before the scroll.
TEST(ScreenTest, WritingBelowTheLastRowScrollsWithANewRowInTheCurrentAttribute) {
  Screen screen(80, 25, 0x07);
  screen.put_text("top");
  screen.move_cursor(1, 2);
  screen.put_text("second");
  screen.set_background(4);
  screen.move_cursor(79, 25);
  screen.put_text("xyz");

  EXPECT_EQ(screen.row_text(1), text_then_blanks("second", 74));
  EXPECT_EQ(screen.row_text(24), blank_row(78) + "xy");
  EXPECT_EQ(screen.row_text(25), text_then_blanks("z", 79));
  EXPECT_EQ(screen.at(1, 25), (Cell{'z', 0x47, Coloring::chosen}));
  EXPECT_EQ(screen.at(2, 25), (Cell{' ', 0x47, Coloring::chosen}));
  EXPECT_EQ(screen.at(80, 24), (Cell{'y', 0x47, Coloring::chosen}));
  EXPECT_EQ(screen.at(1, 24), (Cell{' ', 0x07}));
}

// The line feed scrolls "last" up to row 24 and keeps column 5, where '!' is written.
TEST(ScreenTest, LineFeedOnTheBottomRowScrolls) {
  Screen screen(80, 25, 0x07);
  screen.move_cursor(1, 25);
  screen.put_text("last\n!");
  EXPECT_EQ(screen.row_text(24), "last" + blank_row(76));
  EXPECT_EQ(screen.row_text(25), blank_row(4) + "!" + blank_row(75));
}

// 'c' overwrites 'b' after the backspace, the bell only counts, and after the carriage return 'd'
// overwrites 'a', giving "dc".
TEST(ScreenTest, ControlBytesThatActAreNotShown) {
  Screen screen(80, 25, 0x07);
  screen.put_text("ab\bc\a\rd");
  EXPECT_EQ(screen.row_text(1), "dc" + blank_row(78));
  EXPECT_EQ(screen.bells(), 1);
}

// The length is given explicitly because the text holds a NUL; escape, NUL, tab, form feed and
// 0x9B are each stored, so eight bytes leave the cursor at column 9.
TEST(ScreenTest, OtherControlBytesAreShownAsCharacters) {
  Screen screen(80, 25, 0x07);
  screen.put_text(std::string("\x1b[2J\x00\x09\x0c\x9b", 8));
  EXPECT_EQ(screen.row_text(1).substr(0, 8), std::string("\x1b[2J\x00\x09\x0c\x9b", 8));
  EXPECT_EQ(screen.cursor_column(), 9);
}

// Background 3 over 0x07 gives 0x37, and clear blanks every cell in it, with chosen colouring.
TEST(ScreenTest, ClearBlanksEveryCellInTheCurrentAttributeAndHomesTheCursor) {
  Screen screen(80, 25, 0x07);
  screen.move_cursor(5, 5);
  screen.put_text("text");
  screen.set_background(3);
  screen.clear();
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(screen.at(column, row), (Cell{' ', 0x37, Coloring::chosen}))
          << column << "," << row;
    }
  }
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cursor_row(), 1);
}

TEST(ScreenTest, AttributeRules) {
  Screen screen(80, 25, 0x07);
  screen.set_background(1);
  EXPECT_EQ(screen.attribute(), 0x17) << "background keeps the foreground";
  screen.set_color(14);
  EXPECT_EQ(screen.attribute(), 0x1E) << "foreground keeps the background";
  screen.set_background(6);
  EXPECT_EQ(screen.attribute(), 0x6E);
  screen.set_color(15);
  EXPECT_EQ(screen.attribute(), 0x6F);
  screen.restore_normal();
  EXPECT_EQ(screen.attribute(), 0x07);
}

// Each position lies just outside the 40x25 screen on one side, so the cursor stays at (16, 17);
// (40, 25) is the last valid corner and is accepted.
TEST(ScreenTest, MoveCursorOffTheScreenIsIgnored) {
  Screen screen(40, 25, 0x07);
  screen.move_cursor(16, 17);
  for (auto [column, row] : {std::pair{0, 1}, {41, 1}, {1, 0}, {1, 26}, {-3, -3}}) {
    screen.move_cursor(column, row);
    EXPECT_EQ(screen.cursor_column(), 16) << column << "," << row;
    EXPECT_EQ(screen.cursor_row(), 17) << column << "," << row;
  }
  screen.move_cursor(40, 25);
  EXPECT_EQ(screen.cursor_column(), 40);
  EXPECT_EQ(screen.cursor_row(), 25);
}

}  // namespace
}  // namespace quiplet
