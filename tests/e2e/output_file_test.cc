// /O and /A: the boxed tagline written once to a file, plain or in ANSI
// colours, byte for byte.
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
  EXPECT_EQ(bytes.size(), 299u);
  EXPECT_EQ(bytes.find('\x1b'), std::string::npos);
  expect_twelve_line_box(bytes, std::nullopt);
}

TEST(OutputFile, ExistingFileIsReplacedNotAppended) {
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));
  write_file(dir.work() / "out.txt", std::string(1000, 'z'));
  ProcessResult result = run_quiplet(dir.work(), {"/OOUT.TXT"});
  EXPECT_EQ(result.status, 0);
  expect_twelve_line_box(read_file(dir.work() / "out.txt"), std::nullopt);
}

struct AnsiCase {
  const char* name;
  std::vector<std::string> args;
  std::string written;
  AnsiCodes codes;
  std::vector<std::string> left_empty;
};

void PrintTo(const AnsiCase& c, std::ostream* out) {
  *out << c.name;
}

class AnsiFile : public testing::TestWithParam<AnsiCase> {};

TEST_P(AnsiFile, EveryRowIsFramedInTheChosenColours) {
  const AnsiCase& c = GetParam();
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));
  ProcessResult result = run_quiplet(dir.work(), c.args);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  std::string bytes = read_file(dir.work() / c.written);
  EXPECT_EQ(bytes.size(), 299u + 5 * (8 + c.codes.bg.size() + c.codes.fg.size()));
  expect_twelve_line_box(bytes, c.codes);
  for (const std::string& name : c.left_empty) {
    ASSERT_TRUE(std::filesystem::exists(dir.work() / name)) << name;
    EXPECT_EQ(std::filesystem::file_size(dir.work() / name), 0u) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnsiFile,
    testing::Values(
        AnsiCase{"Defaults", {"/Aout.txt"}, "out.txt", {"46", "37;1"}, {}},
        AnsiCase{
            "YellowOnBlue", {"/Fyellow", "/Bblue", "/Aout.txt"}, "out.txt", {"44", "33;1"}, {}},
        AnsiCase{"ColoursAfterTheFile",
                 {"/Aout.txt", "/FLIGHTMAGENTA", "/Bbrown"},
                 "out.txt",
                 {"43", "35;1"},
                 {}},
        // ANSI stays on; only the last file gets the box.
        AnsiCase{"AnsiThenPlain", {"/Aa.txt", "/Ob.txt"}, "b.txt", {"46", "37;1"}, {"a.txt"}},
        AnsiCase{"PlainThenAnsi", {"/Oa.txt", "/Ab.txt"}, "b.txt", {"46", "37;1"}, {"a.txt"}}),
    [](const testing::TestParamInfo<AnsiCase>& info) { return info.param.name; });

TEST(OutputFile, OnATerminalTheScreenIsClearedAndNothingDrawn) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  write_file(tmux.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));
  tmux.start_program({.args = {"/Oout.txt"}});
  std::optional<int> status = tmux.wait_for_exit();
  ASSERT_TRUE(status) << "the program waited:\n" << tmux.capture_text();
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(tmux.wait_for_cursor_visible());
  EXPECT_EQ(tmux.terminal_settings_after(), tmux.terminal_settings_before());
  ASSERT_TRUE(tmux.wait_for_text("status=0"));
  // The cleared screen holds only what the shell wrote after the run.
  Screen screen = tmux.capture_screen();
  int status_row = 0;
  for (int row = 1; row <= screen.height && status_row == 0; ++row) {
    if (screen.row_text(row).rfind("status=0", 0) == 0) {
      status_row = row;
    }
  }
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
  expect_twelve_line_box(read_file(tmux.work() / "out.txt"), AnsiCodes{"40", "37;1"});
}

}  // namespace
}  // namespace e2e
