// The Windows build run under wine: its console in a tmux pane at 80x25
// (wine draws the console on the terminal when there is no display), and
// its files compared byte for byte with the Linux build's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "expected.h"
#include "picture.h"
#include "process.h"
#include "tmux_session.h"
#include "waiting_program.h"

namespace e2e {
namespace {

/// What wine needs to run the program: the prefix the test run made, and
/// no debugging chatter on the terminal.
std::vector<std::string> wine_settings() {
  return {std::string("WINEPREFIX=") + WINE_PREFIX, "WINEDEBUG=-all"};
}

/// The path as a Windows program names it: every wine prefix has drive Z:
/// as the root of the Linux tree.
std::string windows_path(const std::filesystem::path& path) {
  std::string native = "Z:" + path.string();
  for (char& c : native) {
    if (c == '/') {
      c = '\\';
    }
  }
  return native;
}

/// The bytes of the file `name` in `dir`, whatever the case of its name:
/// the Linux build gives the files it makes names in lower case, Windows
/// keeps them as written. Empty when there is none.
std::string read_named(const std::filesystem::path& dir, const std::string& name) {
  auto lower = [](std::string text) {
    for (char& c : text) {
      c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return text;
  };
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (lower(entry.path().filename().string()) == lower(name)) {
      return read_file(entry.path());
    }
  }
  return {};
}

ProcessResult run_linux(const std::filesystem::path& cwd, const std::vector<std::string>& args,
                        const std::vector<std::string>& extra_env) {
  ProcessLaunch launch;
  launch.argv = {QUIPLET_LINUX_BINARY};
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  launch.env = base_environment();
  launch.env.insert(launch.env.end(), extra_env.begin(), extra_env.end());
  launch.cwd = cwd;
  return run_process(launch);
}

/// Without a terminal wine gives the program no console at all.
ProcessResult run_windows(const std::filesystem::path& cwd, const std::vector<std::string>& args,
                          const std::vector<std::string>& extra_env) {
  ProcessLaunch launch;
  launch.argv = {"wine", quiplet_path()};
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  launch.env = base_environment();
  const std::vector<std::string> wine = wine_settings();
  launch.env.insert(launch.env.end(), wine.begin(), wine.end());
  launch.env.insert(launch.env.end(), extra_env.begin(), extra_env.end());
  launch.cwd = cwd;
  launch.timeout = std::chrono::milliseconds(30000);
  return run_process(launch);
}

TEST(WineConsole, BoxInItsColoursEnterDrawsAgainEscEndsWithTheTerminalRestored) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  // One line, so every draw picks it; rewritten between draws, so the
  // screen after Enter shows that the program drew again. Both screens are
  // compared with the pictures the Linux build's screen tests use: the
  // console must show the same cells.
  write_file(tmux.work() / "TAGLINES.TXT", tagline_file({std::string(72, 'w')}));
  tmux.start_program({.env = wine_settings()});

  ASSERT_TRUE(tmux.wait_for_screen(prompt_shown, std::chrono::milliseconds(30000)))
      << tmux.capture_text();
  ScreenCheck check = check_tagline_picture(tmux.capture_screen(), "geometry-Widest", 1);
  EXPECT_EQ(check.mismatches, "");
  EXPECT_FALSE(tmux.cursor_visible()) << "the cursor shows while the program waits";

  write_file(tmux.work() / "TAGLINES.TXT", tagline_file({"Colour me surprised"}));
  tmux.send_key("Enter");
  EXPECT_TRUE(tmux.wait_for_screen([&](const Screen& screen) {
    return check_tagline_picture(screen, "colour-me-surprised", 1).mismatches.empty();
  })) << "no redraw after Enter:\n"
      << tmux.capture_text();

  expect_esc_ends_the_run(tmux);
}

TEST(WineConsole, ColoursNamedOnTheCommandLine) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  write_file(tmux.work() / "TAGLINES.TXT", tagline_file({"Colour me surprised"}));
  tmux.start_program({.args = {"/Fyellow", "/Bblue"}, .env = wine_settings()});
  ASSERT_TRUE(tmux.wait_for_screen(prompt_shown, std::chrono::milliseconds(30000)))
      << tmux.capture_text();
  EXPECT_EQ(check_tagline_picture(tmux.capture_screen(), "colour-me-surprised", 1,
                                  {ANSI_YELLOW, ANSI_BLUE})
                .mismatches,
            "");
  expect_esc_ends_the_run(tmux);
}

