// Standard output and standard error as the caller set them up. /O/dev/stdout
// and its kin write to the descriptor the caller opened, where it stands (a
// log appended to, a socket); and a stream that is the tagline file or the
// cache, by any name, never receives a byte.
#include <gtest/gtest.h>

#include "expected.h"
#include "file_state.h"
#include "picture.h"
#include "quiplet_process.h"
#include "waiting_program.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const AnsiCodes FILE_DEFAULTS{"46", "37;1"};

struct DescriptorCase {
  const char* name;
  std::vector<std::string> args;
  StandardOutput out = StandardOutput::appended_file;
  /// Standard error goes to the log instead of standard output.
  bool err_to_log = false;
  std::optional<AnsiCodes> codes = {};
};

void PrintTo(const DescriptorCase& c, std::ostream* out) {
  *out << c.name;
}

class CallersDescriptor : public testing::TestWithParam<DescriptorCase> {};

// The log's earlier lines stay and the box follows them; a socket, which no
// name can be opened on, takes the box as a plain run's box.
TEST_P(CallersDescriptor, TakesTheBoxWhereItStands) {
  const DescriptorCase& c = GetParam();
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));
  const std::string earlier = "an earlier line of the log\n";
  const fs::path log = dir.harness() / "log";
  write_file(log, earlier);
  ProcessLaunch launch{.argv = quiplet_command(), .env = base_environment(), .cwd = dir.work()};
  launch.argv.insert(launch.argv.end(), c.args.begin(), c.args.end());
  launch.stdout_kind = c.out;
  launch.stdout_file = log;
  if (c.err_to_log) {
    launch.stderr_file = log;
  }

  ProcessResult result = run_process(launch);

  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  if (c.out == StandardOutput::socket) {
    expect_twelve_line_box(result.out, c.codes);
    EXPECT_EQ(read_file(log), earlier);
  } else {
    const std::string bytes = read_file(log);
    ASSERT_EQ(bytes.substr(0, earlier.size()), earlier);
    expect_twelve_line_box(bytes.substr(earlier.size()), c.codes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CallersDescriptor,
    testing::Values(DescriptorCase{.name = "StdoutAppendingToALog", .args = {"/O/dev/stdout"}},
                    DescriptorCase{.name = "DescriptorNumberOne",
                                   .args = {"/A/DEV/FD/1"},
                                   .codes = FILE_DEFAULTS},
                    // Where /dev/fd leads on Linux: named, it is the same
                    // descriptor, never a file to empty.
                    DescriptorCase{.name = "ItsEntryInProc", .args = {"/O/proc/self/fd/1"}},
                    DescriptorCase{.name = "StderrAppendingToALog",
                                   .args = {"/O/dev/stderr"},
                                   .out = StandardOutput::pipe,
                                   .err_to_log = true},
                    DescriptorCase{.name = "StdoutIsASocket",
                                   .args = {"/O/dev/stdout"},
                                   .out = StandardOutput::socket},
                    DescriptorCase{.name = "AnsiToASocket",
                                   .args = {"/A/dev/fd/1"},
                                   .out = StandardOutput::socket,
                                   .codes = FILE_DEFAULTS}),
    [](const testing::TestParamInfo<DescriptorCase>& info) { return info.param.name; });

TEST(CallersDescriptor, OneNotOpenForWritingIsRefusedLikeAFileThatCannotBeOpened) {
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));
  const TreeState before = tree_state(dir.root());
  // Standard input is /dev/null, open for reading; descriptor 9 is not open.
  for (const char* device : {"/dev/stdin", "/dev/fd/9"}) {
    ProcessResult result = run_quiplet(dir.work(), {std::string("/O") + device});
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, std::string("Cannot find/open ") + device + "\r\n");
    EXPECT_EQ(result.out, usage_bytes());
  }
  EXPECT_EQ(unexpected_changes(before, tree_state(dir.root())), "");
}

struct OwnFileCase {
  const char* name;
  std::vector<std::string> args = {};
  /// Where the streams are appended to, under work/; "" for a pipe.
  std::string out_file = {};
  std::string err_file = {};
  int status = 1;
  /// What reaches the pipes that remain.
  std::string err = {};
  bool usage_on_out = false;
  /// The file that gets the box, for a run that succeeds.
  std::string box_file = {};
  std::vector<std::string> env = {};
};

void PrintTo(const OwnFileCase& c, std::ostream* out) {
  *out << c.name;
}

/// The tagline file under three names, a second tagline file, and a cache
/// whose record is out of date, so that a run that counts rewrites it.
void furnish(const TestDir& dir) {
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));
  write_file(dir.work() / "tags.txt", tagline_file(twelve_equal_taglines()));
  fs::create_symlink("TAGLINES.TXT", dir.work() / "soft.txt");
  fs::create_hard_link(dir.work() / "TAGLINES.TXT", dir.work() / "hard.txt");
  write_file(dir.work() / "quiplet.cfg", "000000000000000");
}

class StreamIsOwnFile : public testing::TestWithParam<OwnFileCase> {};

