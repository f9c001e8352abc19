/*
 * Tests show_box through one present_tagline pass on a MemoryConsole. expect_layout checks every
 * cell of the screen: box cells in the chosen colours, prompt cells in the normal attribute,
 * everything else blank. The tests cover several box widths, a second pass drawn over a wider
 * first one, the key loop that waits for Enter or Esc, and a 40-column screen where the rows wrap.
 */
#include "present/display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "present/pass.h"
#include "testing/console/memory_console.h"
#include "testing/platform/memory_platform.h"
#include "testing/present/chosen_colors.h"

namespace quiplet {
namespace {

constexpr uint8_t NORMAL = 0x07;
constexpr uint8_t YELLOW_ON_BLUE = 0x1E;
// 49 characters, so starting at column 16 it fills columns 16 to 64.
const std::string PROMPT = "Press Enter for another tagline or Esc to exit...";

// One pass of the draw loop on the screen path; `box` is the box it shows.
bool run_pass(MemoryConsole& console, const std::string& tagline, TaglineBox& box) {
  MemoryStream out;
  // Built from the same tagline and numbers given to present_tagline, so expect_layout can compare
  // against the rows drawn.
  box = build_box(tagline, 3, 12);
  PassEnd end = present_tagline(PassTarget{console, out}, chosen_colors("blue", "yellow"),
                                DrawnTagline{tagline, 3}, 12);
  // The screen path must write nothing to the stream.
  EXPECT_EQ(out.bytes, "");
  return end == PassEnd::another;
}

void expect_layout(const Screen& screen, const TaglineBox& box) {
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int column = 1; column <= screen.columns(); ++column) {
      Cell expected{' ', NORMAL};
      int box_column = column - box.box_left;
      // Rows 5 to 9 are the box's five rows. box_column is the offset into each row string.
      if (row >= 5 && row <= 9 && box_column >= 0 && box_column < box.box_width) {
        expected = Cell{static_cast<uint8_t>(box.rows[row - 5][box_column]), YELLOW_ON_BLUE,
                        Coloring::chosen};
      } else if (row == 17 && column >= 16 && column <= 64) {
        expected = Cell{static_cast<uint8_t>(PROMPT[column - 16]), NORMAL};
      }
      const Cell& actual = screen.at(column, row);
      if (actual != expected) {
        ADD_FAILURE() << "cell (" << column << ", " << row << ") holds " << int{actual.ch} << "/"
                      << int{actual.attr} << ", expected " << int{expected.ch} << "/"
                      << int{expected.attr};
        // Stops at the first wrong cell, so one fault gives one failure instead of hundreds.
        return;
      }
    }
  }
}

TEST(ShowBox, LaysOutBoxAndPrompt) {
  // Widths 30 (columns 26-55), 34 (odd margin), 76 (columns 3-78).
  for (std::string tagline :
       {std::string("Carpe diem"), std::string(30, 'w'), std::string(72, 'L')}) {
    SCOPED_TRACE("tagline length " + std::to_string(tagline.size()));
    MemoryConsole console(MODE_COLOR80, 80, 25, NORMAL);
    console.keys = {Key::enter};
    TaglineBox box;
    EXPECT_TRUE(run_pass(console, tagline, box));
    expect_layout(console.screen(), box);
    EXPECT_EQ(console.screen().attribute(), NORMAL);
    // 16 + 49 = 65: on this console the prompt's line feed moves the cursor down one row and keeps
    // its column.
    EXPECT_EQ(console.screen().cursor_column(), 65);
    EXPECT_EQ(console.screen().cursor_row(), 18);
  }
}

TEST(ShowBox, SecondPassReplacesTheFirst) {
  MemoryConsole console(MODE_COLOR80, 80, 25, NORMAL);
  console.keys = {Key::enter, Key::esc};
  TaglineBox box;
  EXPECT_TRUE(run_pass(console, std::string(72, 'L'), box));
  // The 76-wide first box must leave nothing behind. Every cell outside the short box is expected
  // blank.
  EXPECT_FALSE(run_pass(console, "short", box));
  expect_layout(console.screen(), box);
}

TEST(ShowBox, OnlyEnterOrEscEndTheWait) {
  struct Case {
    std::vector<Key> keys;
    bool result;
    int keys_read;
  };
  constexpr Key OTHER = Key::other;
  const std::vector<Case> cases = {
      {{Key::enter}, true, 1},
      {{Key::esc}, false, 1},
      {{OTHER, OTHER, OTHER, Key::enter}, true, 4},
      {{OTHER, OTHER, Key::esc}, false, 3},
      {{OTHER, Key::enter, Key::esc}, true, 2},
  };
  for (const Case& c : cases) {
    MemoryConsole console(MODE_COLOR80, 80, 25, NORMAL);
    console.keys.assign(c.keys.begin(), c.keys.end());
    TaglineBox box;
    EXPECT_EQ(run_pass(console, "x", box), c.result);
    EXPECT_EQ(console.keys_read, c.keys_read);
    // Nothing shown or sounded while waiting.
    EXPECT_EQ(console.screen().bells(), 0);
    expect_layout(console.screen(), box);
  }
}

TEST(ShowBox, FortyColumnsWrapsTheRows) {
  MemoryConsole console(MODE_COLOR40, 40, 25, NORMAL);
  console.keys = {Key::esc};
  TaglineBox box;
  EXPECT_FALSE(run_pass(console, std::string(30, 'w'), box));
  // The 30-character tagline gives width 34. The left column is still worked out for 80 columns,
  // (80 − 34) / 2 + 1 = 24, even on a 40-column screen.
  ASSERT_EQ(box.box_left, 24);
  const Screen& screen = console.screen();
  // The bottom edge starts at column 24 of row 9 and its last 17 bytes
  // wrap to the start of row 10.
  EXPECT_EQ(screen.row_text(9).substr(23), box.rows[4].substr(0, 17));
  // Columns 24 to 40 hold the first 17 of the 34 bytes. The other 17 continue at the start of the
  // next row.
  EXPECT_EQ(screen.row_text(10).substr(0, 17), box.rows[4].substr(17));
  // The wrapped part keeps the chosen attribute.
  EXPECT_EQ(screen.at(17, 10).attr, YELLOW_ON_BLUE);
  // The prompt fills columns 16-40 of row 17 and goes on in row 18.
  EXPECT_EQ(screen.row_text(17).substr(15), PROMPT.substr(0, 25));
  EXPECT_EQ(screen.row_text(18).substr(0, 24), PROMPT.substr(25));
  EXPECT_EQ(screen.at(1, 18).attr, NORMAL);
  // 25 prompt characters fill row 17. The remaining 24 end at column 24 of row 18, and the line
  // feed keeps column 25 on row 19.
  EXPECT_EQ(screen.cursor_column(), 25);
  EXPECT_EQ(screen.cursor_row(), 19);
}

}  // namespace
}  // namespace quiplet