TEST(WineConsole, BoxShowsOnTheConsoleWhenStandardOutputIsRedirected) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  write_file(tmux.work() / "TAGLINES.TXT", tagline_file({"Colour me surprised"}));
  tmux.start_program({.redirect = "> redirected.txt", .env = wine_settings()});
  ASSERT_TRUE(tmux.wait_for_screen(prompt_shown, std::chrono::milliseconds(30000)))
      << tmux.capture_text();
  EXPECT_EQ(check_tagline_picture(tmux.capture_screen(), "colour-me-surprised", 1).mismatches, "");
  expect_esc_ends_the_run(tmux);
  EXPECT_EQ(read_file(tmux.work() / "redirected.txt"), "");
}

TEST(WineConsole, CtrlCAsAKeyCannotBeShownUnderWine) {
  GTEST_SKIP() << "wine ends a console program on Ctrl+C whatever its input mode, so Ctrl+C "
                  "as a key (code 3, processed input off) cannot be shown here; check it on "
                  "Windows by hand";
}

struct SameBytesCase {
  const char* name;
  std::string tagline;
  /// "/O", "/A", or empty for the box on standard output.
  std::string output_option;
  std::vector<std::string> colours;
  /// The cache in the directory named by QUIPLET instead of the current one.
  bool cache_in_variable;
};

void PrintTo(const SameBytesCase& c, std::ostream* out) {
  *out << c.name;
}

class SameBytesAsLinux : public testing::TestWithParam<SameBytesCase> {};

/// Both builds run on the same one-line tagline file (so the pick and the
/// count are the same), each in a directory of its own; the Windows build
/// is given its files by drive-letter paths with backslashes.
TEST_P(SameBytesAsLinux, OutputFileStandardOutputAndCacheRecord) {
  const SameBytesCase& c = GetParam();
  TestDir linux_dir;
  TestDir windows_dir;
  std::vector<std::string> linux_args = c.colours;
  std::vector<std::string> windows_args = c.colours;
  std::vector<std::string> linux_env;
  std::vector<std::string> windows_env;
  for (const TestDir* dir : {&linux_dir, &windows_dir}) {
    write_file(dir->harness() / "TAGS.TXT", tagline_file({c.tagline}));
    std::filesystem::create_directories(dir->harness() / "cache");
  }
  linux_args.push_back("/T" + (linux_dir.harness() / "TAGS.TXT").string());
  windows_args.push_back("/T" + windows_path(windows_dir.harness() / "TAGS.TXT"));
  if (!c.output_option.empty()) {
    linux_args.push_back(c.output_option + (linux_dir.harness() / "OUT.TXT").string());
    windows_args.push_back(c.output_option + windows_path(windows_dir.harness() / "OUT.TXT"));
  }
  if (c.output_option.empty()) {
    // In a UTF-8 locale the Linux build writes the box as UTF-8 text; in
    // any other it writes the file's bytes, as the Windows build does.
    linux_env.push_back("LC_ALL=C");
  }
  if (c.cache_in_variable) {
    linux_env.push_back("QUIPLET=" + (linux_dir.harness() / "cache").string());
    windows_env.push_back("QUIPLET=" + windows_path(windows_dir.harness() / "cache"));
  }

  const ProcessResult linux_run = run_linux(linux_dir.work(), linux_args, linux_env);
  const ProcessResult windows_run = run_windows(windows_dir.work(), windows_args, windows_env);
  ASSERT_EQ(linux_run.status, 0) << linux_run.err;
  ASSERT_EQ(windows_run.status, 0) << windows_run.err;
  EXPECT_EQ(windows_run.out, linux_run.out);
  EXPECT_EQ(windows_run.err, linux_run.err);
  if (!c.output_option.empty()) {
    const std::string linux_bytes = read_named(linux_dir.harness(), "OUT.TXT");
    EXPECT_FALSE(linux_bytes.empty());
    EXPECT_EQ(read_named(windows_dir.harness(), "OUT.TXT"), linux_bytes);
  }
  const std::string linux_cache = read_named(
      c.cache_in_variable ? linux_dir.harness() / "cache" : linux_dir.work(), "QUIPLET.CFG");
  const std::string windows_cache = read_named(
      c.cache_in_variable ? windows_dir.harness() / "cache" : windows_dir.work(), "QUIPLET.CFG");
  EXPECT_FALSE(linux_cache.empty());
  EXPECT_EQ(windows_cache, linux_cache);
}

