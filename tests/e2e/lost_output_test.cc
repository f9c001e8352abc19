// Output that cannot go where it is sent: an output file that fills up or
// cannot be made, and a standard output that is closed, full or whose reader
// has gone. A box, help or version text that is lost is reported (the output
// file by name) and the run fails; the usage text of a run that fails anyway
// adds no second message; nothing dies of a write error.
#include <gtest/gtest.h>

#include <cstdlib>

#include "expected.h"
#include "file_state.h"
#include "quiplet_process.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

struct OutputCase {
  const char* name;
  std::vector<std::string> args;
  /// The message on standard error; empty for a run that ends well.
  std::string message = {};
  /// The message comes with the usage screen: the words were at fault.
  bool usage = true;
};

void PrintTo(const OutputCase& c, std::ostream* out) {
  *out << c.name;
}

class UnusableOutputFile : public testing::TestWithParam<OutputCase> {};

TEST_P(UnusableOutputFile, EndsWithItsStatusAndCreatesNothingElse) {
  const OutputCase& c = GetParam();
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));
  fs::create_directory(dir.work() / "folder");
  write_file(dir.work() / "folder" / "inside.txt", "kept\n");
  const TreeState before = tree_state(dir.root());

  ProcessResult result = run_quiplet(dir.work(), c.args);

  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.signal, 0);
  if (c.message.empty()) {
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
  } else {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.out, c.usage ? usage_bytes() : "");
  }
  // A run that fails to open its output file never gets as far as the cache.
  std::set<std::string> written;
  if (c.message.empty() || !c.usage) {
    written.insert("work/quiplet.cfg");
  }
  EXPECT_EQ(unexpected_changes(before, tree_state(dir.root()), written), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableOutputFile,
    testing::Values(
        // Every write fails with "no space": the box is lost, and the run
        // says so; the words were right, so no usage screen.
        OutputCase{.name = "DeviceThatIsFull",
                   .args = {"/O/dev/full"},
                   .message = "Error writing /dev/full\r\n",
                   .usage = false},
        OutputCase{.name = "AnsiToDeviceThatIsFull",
                   .args = {"/A/DEV/FULL"},
                   .message = "Error writing /dev/full\r\n",
                   .usage = false},
        OutputCase{
            .name = "Directory", .args = {"/OFolder"}, .message = "Cannot find/open folder\r\n"},
        OutputCase{.name = "DirectoryWithSeparator",
                   .args = {"/Ofolder\\"},
                   .message = "Cannot find/open folder\\\r\n"},
        // The parent is the tagline file itself, which must come out whole.
        OutputCase{.name = "ParentIsAFile",
                   .args = {"/Otaglines.txt\\out.txt"},
                   .message = "Cannot find/open taglines.txt\\out.txt\r\n"}),
    [](const testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

// A limit on file sizes (ulimit -f) below the size of the box: the write
// past it fails, whether the signal it raises was ignored when the program
// started or not, and the run reports the file it could not write.
class FileSizeLimit : public testing::TestWithParam<bool> {};

TEST_P(FileSizeLimit, CutsTheOutputFileAndTheRunSaysSo) {
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));
  const TreeState before = tree_state(dir.root());
  ProcessLaunch launch{.argv = quiplet_command(), .env = base_environment(), .cwd = dir.work()};
  launch.argv.push_back("/Oout.txt");
  launch.file_size_limit = 100;
  launch.ignore_file_size_signal = GetParam();

  ProcessResult result = run_process(launch);

  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.signal, 0) << "ended by a signal";
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Error writing out.txt\r\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(file_state(dir.work() / "out.txt").size, 100u);
  EXPECT_EQ(read_file(dir.work() / "quiplet.cfg"), "000003720000012");
  EXPECT_EQ(
      unexpected_changes(before, tree_state(dir.root()), {"work/out.txt", "work/quiplet.cfg"}), "");
}

INSTANTIATE_TEST_SUITE_P(Signal, FileSizeLimit, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Ignored" : "Default";
                         });

struct StdoutCase {
  const char* name;
  std::vector<std::string> args;
  StandardOutput kind;
  int status;
  std::string err = {};
};

void PrintTo(const StdoutCase& c, std::ostream* out) {
  *out << c.name;
}

