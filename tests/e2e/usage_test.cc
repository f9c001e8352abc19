// The usage screen: its exact bytes when standard output is a file, and its
// glyphs on a terminal.
#include <gtest/gtest.h>

#include "present/title.h"
#include "quiplet_process.h"

namespace e2e {
namespace {

// name becomes the test's suffix through the generator below and is all PrintTo shows. args go to
// the run unchanged.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
};

// Lets gtest name the case in failure messages instead of dumping the struct's bytes.
void PrintTo(const UsageCase& c, std::ostream* out) {
  *out << c.name;
}

class UsageOnly : public testing::TestWithParam<UsageCase> {};

// No tagline file anywhere: none of these runs may get as far as looking.
TEST_P(UsageOnly, WritesTheUsageTextAloneWithStatusOne) {
  // A fresh directory with no tagline file, so a run that went on past the usage text would fail
  // another way.
  TestDir dir;
  ProcessResult result = run_quiplet(dir.work(), GetParam().args);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, usage_bytes());
  EXPECT_EQ(result.err, "");
  // No cache record means the run stopped before it counted any tagline file.
  EXPECT_FALSE(std::filesystem::exists(dir.work() / "quiplet.cfg"));
}

// A help word wins wherever it stands: before or after a bad colour, after a missing tagline file,
// in any case, and with letters after "/help".
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageOnly,
    testing::Values(UsageCase{"Question", {"/?"}}, UsageCase{"Help", {"/help"}},
                    UsageCase{"HelpAnyCaseAndLonger", {"/HELPME"}},
                    UsageCase{"BeforeABadColour", {"/?", "/Bpurple"}},
                    UsageCase{"AfterABadColour", {"/Bpurple", "/?"}},
                    UsageCase{"AfterMissingTaglineFile", {"/Tmissing.txt", "/?"}}),
    [](const testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

TEST(Usage, VersionWordPrintsTheTitle) {
  TestDir dir;
  ProcessResult result = run_quiplet(dir.work(), {"--version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, std::string(quiplet::TITLE_LINE) + "\n");
  EXPECT_EQ(result.err, "");
}

TEST(Usage, RedirectedFromATerminalTheFileHoldsTheBytesAndTheScreenNothing) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  // The shell inside tmux redirects standard output to a file, while the screen stays a terminal.
  tmux.start_program({.args = {"/?"}, .redirect = "> usage.out"});
  std::optional<int> status = tmux.wait_for_exit();
  ASSERT_TRUE(status) << tmux.capture_text();
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(read_file(tmux.work() / "usage.out"), usage_bytes());
  EXPECT_TRUE(tmux.wait_for_cursor_visible());
  EXPECT_EQ(tmux.terminal_settings_after(), tmux.terminal_settings_before());
  // The shell prints the status once the run ends. Waiting for it before capturing means the
  // screen is final when checked for stray usage text.
  ASSERT_TRUE(tmux.wait_for_text("status=1"));
  EXPECT_EQ(tmux.capture_text().find("Usage is:"), std::string::npos);
}

TEST(Usage, OnATerminalTheRuleShowsAsLineGlyphs) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  tmux.start_program({.args = {"/?"}});
  ASSERT_TRUE(tmux.wait_for_text("status=1")) << tmux.capture_text();
  std::string rule;
  // The rule is 22 horizontal line glyphs. Two such rules, three spaces apart, fill the line
  // looked for below.
  for (int i = 0; i < 22; ++i) {
    rule += "\u2500";
  }
  std::string text = tmux.capture_text();
  EXPECT_NE(text.find("\n" + rule + "   " + rule + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("LIGHTGRAY         both   WHITE*~        FG only\n"), std::string::npos);
  EXPECT_NE(text.find("See QUIPLET.DOC for complete instructions!\n"), std::string::npos);
  EXPECT_TRUE(tmux.wait_for_cursor_visible());
  EXPECT_EQ(tmux.terminal_settings_after(), tmux.terminal_settings_before());
}

}  // namespace
}  // namespace e2e