INSTANTIATE_TEST_SUITE_P(
    Wine, SameBytesAsLinux,
    testing::Values(
        SameBytesCase{"PlainFile", "Carpe diem", "/O", {}, false},
        SameBytesCase{
            "AnsiFileInNamedColours", "Yellow on blue", "/A", {"/Fyellow", "/Bblue"}, false},
        SameBytesCase{"AnsiFileOfTheWidestTagline", std::string(72, 'W'), "/A", {}, false},
        SameBytesCase{"PlainFileOfPcGlyphs", "Caf\x82 \xC4\xC4 \x01 na\xA4ve", "/O", {}, true},
        SameBytesCase{"StandardOutputWithoutAConsole", "No console, no screen", "", {}, true}),
    [](const testing::TestParamInfo<SameBytesCase>& info) { return info.param.name; });

struct RefusalCase {
  const char* name;
  /// Sets the scene in the run's directory, which holds TAGS.TXT.
  void (*prepare)(const std::filesystem::path& dir);
  /// The output option's file name, if any.
  std::string output;
  /// The first words of standard error.
  std::string message;
  /// A file whose bytes the run must leave as they were.
  std::string kept;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.name;
}

class RefusesAsLinuxDoes : public testing::TestWithParam<RefusalCase> {};

/// What the program must not write to, it does not write to on Windows
/// either: the same status, the same message, the file untouched.
TEST_P(RefusesAsLinuxDoes, SameStatusMessageAndNothingWritten) {
  const RefusalCase& c = GetParam();
  TestDir linux_dir;
  TestDir windows_dir;
  ProcessResult runs[2];
  for (int i = 0; i < 2; ++i) {
    const std::filesystem::path dir = (i == 0 ? linux_dir : windows_dir).work();
    write_file(dir / "TAGS.TXT", tagline_file({"Keep me as I am"}));
    write_file(dir / "PRECIOUS.TXT", "precious\r\n");
    c.prepare(dir);
    std::vector<std::string> args = {
        "/T" + (i == 0 ? (dir / "TAGS.TXT").string() : windows_path(dir / "TAGS.TXT"))};
    if (!c.output.empty()) {
      args.push_back("/O" + (i == 0 ? (dir / c.output).string() : windows_path(dir / c.output)));
    }
    runs[i] = i == 0 ? run_linux(dir, args, {}) : run_windows(dir, args, {});
    EXPECT_EQ(read_file(dir / c.kept),
              c.kept == "TAGS.TXT" ? tagline_file({"Keep me as I am"}) : "precious\r\n")
        << (i == 0 ? "Linux" : "Windows");
  }
  EXPECT_EQ(runs[0].status, 1);
  EXPECT_EQ(runs[1].status, runs[0].status);
  EXPECT_EQ(runs[0].err.rfind(c.message, 0), 0u) << runs[0].err;
  EXPECT_EQ(runs[1].err.rfind(c.message, 0), 0u) << runs[1].err;
}

INSTANTIATE_TEST_SUITE_P(
    Wine, RefusesAsLinuxDoes,
    testing::Values(
        RefusalCase{"OutputIsTheTaglineFileInOtherCase", [](const std::filesystem::path&) {},
                    "tags.txt", "Cannot find/open ", "TAGS.TXT"},
        RefusalCase{"OutputIsASecondNameOfTheTaglineFile",
                    [](const std::filesystem::path& dir) {
                      std::filesystem::create_hard_link(dir / "TAGS.TXT", dir / "OTHER.TXT");
                    },
                    "OTHER.TXT", "Cannot find/open ", "TAGS.TXT"},
        RefusalCase{"CacheIsASecondNameOfAnotherFile",
                    [](const std::filesystem::path& dir) {
                      std::filesystem::create_hard_link(dir / "PRECIOUS.TXT", dir / "QUIPLET.CFG");
                    },
                    "", "Error opening QUIPLET.CFG", "PRECIOUS.TXT"},
        // The cache file of the run, named as an output in another case.
        RefusalCase{"OutputIsTheCacheFile",
                    [](const std::filesystem::path& dir) {
                      std::filesystem::rename(dir / "PRECIOUS.TXT", dir / "QUIPLET.CFG");
                    },
                    "quiplet.cfg", "Cannot find/open ", "QUIPLET.CFG"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