class UnusableStandardOutput : public testing::TestWithParam<StdoutCase> {};

TEST_P(UnusableStandardOutput, NoSignalEndsTheRunAndTheStatusStands) {
  const StdoutCase& c = GetParam();
  // A memory checker opens its own files as it starts the program, and the
  // first of them takes the lowest free descriptor: a closed standard output
  // is open again before the program can see it closed.
  if (c.kind == StandardOutput::closed && c.status != 0 &&
      std::getenv("QUIPLET_E2E_WRAPPER") != nullptr) {
    GTEST_SKIP() << "the wrapper fills the closed standard output";
  }
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", "Going nowhere\n");
  const TreeState before = tree_state(dir.root());
  ProcessLaunch launch{.argv = quiplet_command(), .env = base_environment(), .cwd = dir.work()};
  launch.argv.insert(launch.argv.end(), c.args.begin(), c.args.end());
  launch.stdout_kind = c.kind;

  ProcessResult result = run_process(launch);

  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.signal, 0) << "ended by a signal";
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(unexpected_changes(before, tree_state(dir.root()), {"work/quiplet.cfg"}), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableStandardOutput,
    testing::Values(StdoutCase{"UsageToClosedOutput", {"/?"}, StandardOutput::closed, 1},
                    StdoutCase{"UsageToBrokenPipe", {"/?"}, StandardOutput::broken_pipe, 1},
                    // The message on standard error still gets out.
                    StdoutCase{"FailureToBrokenPipe",
                               {"/TMissing.txt"},
                               StandardOutput::broken_pipe,
                               1,
                               "Cannot find/open missing.txt\r\n"},
                    // With no terminal the box goes to standard output; when it
                    // is lost there, the run says so and fails.
                    // A closed standard output is /dev/null from the start, so
                    // no file the run opens can take its place.
                    StdoutCase{"BoxToClosedOutput", {}, StandardOutput::closed, 0},
                    StdoutCase{"BoxToBrokenPipe",
                               {},
                               StandardOutput::broken_pipe,
                               1,
                               "Error writing standard output\r\n"},
                    StdoutCase{"BoxToFullDevice",
                               {},
                               StandardOutput::full_device,
                               1,
                               "Error writing standard output\r\n"},
                    StdoutCase{"VersionToFullDevice",
                               {"--version"},
                               StandardOutput::full_device,
                               1,
                               "Error writing standard output\r\n"},
                    StdoutCase{"HelpToFullDevice",
                               {"--help"},
                               StandardOutput::full_device,
                               1,
                               "Error writing standard output\r\n"},
                    // Text that is the whole answer is lost on a closed
                    // standard output; a reader that has gone is not told.
                    StdoutCase{"CheckToClosedOutput",
                               {"--check"},
                               StandardOutput::closed,
                               2,
                               "Error writing standard output\r\n"},
                    StdoutCase{"CheckToBrokenPipe", {"--check"}, StandardOutput::broken_pipe, 2},
                    StdoutCase{"CheckToFullDevice",
                               {"--check"},
                               StandardOutput::full_device,
                               2,
                               "Error writing standard output\r\n"},
                    StdoutCase{"HelpToClosedOutput",
                               {"--help"},
                               StandardOutput::closed,
                               1,
                               "Error writing standard output\r\n"},
                    StdoutCase{"VersionToClosedOutput",
                               {"--version"},
                               StandardOutput::closed,
                               1,
                               "Error writing standard output\r\n"},
                    // The box as text is the whole answer of --print too.
                    StdoutCase{"PrintToClosedOutput",
                               {"--print"},
                               StandardOutput::closed,
                               1,
                               "Error writing standard output\r\n"},
                    StdoutCase{"PrintToBrokenPipe", {"--print"}, StandardOutput::broken_pipe, 1},
                    StdoutCase{"PrintToFullDevice",
                               {"--print"},
                               StandardOutput::full_device,
                               1,
                               "Error writing standard output\r\n"},
                    StdoutCase{"HelpToBrokenPipe", {"--help"}, StandardOutput::broken_pipe, 1},
                    StdoutCase{
                        "VersionToBrokenPipe", {"--version"}, StandardOutput::broken_pipe, 1}),
    [](const testing::TestParamInfo<StdoutCase>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
