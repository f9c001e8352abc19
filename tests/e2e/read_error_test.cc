// Files that cannot be read to their end, as a failing disk or a file the
// system refuses to read leaves them: the run says "Error reading" and the
// name with status 1, the check with status 2, and no count is kept of the
// part that was read. The next run, with the disk well again, counts right.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "expected.h"
#include "file_state.h"
#include "quiplet_process.h"
#include "source/cache.h"
#include "waiting_program.h"

using quiplet::format_record;
using quiplet::record_for;

namespace e2e {
namespace {

namespace fs = std::filesystem;

/// No cache file: a failed run leaves no new file behind.
void expect_no_record(const fs::path& cache) {
  EXPECT_FALSE(fs::exists(cache)) << read_file(cache);
}

// The kernel refuses to read a process's memory at address 0, so this
// regular file fails on its first read: the encoding sample.
TEST(ReadError, AFileThatFailsItsFirstReadIsAnError) {
  const std::string path = "/proc/self/mem";
  if (!fs::is_regular_file(path)) {
    GTEST_SKIP() << path << " is not there as a regular file";
  }
  TestDir dir;
  ProcessResult run = run_quiplet(dir.work(), {"/T" + path});
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Error reading " + path + "\r\n");
  EXPECT_EQ(run.out, "");
  expect_no_record(dir.work() / "quiplet.cfg");

  ProcessResult check = run_quiplet(dir.work(), {"--check", "/T" + path});
  ASSERT_FALSE(check.timed_out);
  EXPECT_EQ(check.status, 2);
  EXPECT_EQ(check.err, "Error reading " + path + "\r\n");
  EXPECT_EQ(check.out, "");
}

/// The sanitizer settings of the test run with the leak checker off: it
/// cannot work under a tracer.
std::string without_leak_checker() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
         "detect_leaks=0";
}

/// The base environment, for a program run under a tracer.
std::vector<std::string> traced_environment() {
  std::vector<std::string> env;
  for (const std::string& setting : base_environment()) {
    if (setting.rfind("ASAN_OPTIONS=", 0) != 0) {
      env.push_back(setting);
    }
  }
  env.push_back(without_leak_checker());
  return env;
}

/// strace, where it is installed and may trace (a container may forbid it).
bool strace_usable() {
  ProcessLaunch probe{.argv = {"strace", "-qq", "-o", "/dev/null", "true"},
                      .env = traced_environment()};
  ProcessResult result = run_process(probe);
  return !result.start_failed && result.status == 0;
}

/// The words that run a program under strace with the `failing`th call
/// `call` on the file at `path`, and no other, failing with EIO.
std::vector<std::string> failing_call(const fs::path& path, const std::string& call, int failing) {
  return {"strace",
          "-f",
          "-qq",
          "-o",
          "/dev/null",
          "-P",
          path.string(),
          "-e",
          "trace=" + call,
          "-e",
          "inject=" + call + ":error=EIO:when=" + std::to_string(failing)};
}

constexpr int LINES = 1500;

std::string numbered_lines() {
  std::string bytes;
  char line[80];
  for (int i = 1; i <= LINES; ++i) {
    std::snprintf(line, sizeof line, "Tagline %04d of a file of fifteen hundred, all short\r\n", i);
    bytes += line;
  }
  return bytes;
}

struct InjectedCase {
  const char* name;
  std::vector<std::string> args;
  /// The file whose system call fails, the call, and which of its calls on
  /// that file does.
  const char* traced;
  const char* call;
  int failing;
  /// quiplet.cfg before the run, if any; the run leaves it as it is.
  std::optional<std::string> record;
  std::string err;
  int status = 1;
};

void PrintTo(const InjectedCase& c, std::ostream* out) {
  *out << c.name;
}

class InjectedReadError : public testing::TestWithParam<InjectedCase> {};

TEST_P(InjectedReadError, EndsTheRunAndKeepsNoCount) {
  const InjectedCase& c = GetParam();
  if (!strace_usable()) {
    GTEST_SKIP() << "strace is not installed or may not trace here";
  }
  TestDir dir;
  const std::string text = numbered_lines();
  write_file(dir.work() / "tags.txt", text);
  const fs::path cache = dir.work() / "quiplet.cfg";
  if (c.record) {
    write_file(cache, *c.record);
  }
  ProcessLaunch launch{.env = traced_environment(), .cwd = dir.work()};
  launch.argv = failing_call(dir.work() / c.traced, c.call, c.failing);
  const std::vector<std::string> program = quiplet_command();
  launch.argv.insert(launch.argv.end(), program.begin(), program.end());
  launch.argv.insert(launch.argv.end(), c.args.begin(), c.args.end());

  ProcessResult failed = run_process(launch);
  ASSERT_FALSE(failed.timed_out);
  EXPECT_EQ(failed.status, c.status);
  EXPECT_EQ(failed.err, c.err);
  // No box, and no usage text: the words were right.
  EXPECT_EQ(failed.out.find("Tagline"), std::string::npos) << failed.out;
  EXPECT_EQ(failed.out.find("Usage"), std::string::npos) << failed.out;
  if (c.record) {
    EXPECT_EQ(read_file(cache), *c.record);
  } else {
    expect_no_record(cache);
  }

  // Read whole, the file is counted as it is.
  ProcessResult well = run_quiplet(dir.work(), {"/Ttags.txt"});
  EXPECT_EQ(well.status, 0) << well.err;
  EXPECT_NE(well.out.find(" of " + std::to_string(LINES)), std::string::npos) << well.out;
  EXPECT_EQ(read_file(cache), format_record(record_for(text.size(), LINES)));
}

const std::string TAGS_ERROR = "Error reading tags.txt\r\n";
const std::string STALE = "000000990000005";

INSTANTIATE_TEST_SUITE_P(
    Cases, InjectedReadError,
    testing::Values(
        InjectedCase{"TheEncodingSample", {"/Ttags.txt"}, "tags.txt", "read", 1, {}, TAGS_ERROR},
        InjectedCase{"TheCountPartWay", {"/Ttags.txt"}, "tags.txt", "read", 2, {}, TAGS_ERROR},
        InjectedCase{
            "TheCountForAStaleRecord", {"/Ttags.txt"}, "tags.txt", "read", 3, STALE, TAGS_ERROR},
        InjectedCase{"TheCachesOwnRecord",
                     {"/Ttags.txt"},
                     "quiplet.cfg",
                     "pread64",
                     1,
                     STALE,
                     "Error reading QUIPLET.CFG\r\n"},
        InjectedCase{
            "TheCheck", {"--check", "/Ttags.txt"}, "tags.txt", "read", 2, {}, TAGS_ERROR, 2}),
    [](const testing::TestParamInfo<InjectedCase>& info) { return info.param.name; });

// The draw after Enter reads the file again from its start. With the count
// taken from the record, the first draw reads the small file whole in two
// reads (its text, then the end), so the third read is the one after Enter.
TEST(ReadError, AFailedDrawAfterEnterGivesTheTerminalBackBeforeItsMessage) {
  if (!strace_usable()) {
    GTEST_SKIP() << "strace is not installed or may not trace here";
  }
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  const std::string text = tagline_file({"Carpe diem", "Tempus fugit"});
  write_file(tmux.work() / "TAGLINES.TXT", text);
  const std::string record = format_record(record_for(text.size(), 2));
  write_file(tmux.work() / "quiplet.cfg", record);
  tmux.start_program({.env = {without_leak_checker()},
                      .wrapper = failing_call(tmux.work() / "TAGLINES.TXT", "read", 3)});
  ASSERT_TRUE(tmux.wait_for_screen(prompt_shown)) << tmux.capture_text();
  const Screen shown = tmux.capture_screen();

  tmux.send_key("Enter");
  EXPECT_EQ(tmux.wait_for_exit(), 1);
  ASSERT_TRUE(tmux.wait_for_text("Error reading TAGLINES.TXT")) << tmux.capture_text();
  EXPECT_TRUE(tmux.wait_for_cursor_visible());
  const Screen after = tmux.capture_screen();
  // The box and the prompt stay as they were; the message stands on a
  // line of its own below them, as the shell's next text would.
  int message_row = 0;
  for (int row = 1; row <= after.height; ++row) {
    if (after.row_text(row).rfind("Error reading TAGLINES.TXT", 0) == 0) {
      message_row = row;
    }
    if (row <= 17) {
      EXPECT_EQ(after.row_text(row), shown.row_text(row)) << "row " << row;
    }
  }
  EXPECT_GT(message_row, 17) << after.text();
  EXPECT_EQ(terminal_left_changed(tmux), "");
  EXPECT_EQ(read_file(tmux.work() / "quiplet.cfg"), record);
}

}  // namespace
}  // namespace e2e
