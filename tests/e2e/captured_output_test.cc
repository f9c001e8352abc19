// A run that writes its box to a file while its standard output is captured
// (a signature command, $(...), a pipe into iconv, a script's redirection)
// sends the terminal it runs in nothing at all; typed at the prompt, with
// standard output on the terminal, it clears the screen.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "expected.h"
#include "picture.h"
#include "quiplet_process.h"

namespace e2e {
namespace {

struct CapturedCase {
  const char* name;
  std::vector<std::string> args;
  StandardOutput out;
  /// Where the box lands: a file in the work directory, or "" for
  /// standard output.
  std::string box_file;
  std::optional<AnsiCodes> codes;
};

void PrintTo(const CapturedCase& c, std::ostream* out) {
  *out << c.name;
}

/// The program with a pseudo-terminal as its controlling terminal, as in a
/// terminal window, and an xterm's terminal type.
ProcessResult run_on_terminal(const TestDir& dir, const CapturedCase& c) {
  ProcessLaunch launch;
  launch.argv = quiplet_command();
  launch.argv.insert(launch.argv.end(), c.args.begin(), c.args.end());
  launch.env = base_environment();
  launch.env.push_back("TERM=xterm");
  launch.cwd = dir.work();
  launch.pseudo_terminal = true;
  launch.stdout_kind = c.out;
  return run_process(launch);
}

class CapturedOutput : public testing::TestWithParam<CapturedCase> {};

TEST_P(CapturedOutput, SendsTheTerminalNothing) {
  const CapturedCase& c = GetParam();
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));

  ProcessResult result = run_on_terminal(dir, c);

  ASSERT_FALSE(result.start_failed);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.terminal, "");
  expect_twelve_line_box(c.box_file.empty() ? result.out : read_file(dir.work() / c.box_file),
                         c.codes);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CapturedOutput,
    testing::Values(
        CapturedCase{"PlainFileIntoAPipe", {"/Obox.txt"}, StandardOutput::pipe, "box.txt", {}},
        CapturedCase{"AnsiFileIntoAPipe",
                     {"/Abox.ans"},
                     StandardOutput::pipe,
                     "box.ans",
                     AnsiCodes{"46", "37;1"}},
        CapturedCase{"PlainBoxOnStandardOutput", {"/O/dev/stdout"}, StandardOutput::pipe, "", {}},
        CapturedCase{"AnsiBoxOnStandardOutput",
                     {"/Fyellow", "/Bblue", "/A/dev/stdout"},
                     StandardOutput::pipe,
                     "",
                     AnsiCodes{"44", "33;1"}},
        CapturedCase{
            "PlainFileWithNoStandardOutput", {"/Obox.txt"}, StandardOutput::closed, "box.txt", {}}),
    [](const testing::TestParamInfo<CapturedCase>& info) { return info.param.name; });

TEST(CapturedOutput, AtThePromptTheScreenIsClearedAsBefore) {
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));

  ProcessResult result =
      run_on_terminal(dir, {"Prompt", {"/Obox.txt"}, StandardOutput::terminal, "box.txt", {}});

  EXPECT_EQ(result.status, 0);
  // xterm's clear, between hiding the cursor and showing it again.
  EXPECT_NE(result.terminal.find("\x1b[H\x1b[2J"), std::string::npos) << result.terminal;
  EXPECT_TRUE(result.terminal.ends_with("\x1b[?25h")) << result.terminal;
  expect_twelve_line_box(read_file(dir.work() / "box.txt"), std::nullopt);
}

}  // namespace
}  // namespace e2e
