// quiplet --check as a keeper of tagline files meets it: one line per line
// that cannot be shown whole, a summary, a status a script can test, and
// nothing written anywhere else.
#include <gtest/gtest.h>

#include "expected.h"
#include "file_state.h"
#include "present/title.h"
#include "quiplet_process.h"
#include "tmux_session.h"

namespace e2e {
namespace {

struct CheckCase {
  const char* name = "";
  std::vector<std::string> args = {};
  /// Files in the working directory before the run.
  std::vector<std::pair<std::string, std::string>> files = {};
  std::string out = {};
  std::string err = {};
  int status = 0;
};

void PrintTo(const CheckCase& c, std::ostream* out) {
  *out << c.name;
}

const std::string X = "x";
const std::string E_ACUTE = "\xC3\xA9";

class CheckRun : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckRun, ReportsTheLinesThatCannotShowAndWritesNothing) {
  const CheckCase& c = GetParam();
  TestDir dir;
  for (const auto& [name, bytes] : c.files) {
    write_file(dir.work() / name, bytes);
  }
  const TreeState before = tree_state(dir.root());
  ProcessResult result = run_quiplet(dir.work(), c.args);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, c.err);
  // No cache, no output file, the tagline file as it was.
  EXPECT_EQ(unexpected_changes(before, tree_state(dir.root()), {}), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckRun,
    testing::Values(
        CheckCase{.name = "CleanDefaultFile",
                  .args = {"--check"},
                  .files = {{"TAGLINES.TXT", "one\r\ntwo\r\n"}},
                  .out = "TAGLINES.TXT: 2 lines, 2 taglines can show, read as code page 437\n"},
        CheckCase{
            .name = "EachReason",
            .args = {"--check", "/Ttags.txt"},
            .files = {{"tags.txt", "short\n" + repeated(76, X) + "\n" + repeated(100, X) + "\n" +
                                       "ab" + std::string(1, '\0') + "c\n" + "unended"}},
            .out = "tags.txt:2: 76 characters; at most 72 can be shown\n"
                   "tags.txt:3: 100 characters; only its last 21 can ever show\n"
                   "tags.txt:4: a NUL at character 3; only its first 1 can show\n"
                   "tags.txt:5: no line end; not counted\n"
                   "tags.txt: 4 lines cannot be shown whole\n"
                   "tags.txt: 5 lines, 3 taglines can show, read as code page 437\n",
            .status = 1},
        CheckCase{.name = "AfterThe32767thLineRead",
                  .args = {"/Ttags.txt", "--check"},
                  .files = {{"tags.txt", repeated(32768, "x\r\n")}},
                  .out = "tags.txt:32768: after the 32,767th line read; never drawn\n"
                         "tags.txt: 1 line is never drawn\n"
                         "tags.txt: 32768 lines, 32767 taglines can show, read as code page 437\n",
                  .status = 1},
        // Past the reach the lines are one run, and one line of the report.
        CheckCase{.name = "AFileOf40000Lines",
                  .args = {"/Ttags.txt", "--check"},
                  .files = {{"tags.txt", repeated(40000, "x\r\n")}},
                  .out = "tags.txt:32768: after the 32,767th line read; never drawn (and the "
                         "7,232 lines after it)\n"
                         "tags.txt: 7,233 lines are never drawn\n"
                         "tags.txt: 40000 lines, 32767 taglines can show, read as code page 437\n",
                  .status = 1},
        CheckCase{.name = "ACtrlZOnLine15001Of20000",
                  .args = {"/Ttags.txt", "--check"},
                  .files = {{"tags.txt",
                             repeated(15000, "x\r\n") + "\x1A\r\n" + repeated(4999, "lost\r\n")}},
                  .out = "tags.txt:15001: a Ctrl-Z ends the text here; nothing after it is read\n"
                         "tags.txt:15002: after the Ctrl-Z on line 15001; never read (and the "
                         "4,998 lines after it)\n"
                         "tags.txt: 1 line cannot be shown whole\n"
                         "tags.txt: 4,999 lines after the Ctrl-Z are never read\n"
                         "tags.txt: 20000 lines, 15000 taglines can show, read as code page 437\n",
                  .status = 1},
        // What shows, but not as written; the locale is UTF-8, so a
        // character is shown as well as named.
        CheckCase{.name = "WhatWillNotShowAsWritten",
                  .args = {"--check", "/Ttags.txt"},
                  .files = {{"tags.txt",
                             "\xEF\xBB\xBF"
                             "Price: 5 \xE2\x82\xAC\r\n"
                             "X\x82Y\r\n"
                             "under_\bscore\r\n"
                             "\xE2\x80\x9CQuoted\xE2\x80\x9D \xE2\x80\x94 fine\r\n"
                             "   \r\n"}},
                  .out = "tags.txt:1: U+20AC (\xE2\x82\xAC) at character 10 has no PC glyph; "
                         "shows as ?\n"
                         "tags.txt:2: a byte that is not UTF-8 (0x82) at character 2; shows as ?\n"
                         "tags.txt:3: a backspace at character 7; shows nothing and steps back "
                         "a column\n"
                         "tags.txt:5: only blanks; shows an empty box\n"
                         "tags.txt: 1 line holds bytes that are not UTF-8\n"
                         "tags.txt: 1 line holds characters with no PC glyph\n"
                         "tags.txt: 1 line holds control characters\n"
                         "tags.txt: 1 line shows an empty box\n"
                         "tags.txt: 5 lines, 5 taglines can show, read as UTF-8\n",
                  .status = 1},
        CheckCase{.name = "Windows1252Apostrophes",
                  .args = {"--check", "/Ttags.txt"},
                  .files = {{"tags.txt", "It\x92s a deal\r\n"}},
                  .out = "tags.txt: 1 line, 1 tagline can show, read as code page 437; it looks "
                         "like Windows-1252: convert it with iconv -f WINDOWS-1252 -t UTF-8\n",
                  .status = 1},
        CheckCase{
            .name = "Utf8CountsCharacters",
            .args = {"--check", "/Ttags.txt"},
            .files = {{"tags.txt", repeated(72, E_ACUTE) + "\n" + repeated(73, E_ACUTE) + "\n"}},
            .out = "tags.txt:2: 73 characters; at most 72 can be shown\n"
                   "tags.txt: 1 line cannot be shown whole\n"
                   "tags.txt: 2 lines, 1 tagline can show, read as UTF-8\n",
            .status = 1},
        CheckCase{.name = "Cp437AccentsAreOneByteEach",
                  .args = {"--check", "/Ttags.txt"},
                  .files = {{"tags.txt", repeated(72, "\x82") + "\n"}},
                  .out = "tags.txt: 1 line, 1 tagline can show, read as code page 437\n"},
        CheckCase{.name = "LinesAfterACtrlZ",
                  .args = {"--check", "/Ttags.txt"},
                  .files = {{"tags.txt", "a\r\n\x1A\r\nb\r\n"}},
                  .out = "tags.txt:2: a Ctrl-Z ends the text here; nothing after it is read\n"
                         "tags.txt:3: after the Ctrl-Z on line 2; never read\n"
                         "tags.txt: 1 line cannot be shown whole\n"
                         "tags.txt: 1 line after the Ctrl-Z is never read\n"
                         "tags.txt: 3 lines, 1 tagline can show, read as code page 437\n",
                  .status = 1},
        CheckCase{.name = "EmptyFileOffersNothing",
                  .args = {"--check", "/Tempty.txt"},
                  .files = {{"empty.txt", ""}},
                  .out = "empty.txt: 0 lines, 0 taglines can show, read as code page 437\n",
                  .status = 1},
        CheckCase{.name = "NameAsTypedFoundInAnyCase",
                  .args = {"--CHECK", "/TTags.Txt"},
                  .files = {{"TAGS.TXT", "one\n"}},
                  .out = "Tags.Txt: 1 line, 1 tagline can show, read as code page 437\n"},
        CheckCase{.name = "MissingFile",
                  .args = {"--check", "/Tnone.txt"},
                  .err = "Cannot find/open none.txt\r\n",
                  .status = 2},
        CheckCase{.name = "MissingDefaultFile",
                  .args = {"--check"},
                  .err = "Cannot find/open TAGLINES.TXT\r\n",
                  .status = 2},
        CheckCase{.name = "ADirectoryCannotBeRead",
                  .args = {"--check", "/T."},
                  .err = "Cannot find/open .\r\n",
                  .status = 2},
        // Output and colour words are passed over: no file is made or
        // emptied, no colour name is judged.
        CheckCase{.name = "OutputWordsArePassedOver",
                  .args = {"/Oout.txt", "/Akept.ans", "/Bpurple", "--check", "/Ttags.txt"},
                  .files = {{"tags.txt", "one\n"}, {"kept.ans", "keep me\n"}},
                  .out = "tags.txt: 1 line, 1 tagline can show, read as code page 437\n"}),
    [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

// Without /T and without a file here, the check reads the user's own file,
// as a run would, names it by its path, and makes no cache folder for it.
TEST(CheckWithoutT, ReadsTheUsersOwnFileAndMakesNothing) {
  TestDir dir;
  const std::filesystem::path data = dir.root() / "data";
  std::filesystem::create_directories(data / "quiplet");
  write_file(data / "quiplet" / "TAGLINES.TXT", "one\n" + repeated(76, X) + "\n");
  const TreeState before = tree_state(dir.root());
  ProcessResult result = run_quiplet(
      dir.work(), {"--check"},
      {"XDG_DATA_HOME=" + data.string(), "XDG_CACHE_HOME=" + (dir.root() / "cache").string()});
  const std::string name = (data / "quiplet" / "TAGLINES.TXT").string();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, name + ":2: 76 characters; at most 72 can be shown\n" + name +
                            ": 1 line cannot be shown whole\n" + name +
                            ": 2 lines, 1 tagline can show, read as code page 437\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(unexpected_changes(before, tree_state(dir.root()), {}), "");
}

// The words that end the option scan win wherever they stand.
TEST(CheckWords, UsageHelpAndVersionWin) {
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", "one\n");
  ProcessResult usage = run_quiplet(dir.work(), {"--check", "/?"});
  EXPECT_EQ(usage.status, 1);
  EXPECT_EQ(usage.out, usage_bytes());
  ProcessResult version = run_quiplet(dir.work(), {"--version", "--check"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string(quiplet::TITLE_LINE) + "\n");
}

/// `quiplet --check /Ttags.txt` in the working directory, its streams
/// redirected by a shell as `redirection` says (">> tags.txt").
ProcessResult check_redirected(TestDir& dir, const std::string& redirection) {
  ProcessLaunch launch{.argv = {"/bin/sh", "-c", "exec \"$@\" " + redirection, "sh"},
                       .env = base_environment(),
                       .cwd = dir.work()};
  const std::vector<std::string> program = quiplet_command();
  launch.argv.insert(launch.argv.end(), program.begin(), program.end());
  launch.argv.insert(launch.argv.end(), {"--check", "/Ttags.txt"});
  return run_process(launch);
}

// `quiplet --check >> TAGLINES.TXT` would feed on itself: under any name
// the report is refused before anything is read or written.
TEST(CheckIntoItsOwnFile, IsRefusedAndTheFileUntouched) {
  for (const char* target : {"tags.txt", "alias.txt"}) {
    SCOPED_TRACE(target);
    TestDir dir;
    write_file(dir.work() / "tags.txt", "one\r\n" + repeated(80, X) + "\r\n");
    std::filesystem::create_hard_link(dir.work() / "tags.txt", dir.work() / "alias.txt");
    const TreeState before = tree_state(dir.root());
    const ProcessResult result = check_redirected(dir, std::string(">> ") + target);
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "Cannot find/open tags.txt\r\n");
    EXPECT_EQ(unexpected_changes(before, tree_state(dir.root()), {}), "");
  }
}

// With standard error appended to the tagline file, a report that cannot
// be written fails without a word there: no message lands among the
// taglines.
TEST(CheckIntoItsOwnFile, SaysNoFailureIntoItOnStandardError) {
  if (!std::filesystem::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full here";
  }
  for (const char* target : {"tags.txt", "alias.txt"}) {
    SCOPED_TRACE(target);
    TestDir dir;
    write_file(dir.work() / "tags.txt", "one\r\n");
    std::filesystem::create_hard_link(dir.work() / "tags.txt", dir.work() / "alias.txt");
    const TreeState before = tree_state(dir.root());
    const ProcessResult result = check_redirected(dir, std::string("> /dev/full 2>> ") + target);
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(unexpected_changes(before, tree_state(dir.root()), {}), "");
  }
}

// `quiplet --check | head -1`: once the reader has gone the check ends
// at the next write, quietly, without reading on to the end of the file.
TEST(CheckIntoAClosedPipe, EndsQuietlyWithStatus2) {
  TestDir dir;
  std::string text;
  for (int i = 0; i < 20000; ++i) {
    text += repeated(i % 2 == 0 ? 73 : 74, X) + "\r\n";  // a report line each
  }
  write_file(dir.work() / "tags.txt", text);
  ProcessLaunch launch{.argv = quiplet_command(), .env = base_environment(), .cwd = dir.work()};
  launch.argv.insert(launch.argv.end(), {"--check", "/Ttags.txt"});
  launch.stdout_kind = StandardOutput::broken_pipe;
  const ProcessResult result = run_process(launch);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "");
}

// At a terminal the check is a plain command: what was on the screen stays,
// and the terminal's modes and cursor are left alone.
TEST(CheckAtATerminal, LeavesTheScreenAndTerminalAsTheyWere) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  write_file(tmux.work() / "TAGLINES.TXT", "one\n" + repeated(80, X) + "\n");
  tmux.send_text("echo Above-the-check");
  tmux.send_key("Enter");
  ASSERT_TRUE(tmux.wait_for_text("Above-the-check\n"));
  tmux.start_output_log();
  tmux.start_program({.args = {"--check"}});
  ASSERT_EQ(tmux.wait_for_exit(), 1);
  ASSERT_TRUE(tmux.wait_for_text("2 lines, 2 taglines can show"));
  const std::string screen = tmux.capture_text();
  EXPECT_NE(screen.find("Above-the-check\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("TAGLINES.TXT:2: 80 characters; only its last 1 can ever show\n"),
            std::string::npos)
      << screen;
  EXPECT_EQ(terminal_left_changed(tmux), "");
  EXPECT_TRUE(tmux.cursor_visible());
  // No clear, no cursor hidden or shown, no colour: the terminal is never
  // opened.
  const std::string log = tmux.output_log();
  for (const char* sequence : {"\x1b[2J", "\x1b[?25", "\x1b[4", "\x1b[3"}) {
    EXPECT_EQ(log.find(sequence), std::string::npos) << testing::PrintToString(log);
  }
}

}  // namespace
}  // namespace e2e
