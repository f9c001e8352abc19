/*
 * Tests that draw_changes reports runs of changed cells on a small 6x3 screen, stays within the
 * column and row limits given, and treats what it reported as shown, so a second call reports
 * nothing.
 */
#include "console/shown_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quiplet {
namespace {

struct CellRun {
  int row;
  int first;
  int last;
  bool operator==(const CellRun&) const = default;
};

// gtest uses this to print a CellRun in a failure message.
void PrintTo(const CellRun& run, std::ostream* out) {
  *out << "row " << run.row << " columns " << run.first << "-" << run.last;
}

// Collects each run draw_changes reports, in the order it reports them.
std::vector<CellRun> changes(ShownCells& shown, const Screen& screen, int columns, int rows) {
  std::vector<CellRun> runs;
  shown.draw_changes(screen, columns, rows, [&](int row, int first, int last) {
    runs.push_back({row, first, last});
  });
  return runs;
}

/// A 6x3 screen with text written at (column, row).
struct Writing {
  int column;
  int row;
  std::string text;
};

struct DiffCase {
  const char* name;
  std::vector<Writing> writings;
  int columns;
  int rows;
  std::vector<CellRun> expected;
};

class ShownCellsTest : public testing::TestWithParam<DiffCase> {};

TEST_P(ShownCellsTest, ReportsTheRunsThatDifferFromAClearedDisplay) {
  const DiffCase& c = GetParam();
  Screen screen(6, 3, NORMAL_ATTRIBUTE);
  ShownCells shown;
  // The display starts known and cleared to the normal blank, so only written cells count as
  // changes.
  shown.fill(screen, Cell{' ', NORMAL_ATTRIBUTE});
  for (const Writing& writing : c.writings) {
    screen.move_cursor(writing.column, writing.row);
    screen.put_text(writing.text);
  }
  EXPECT_EQ(changes(shown, screen, c.columns, c.rows), c.expected);
  // What was reported is shown now; only cells left out come again.
  EXPECT_EQ(changes(shown, screen, c.columns, c.rows), std::vector<CellRun>{});
}

// In "ABlankWrittenOverABlankIsNoChange" the space at column 3 equals the shown blank, which
// splits "a b" into runs at 2 and 4; in "CellsBeyondTheLimitsAreLeftOut" "abcd" fills columns 3-6,
// but only 3-4 fall within 4 columns, and the 'z' on row 3 lies outside 2 rows.
INSTANTIATE_TEST_SUITE_P(
    Diffs, ShownCellsTest,
    testing::Values(
        DiffCase{"Nothing", {}, 6, 3, {}}, DiffCase{"OneCell", {{3, 2, "x"}}, 6, 3, {{2, 3, 3}}},
        DiffCase{"GapsSplitRuns",
                 {{1, 1, "ab"}, {5, 1, "c"}, {2, 3, "xyzu"}},
                 6,
                 3,
                 {{1, 1, 2}, {1, 5, 5}, {3, 2, 5}}},
        DiffCase{
            "ABlankWrittenOverABlankIsNoChange", {{2, 1, "a b"}}, 6, 3, {{1, 2, 2}, {1, 4, 4}}},
        DiffCase{
            "CellsBeyondTheLimitsAreLeftOut", {{3, 1, "abcd"}, {1, 3, "z"}}, 4, 2, {{1, 3, 4}}}),
    [](const testing::TestParamInfo<DiffCase>& info) { return std::string(info.param.name); });

// With no fill, what the display shows is unknown, so every cell of each row comes as one run;
// forget brings that back.
TEST(ShownCellsStateTest, EveryCellIsDrawnUntilTheDisplayIsKnownAgain) {
  Screen screen(6, 3, NORMAL_ATTRIBUTE);
  ShownCells shown;
  EXPECT_FALSE(shown.known(screen));
  const std::vector<CellRun> all{{1, 1, 6}, {2, 1, 6}, {3, 1, 6}};
  EXPECT_EQ(changes(shown, screen, 6, 3), all);
  EXPECT_TRUE(shown.known(screen));
  EXPECT_EQ(changes(shown, screen, 6, 3), std::vector<CellRun>{});
  shown.forget();
  EXPECT_EQ(changes(shown, screen, 6, 3), all);
}

// Background 1 makes the space 0x17 with chosen colouring, which differs from the blank 0x07 cell
// even though the character is the same.
TEST(ShownCellsStateTest, AnAttributeChangeAloneIsAChange) {
  Screen screen(6, 3, NORMAL_ATTRIBUTE);
  ShownCells shown;
  shown.fill(screen, Cell{' ', NORMAL_ATTRIBUTE});
  screen.set_background(1);
  screen.put_text(" ");
  EXPECT_EQ(changes(shown, screen, 6, 3), (std::vector<CellRun>{{1, 1, 1}}));
}

}  // namespace
}  // namespace quiplet
