// quiplet --check as a keeper of tagline files meets it: one line per line
// that cannot be shown whole, a summary, a status a script can test, and
// nothing written anywhere else.
#include <gtest/gtest.h>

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

std::string repeated(size_t count, const std::string& piece) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text += piece;
  }
  return text;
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
                   "tags.txt: 5 lines, 3 taglines can show, read as code page 437\n",
            .status = 1},
        CheckCase{.name = "AfterThe32767thLineRead",
                  .args = {"/Ttags.txt", "--check"},
                  .files = {{"tags.txt", repeated(32768, "x\r\n")}},
                  .out = "tags.txt:32768: after the 32,767th line read; never drawn\n"
                         "tags.txt: 32768 lines, 32767 taglines can show, read as code page 437\n",
                  .status = 1},
        CheckCase{
            .name = "Utf8CountsCharacters",
            .args = {"--check", "/Ttags.txt"},
            .files = {{"tags.txt", repeated(72, E_ACUTE) + "\n" + repeated(73, E_ACUTE) + "\n"}},
            .out = "tags.txt:2: 73 characters; at most 72 can be shown\n"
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
