// /O and /A: the boxed tagline written once to a file, plain or in ANSI
// colours, byte for byte. The /A colours case by case are in
// slow/box_colours_and_sizes_test.cc.
#include <gtest/gtest.h>

#include "expected.h"
#include "picture.h"
#include "quiplet_process.h"

namespace e2e {
namespace {

TEST(OutputFile, PlainFileHoldsTheBoxAtItsScreenColumns) {
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));
  ProcessResult result = run_quiplet(dir.work(), {"/Oout.txt"});
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  std::string bytes = read_file(dir.work() / "out.txt");
  // The plain file's size is fixed at 299 bytes, so any extra or missing byte fails here.
  EXPECT_EQ(bytes.size(), 299u);
  // /O writes no escape byte at all, so no ANSI code can reach the file.
  EXPECT_EQ(bytes.find('\x1b'), std::string::npos);
  expect_twelve_line_box(bytes, std::nullopt);
}

TEST(OutputFile, ExistingFileIsReplacedNotAppended) {
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));
  write_file(dir.work() / "out.txt", std::string(1000, 'z'));
  // The name is given in capitals, yet the box must be found in out.txt with none of the 1,000 z's
  // left after it.
  ProcessResult result = run_quiplet(dir.work(), {"/OOUT.TXT"});
  EXPECT_EQ(result.status, 0);
  expect_twelve_line_box(read_file(dir.work() / "out.txt"), std::nullopt);
}

TEST(OutputFile, OnATerminalTheScreenIsClearedAndNothingDrawn) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  write_file(tmux.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));
  tmux.start_program({.args = {"/Oout.txt"}});
  // An empty result means the program never exited and is still waiting on the terminal.
  std::optional<int> status = tmux.wait_for_exit();
  ASSERT_TRUE(status) << "the program waited:\n" << tmux.capture_text();
  EXPECT_EQ(*status, 0);
  // The run must give back a visible cursor and the same terminal settings it found.
  EXPECT_TRUE(tmux.wait_for_cursor_visible());
  EXPECT_EQ(tmux.terminal_settings_after(), tmux.terminal_settings_before());
  ASSERT_TRUE(tmux.wait_for_text("status=0"));
  // The cleared screen holds only what the shell wrote after the run.
  Screen screen = tmux.capture_screen();
  int status_row = 0;
  // Rows are scanned from the top, and the loop stops at the first row that begins with status=0.
  for (int row = 1; row <= screen.height && status_row == 0; ++row) {
    if (screen.row_text(row).rfind("status=0", 0) == 0) {
      status_row = row;
    }
  }
  // The shell may leave one line above its status line; every cell above that line must be a
  // default blank, proving the screen was cleared.
  ASSERT_TRUE(status_row == 1 || status_row == 2) << screen.text();
  for (int row = 1; row < status_row; ++row) {
    for (int column = 1; column <= screen.width; ++column) {
      EXPECT_TRUE(screen.at(column, row).is_default_blank())
          << "column " << column << " row " << row << ": " << describe(screen.at(column, row));
    }
  }
  EXPECT_EQ(screen.text().find("Number"), std::string::npos) << screen.text();
  expect_twelve_line_box(read_file(tmux.work() / "out.txt"), std::nullopt);
}

TEST(OutputFile, NoColorTerminalGivesTheMonochromeCodes) {
  TmuxSession tmux({.no_color = true});
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  write_file(tmux.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));
  tmux.start_program({.args = {"/Aout.txt"}});
  EXPECT_EQ(tmux.wait_for_exit(), 0);
  // Under NO_COLOR, /A still writes ANSI codes, but only the monochrome pair given here.
  expect_twelve_line_box(read_file(tmux.work() / "out.txt"), AnsiCodes{"40", "37;1"});
}

}  // namespace
}  // namespace e2e