// The tagline file and the cache come out whole whatever the run: not one
// byte of a box, a message or the usage text lands in them.
TEST_P(StreamIsOwnFile, NothingIsWrittenIntoIt) {
  const OwnFileCase& c = GetParam();
  TestDir dir;
  furnish(dir);
  const TreeState before = tree_state(dir.root());
  ProcessLaunch launch{.argv = quiplet_command(), .env = base_environment(), .cwd = dir.work()};
  launch.argv.insert(launch.argv.end(), c.args.begin(), c.args.end());
  launch.env.insert(launch.env.end(), c.env.begin(), c.env.end());
  if (!c.out_file.empty()) {
    launch.stdout_kind = StandardOutput::appended_file;
    launch.stdout_file = dir.work() / c.out_file;
  }
  if (!c.err_file.empty()) {
    launch.stderr_file = dir.work() / c.err_file;
  }

  ProcessResult result = run_process(launch);

  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.out, c.usage_on_out ? usage_bytes() : "");
  std::set<std::string> changed;
  if (!c.box_file.empty()) {
    expect_twelve_line_box(read_file(dir.work() / c.box_file), std::nullopt);
    changed = {"work/" + c.box_file, "work/quiplet.cfg"};
  }
  EXPECT_EQ(unexpected_changes(before, tree_state(dir.root()), changed), "");
}

const std::string TAGLINES_REFUSED = "Cannot find/open TAGLINES.TXT\r\n";

INSTANTIATE_TEST_SUITE_P(
    StdoutIsTheTaglineFile, StreamIsOwnFile,
    testing::Values(
        OwnFileCase{.name = "ByName", .out_file = "TAGLINES.TXT", .err = TAGLINES_REFUSED},
        OwnFileCase{.name = "BySymbolicLink", .out_file = "soft.txt", .err = TAGLINES_REFUSED},
        OwnFileCase{.name = "ByHardLink", .out_file = "hard.txt", .err = TAGLINES_REFUSED},
        OwnFileCase{.name = "NamedByT",
                    .args = {"/Ttags.txt"},
                    .out_file = "tags.txt",
                    .err = "Cannot find/open tags.txt\r\n"},
        // The output is refused as ever; the usage text after it is not
        // written into the file either.
        OwnFileCase{.name = "AsTheOutputFile",
                    .args = {"/O/dev/stdout"},
                    .out_file = "TAGLINES.TXT",
                    .err = "Cannot find/open /dev/stdout\r\n"},
        OwnFileCase{.name = "AndStderrToo", .out_file = "soft.txt", .err_file = "hard.txt"},
        // The colour message and the usage text would go to standard output.
        OwnFileCase{
            .name = "TypoInColour", .args = {"/Oout.txt", "/Fpurple"}, .out_file = "TAGLINES.TXT"},
        // The box goes elsewhere: the run goes well, and writes nothing there.
        OwnFileCase{.name = "BoxToAFile",
                    .args = {"/Oout.txt"},
                    .out_file = "TAGLINES.TXT",
                    .status = 0,
                    .box_file = "out.txt"}),
    [](const testing::TestParamInfo<OwnFileCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(StderrIsTheTaglineFile, StreamIsOwnFile,
                         testing::Values(OwnFileCase{.name = "FailedRun",
                                                     .err_file = "TAGLINES.TXT",
                                                     .usage_on_out = true,
                                                     .env = {"QUIPLET=no-such-folder"}},
                                         OwnFileCase{.name = "OutputRefused",
                                                     .args = {"/Tsoft.txt", "/Onodir/out.txt"},
                                                     .err_file = "hard.txt",
                                                     .usage_on_out = true},
                                         OwnFileCase{.name = "BoxToAFile",
                                                     .args = {"/Oout.txt"},
                                                     .err_file = "TAGLINES.TXT",
                                                     .status = 0,
                                                     .box_file = "out.txt"}),
                         [](const testing::TestParamInfo<OwnFileCase>& info) {
                           return info.param.name;
                         });

// A box in the cache would be written over by the next run's record.
INSTANTIATE_TEST_SUITE_P(StdoutIsTheCache, StreamIsOwnFile,
                         testing::Values(OwnFileCase{.name = "BoxWouldGoThere",
                                                     .out_file = "quiplet.cfg",
                                                     .err = "Error opening QUIPLET.CFG\r\n"},
                                         OwnFileCase{.name = "BoxToAFile",
                                                     .args = {"/Oout.txt"},
                                                     .out_file = "quiplet.cfg",
                                                     .status = 0,
                                                     .box_file = "out.txt"}),
                         [](const testing::TestParamInfo<OwnFileCase>& info) {
                           return info.param.name;
                         });

// With a terminal the screen shows as ever: standard output is not where
// the box goes, and nothing reaches it.
TEST(StreamIsOwnFileOnATerminal, TheScreenIsShownAndTheFileLeftWhole) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  write_file(tmux.work() / "TAGLINES.TXT", tagline_file({"Keys come from the terminal itself"}));
  const FileState taglines = file_state(tmux.work() / "TAGLINES.TXT");
  tmux.start_program({.redirect = ">> TAGLINES.TXT"});
  ASSERT_TRUE(tmux.wait_for_screen(prompt_shown)) << tmux.capture_text();
  EXPECT_EQ(check_tagline_picture(tmux.capture_screen(), "keys-from-terminal", 1).mismatches, "");
  expect_esc_ends_the_run(tmux);
  EXPECT_EQ(file_state(tmux.work() / "TAGLINES.TXT"), taglines);
}

}  // namespace
}  // namespace e2e
