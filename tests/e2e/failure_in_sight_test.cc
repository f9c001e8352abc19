// A failed run typed at a prompt: its usage text fills a PC screen, and the
// message that says what went wrong must still be in sight when the prompt
// returns. Where a stream is redirected, its bytes are as ever.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture.h"
#include "quiplet_process.h"
#include "tmux_session.h"

namespace e2e {
namespace {

struct InSightCase {
  const char* name;
  std::vector<std::string> args;
  int rows;
  /// The stored picture of the screen once the run has ended.
  const char* picture;
};

void PrintTo(const InSightCase& c, std::ostream* out) {
  *out << c.name;
}

class FailureInSight : public testing::TestWithParam<InSightCase> {};

// The colour's message goes to standard output, the missing file's to
// standard error; both streams are the terminal.
TEST_P(FailureInSight, TheMessageIsOnTheScreenWhenThePromptReturns) {
  const InSightCase& c = GetParam();
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  ASSERT_TRUE(tmux.resize(80, c.rows));
  write_file(tmux.work() / "TAGLINES.TXT", "A usable line\n");
  tmux.start_program({.args = c.args});
  std::optional<int> status = tmux.wait_for_exit();
  ASSERT_TRUE(status) << tmux.capture_text();
  EXPECT_EQ(*status, 1);
  ASSERT_TRUE(tmux.wait_for_text("status=1")) << tmux.capture_text();
  EXPECT_EQ(picture_mismatches(tmux.capture_screen(), c.picture), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailureInSight,
    testing::Values(
        InSightCase{"ColourOn25Rows", {"/Fpurple"}, 25, "failure-in-sight-colour-80x25"},
        InSightCase{"ColourOn24Rows", {"/Fpurple"}, 24, "failure-in-sight-colour-80x24"},
        InSightCase{"MissingFileOn25Rows", {"/Tmissing.txt"}, 25, "failure-in-sight-file-80x25"},
        InSightCase{"MissingFileOn24Rows", {"/Tmissing.txt"}, 24, "failure-in-sight-file-80x24"}),
    [](const testing::TestParamInfo<InSightCase>& info) { return info.param.name; });

struct RedirectedCase {
  const char* name;
  std::vector<std::string> args;
  std::string redirect;
  /// The file the redirection fills, and what it must hold.
  const char* file;
  std::string bytes;
};

void PrintTo(const RedirectedCase& c, std::ostream* out) {
  *out << c.name;
}

class FailureRedirected : public testing::TestWithParam<RedirectedCase> {};

// The message is written once more only to a terminal that also shows the
// usage text: a file gets the bytes it always got.
TEST_P(FailureRedirected, TheFileHoldsTheMessageOnceAndTheUsageAsEver) {
  const RedirectedCase& c = GetParam();
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  tmux.start_program({.args = c.args, .redirect = c.redirect});
  std::optional<int> status = tmux.wait_for_exit();
  ASSERT_TRUE(status) << tmux.capture_text();
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(read_file(tmux.work() / c.file), c.bytes);
}

const std::string COLOUR_MESSAGE = "Invalid background color purple\r\n";
const std::string FILE_MESSAGE = "Cannot find/open missing.txt\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, FailureRedirected,
    testing::Values(
        RedirectedCase{"ColourWithOutputToAFile",
                       {"/Bpurple"},
                       "> out.txt",
                       "out.txt",
                       COLOUR_MESSAGE + usage_bytes()},
        RedirectedCase{"ColourWithBothToOneFile",
                       {"/Bpurple"},
                       "> all.txt 2>&1",
                       "all.txt",
                       COLOUR_MESSAGE + usage_bytes()},
        RedirectedCase{"ColourWithErrorsToAFile", {"/Bpurple"}, "2> err.txt", "err.txt", ""},
        RedirectedCase{
            "FileWithOutputToAFile", {"/Tmissing.txt"}, "> out.txt", "out.txt", usage_bytes()},
        RedirectedCase{
            "FileWithErrorsToAFile", {"/Tmissing.txt"}, "2> err.txt", "err.txt", FILE_MESSAGE},
        RedirectedCase{"FileWithBothToOneFile",
                       {"/Tmissing.txt"},
                       "> all.txt 2>&1",
                       "all.txt",
                       FILE_MESSAGE + usage_bytes()}),
    [](const testing::TestParamInfo<RedirectedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
