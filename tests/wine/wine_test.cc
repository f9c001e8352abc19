// The Windows build run under wine: its console in a tmux pane at 80x25
// (wine draws the console on the terminal when there is no display), and
// its files compared byte for byte with the Linux build's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "expected.h"
#include "picture.h"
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

// On the console --print writes characters: the box's lines show whatever
// the console's code page, and no key is awaited.
TEST(WineConsole, PrintWritesTheBoxAsCharactersAndEnds) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  write_file(tmux.work() / "TAGLINES.TXT", tagline_file({"Colour me surprised"}));
  tmux.start_program({.args = {"--print", "--color=never"}, .env = wine_settings()});
  ASSERT_EQ(tmux.wait_for_exit(std::chrono::milliseconds(30000)), 0) << tmux.capture_text();
  EXPECT_TRUE(tmux.wait_for_text("\xE2\x94\x82 Colour me surprised")) << tmux.capture_text();
  EXPECT_TRUE(tmux.wait_for_text("\xE2\x94\x8C\xE2\x94\xA4 ")) << tmux.capture_text();
}

struct InSightCase {
  const char* name;
  std::vector<std::string> args;
  int rows;
  const char* picture;
};

void PrintTo(const InSightCase& c, std::ostream* out) {
  *out << c.name;
}

class FailureInSightInTheConsole : public testing::TestWithParam<InSightCase> {};

/// The usage text fills the console's screen as it does a terminal's: the
/// colour's message (standard output) and the missing file's (standard
/// error) must still be in sight when the run has ended.
TEST_P(FailureInSightInTheConsole, TheMessageIsOnTheScreenWhenThePromptReturns) {
  const InSightCase& c = GetParam();
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  ASSERT_TRUE(tmux.resize(80, c.rows));
  write_file(tmux.work() / "TAGLINES.TXT", tagline_file({"A usable line"}));
  tmux.start_program({.args = c.args, .env = wine_settings()});
  std::optional<int> status = tmux.wait_for_exit(std::chrono::milliseconds(30000));
  ASSERT_TRUE(status) << tmux.capture_text();
  EXPECT_EQ(*status, 1);
  ASSERT_TRUE(tmux.wait_for_text("status=1")) << tmux.capture_text();
  EXPECT_EQ(picture_mismatches(tmux.capture_screen(), c.picture), "");
}

INSTANTIATE_TEST_SUITE_P(
    Wine, FailureInSightInTheConsole,
    testing::Values(
        InSightCase{"ColourOn25Rows", {"/Fpurple"}, 25, "failure-in-sight-colour-80x25"},
        InSightCase{"ColourOn24Rows", {"/Fpurple"}, 24, "failure-in-sight-colour-80x24"},
        InSightCase{"MissingFileOn25Rows", {"/Tmissing.txt"}, 25, "failure-in-sight-file-80x25"},
        InSightCase{"MissingFileOn24Rows", {"/Tmissing.txt"}, 24, "failure-in-sight-file-80x24"}),
    [](const testing::TestParamInfo<InSightCase>& info) { return info.param.name; });

/// Redirected, a stream gets the bytes it always got: the message once,
/// never again after the usage text, on standard output and standard error
/// alike.
TEST(WineConsole, AFailedRunsRedirectedStreamsHoldTheMessageOnce) {
  const std::string usage = read_file(fixture_path("usage.txt"));
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string redirect;
    const char* file;
    std::string bytes;
  } cases[] = {
      {"colour",
       {"/Bpurple"},
       "> out.txt",
       "out.txt",
       "Invalid background color purple\r\n" + usage},
      {"missing file",
       {"/Tmissing.txt"},
       "2> err.txt",
       "err.txt",
       "Cannot find/open missing.txt\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TmuxSession tmux;
    ASSERT_TRUE(tmux.ready()) << tmux.failure();
    tmux.start_program({.args = c.args, .redirect = c.redirect, .env = wine_settings()});
    std::optional<int> status = tmux.wait_for_exit(std::chrono::milliseconds(30000));
    ASSERT_TRUE(status) << tmux.capture_text();
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(read_file(tmux.work() / c.file), c.bytes);
  }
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
        // The output opens, then the cache is refused: the output keeps
        // every byte it held.
        RefusalCase{"FailedRunLeavesAnExistingOutputWhole",
                    [](const std::filesystem::path& dir) {
                      write_file(dir / "ELSE.TXT", "else\r\n");
                      std::filesystem::create_hard_link(dir / "ELSE.TXT", dir / "QUIPLET.CFG");
                    },
                    "PRECIOUS.TXT", "Error opening QUIPLET.CFG", "PRECIOUS.TXT"},
        // The cache file of the run, named as an output in another case.
        RefusalCase{"OutputIsTheCacheFile",
                    [](const std::filesystem::path& dir) {
                      std::filesystem::rename(dir / "PRECIOUS.TXT", dir / "QUIPLET.CFG");
                    },
                    "quiplet.cfg", "Cannot find/open ", "QUIPLET.CFG"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// Without a console the box goes to standard output; appended to the
// tagline file itself (by cmd.exe, as in a batch file), it would become
// taglines. The file is told by its identity and nothing is written there.
// (Wine gives a handle made from a Unix redirection no volume, so the
// redirection is cmd.exe's own, as on Windows.)
TEST(WineStandardOutput, AppendedToTheTaglineFileItReceivesNothing) {
  TestDir dir;
  const std::string taglines = tagline_file({"Keep me as I am"});
  write_file(dir.work() / "TAGS.TXT", taglines);
  const std::string tags = windows_path(dir.work() / "TAGS.TXT");
  ProcessLaunch launch;
  launch.argv = {"wine", "cmd", "/c", windows_path(quiplet_path()) + " /T" + tags + " >> " + tags};
  launch.env = base_environment();
  const std::vector<std::string> wine = wine_settings();
  launch.env.insert(launch.env.end(), wine.begin(), wine.end());
  launch.cwd = dir.work();
  launch.timeout = std::chrono::milliseconds(30000);

  ProcessResult result = run_process(launch);

  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.rfind("Cannot find/open ", 0), 0u) << result.err;
  EXPECT_EQ(read_file(dir.work() / "TAGS.TXT"), taglines);
}

// `quiplet --check >> TAGS.TXT` in a batch file would feed the report to
// the file it reads; it is told by its identity and refused before anything
// is read. (The redirection is cmd.exe's own, as on Windows: wine gives a
// handle made from a Unix redirection no file identity.)
TEST(WineCheck, ReportAppendedToTheTaglineFileIsRefused) {
  TestDir dir;
  const std::string taglines = tagline_file({"Keep me\tas I am"});
  write_file(dir.work() / "TAGS.TXT", taglines);
  const std::string tags = windows_path(dir.work() / "TAGS.TXT");
  ProcessLaunch launch;
  launch.argv = {"wine", "cmd", "/c",
                 windows_path(quiplet_path()) + " --check /T" + tags + " >> " + tags};
  launch.env = base_environment();
  const std::vector<std::string> wine = wine_settings();
  launch.env.insert(launch.env.end(), wine.begin(), wine.end());
  launch.cwd = dir.work();
  launch.timeout = std::chrono::milliseconds(30000);

  const ProcessResult result = run_process(launch);

  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err.rfind("Cannot find/open ", 0), 0u) << result.err;
  EXPECT_EQ(read_file(dir.work() / "TAGS.TXT"), taglines);
}

/// The tagline file and the output named in one script, each run from the
/// command line as a Windows user types it.
struct ScriptNameCase {
  const char* name;
  std::string tagline_file;
  std::string output_file;
  /// A tagline file name that does not exist, and how its message shows it:
  /// lowered in A to Z only, the rest in UTF-8 as typed.
  std::string missing_file;
  std::string missing_shown;
};

void PrintTo(const ScriptNameCase& c, std::ostream* out) {
  *out << c.name;
}

class NamesInAnyScript : public testing::TestWithParam<ScriptNameCase> {};

/// Taken through the ANSI code page, these names reached another file
/// (\u03A9 became O) or none, and the message showed mojibake.
TEST_P(NamesInAnyScript, ReadByTAndWrittenByOUnderExactlyThatName) {
  const ScriptNameCase& c = GetParam();
  TestDir windows_dir;
  TestDir linux_dir;
  for (const TestDir* dir : {&windows_dir, &linux_dir}) {
    write_file(dir->harness() / c.tagline_file, tagline_file({"Named in any script"}));
  }
  const ProcessResult windows_run =
      run_windows(windows_dir.work(),
                  {"/T" + windows_path(windows_dir.harness() / c.tagline_file),
                   "/O" + windows_path(windows_dir.harness() / c.output_file)},
                  {});
  ASSERT_EQ(windows_run.status, 0) << windows_run.err;
  std::vector<std::string> made;
  for (const auto& entry : std::filesystem::directory_iterator(windows_dir.harness())) {
    made.push_back(entry.path().filename().string());
  }
  std::sort(made.begin(), made.end());
  std::vector<std::string> expected = {c.tagline_file, c.output_file};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(made, expected);

  const ProcessResult linux_run = run_linux(linux_dir.work(),
                                            {"/T" + (linux_dir.harness() / c.tagline_file).string(),
                                             "/O" + (linux_dir.harness() / c.output_file).string()},
                                            {});
  ASSERT_EQ(linux_run.status, 0) << linux_run.err;
  EXPECT_EQ(read_file(windows_dir.harness() / c.output_file),
            read_named(linux_dir.harness(), c.output_file));

  // Standard error is a pipe here: the name arrives in UTF-8.
  const ProcessResult missing = run_windows(windows_dir.work(), {"/T" + c.missing_file}, {});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Cannot find/open " + c.missing_shown + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Wine, NamesInAnyScript,
    testing::Values(ScriptNameCase{"Greek", "\xCE\xA9mega.txt", "\xCE\xA9out.box",
                                   "\xCE\xA9MEGA.TXT", "\xCE\xA9mega.txt"},
                    ScriptNameCase{"German",
                                   "Gr\xC3\xBC\xC3\x9F"
                                   "e.txt",
                                   "Gr\xC3\xBC\xC3\x9F"
                                   "e.box",
                                   "Gr\xC3\xBC\xC3\x9F"
                                   "eX.txt",
                                   "gr\xC3\xBC\xC3\x9F"
                                   "ex.txt"}),
    [](const testing::TestParamInfo<ScriptNameCase>& info) { return info.param.name; });

/// A folder chain whose Windows path passes 300 characters, with ONE.TXT
/// at its end; cmd's own commands open such a file.
std::filesystem::path deep_tagline_file(const TestDir& dir) {
  std::filesystem::path deep = dir.harness();
  for (char letter : {'a', 'b', 'c', 'd', 'e'}) {
    deep /= std::string(60, letter);
  }
  std::filesystem::create_directories(deep);
  write_file(deep / "ONE.TXT", tagline_file({"From far down"}));
  return deep / "ONE.TXT";
}

TEST(WineLongPaths, TaglineFileBeyond260CharactersReadPlainlyAndInTheUnlimitedForm) {
  TestDir dir;
  const std::string path = windows_path(deep_tagline_file(dir));
  ASSERT_GT(path.size(), 300u);
  for (const std::string& typed : {path, "\\\\?\\" + path}) {
    SCOPED_TRACE(typed);
    const ProcessResult run =
        run_windows(dir.work(), {"/T" + typed, "/O" + windows_path(dir.harness() / "OUT.TXT")}, {});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(read_file(dir.harness() / "OUT.TXT").find("From far down"), std::string::npos);
  }
}

TEST(WineCacheVariable, QuotedAsCmdUsersSetItNamesTheFolderInside) {
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file({"Quoted"}));
  std::filesystem::create_directories(dir.harness() / "c 4");
  const ProcessResult run = run_windows(
      dir.work(), {"/ONUL"}, {"QUIPLET=\"" + windows_path(dir.harness() / "c 4") + "\""});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_named(dir.harness() / "c 4", "QUIPLET.CFG").size(), 15u);
}

/// After `color 1E` cmd writes yellow on blue, and so must the program's
/// own text and blank screen: its normal colours are the console's.
TEST(WineConsole, PromptAndBlankScreenInTheConsoleColoursLeftInThemAfterwards) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  write_file(tmux.work() / "TAGLINES.TXT", tagline_file({"Colour me surprised"}));
  std::string command = "cd " + single_quoted(tmux.work().string()) + " && env";
  for (const std::string& setting : wine_settings()) {
    command += " " + single_quoted(setting);
  }
  command += " wine cmd /c " +
             single_quoted("color 1E & cls & " + windows_path(quiplet_path()) + " & echo Back");
  tmux.send_text(command);
  tmux.send_key("Enter");
  ASSERT_TRUE(tmux.wait_for_screen(prompt_shown, std::chrono::milliseconds(30000)))
      << tmux.capture_text();
  Screen screen = tmux.capture_screen();
  const std::string prompt = "Press Enter for another tagline or Esc to exit...";
  const int prompt_start = static_cast<int>(screen.row_text(17).find(prompt)) + 1;
  for (int column = prompt_start; column < prompt_start + static_cast<int>(prompt.size());
       ++column) {
    const Cell& cell = screen.at(column, 17);
    ASSERT_TRUE(cell.shown_fg() == ANSI_YELLOW && cell.bg == ANSI_BLUE)
        << "column " << column << ": " << describe(cell);
  }
  // The blanks the clearing left, beside the box and the prompt (tmux
  // reports no blank past a row's last character).
  for (int row : {5, 17}) {
    EXPECT_EQ(screen.at(1, row).bg, ANSI_BLUE)
        << "row " << row << ": " << describe(screen.at(1, row));
  }

  tmux.send_key("Escape");
  ASSERT_TRUE(tmux.wait_for_text("Back", std::chrono::milliseconds(30000))) << tmux.capture_text();
  screen = tmux.capture_screen();
  for (int row = 1; row <= screen.height; ++row) {
    const size_t at = screen.row_text(row).find("Back");
    if (at != std::string::npos) {
      const Cell& cell = screen.at(static_cast<int>(at) + 1, row);
      EXPECT_TRUE(cell.shown_fg() == ANSI_YELLOW && cell.bg == ANSI_BLUE) << describe(cell);
    }
  }
}

/// The user's profile in the test run's wine prefix: wine takes %APPDATA%
/// and %LOCALAPPDATA% from there, whatever the Linux environment says.
std::filesystem::path wine_profile() {
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(WINE_PREFIX) /
                                                               "drive_c" / "users")) {
    if (std::filesystem::is_directory(entry.path() / "AppData" / "Roaming")) {
      return entry.path();
    }
  }
  return {};
}

/// A run that names no tagline file, in a folder that holds none, of a
/// program unpacked into a folder named in Cyrillic: the user's own file
/// under %APPDATA%\quiplet comes first, else the TAGLINES.TXT beside
/// quiplet.exe; the count is kept under %LOCALAPPDATA%\quiplet, not here.
TEST(WineDefaultTaglineFile, UsersOwnFileElseTheSampleBesideTheProgramCountKeptInLocalAppData) {
  const std::filesystem::path profile = wine_profile();
  ASSERT_FALSE(profile.empty()) << "no user profile in " << WINE_PREFIX;
  const std::filesystem::path user_file =
      profile / "AppData" / "Roaming" / "quiplet" / "TAGLINES.TXT";
  const std::filesystem::path cache = profile / "AppData" / "Local" / "quiplet" / "quiplet.cfg";
  TestDir dir;
  const std::filesystem::path program = dir.harness() / "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3";
  std::filesystem::create_directories(program);
  std::filesystem::copy_file(quiplet_path(), program / "quiplet.exe");
  const std::string sample = tagline_file({"From beside the program"});
  write_file(program / "TAGLINES.TXT", sample);
  const std::string out = windows_path(dir.harness() / "OUT.TXT");
  auto run = [&](const std::string& word) {
    ProcessLaunch launch;
    launch.argv = {"wine", (program / "quiplet.exe").string(), word};
    launch.env = base_environment();
    for (const std::string& setting : wine_settings()) {
      launch.env.push_back(setting);
    }
    launch.cwd = dir.work();
    launch.timeout = std::chrono::milliseconds(30000);
    return run_process(launch);
  };

  std::filesystem::remove(user_file);
  // A run that ends before it counts makes no cache folder.
  std::filesystem::remove_all(cache.parent_path());
  ProcessResult result = run("/Bpurple");
  EXPECT_EQ(result.status, 1);
  EXPECT_FALSE(std::filesystem::exists(cache.parent_path()));

  result = run("/O" + out);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(read_file(dir.harness() / "OUT.TXT").find("From beside the program"),
            std::string::npos);
  char record[16];
  std::snprintf(record, sizeof record, "%08zu%07u", sample.size(), 1u);
  EXPECT_EQ(read_file(cache).substr(0, 15), record);
  EXPECT_TRUE(std::filesystem::is_empty(dir.work()));

  std::filesystem::create_directories(user_file.parent_path());
  write_file(user_file, tagline_file({"From the user's own file"}));
  result = run("/O" + out);
  std::filesystem::remove(user_file);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(read_file(dir.harness() / "OUT.TXT").find("From the user's own file"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(dir.work()));
}

// A program reached through a link, as a package manager's folder of links
// on Path runs it, reads the sample beside the real quiplet.exe.
TEST(WineDefaultTaglineFile, ThroughALinkTheSampleBesideTheRealProgram) {
  const std::filesystem::path profile = wine_profile();
  ASSERT_FALSE(profile.empty()) << "no user profile in " << WINE_PREFIX;
  std::filesystem::remove(profile / "AppData" / "Roaming" / "quiplet" / "TAGLINES.TXT");
  TestDir dir;
  const std::filesystem::path program = dir.harness() / "program";
  const std::filesystem::path links = dir.harness() / "links";
  std::filesystem::create_directories(program);
  std::filesystem::create_directories(links);
  std::filesystem::copy_file(quiplet_path(), program / "quiplet.exe");
  write_file(program / "TAGLINES.TXT", tagline_file({"From beside the real program"}));
  std::filesystem::create_symlink(program / "quiplet.exe", links / "quiplet.exe");

  ProcessLaunch launch;
  launch.argv = {"wine", (links / "quiplet.exe").string(), "--print"};
  launch.env = base_environment();
  for (const std::string& setting : wine_settings()) {
    launch.env.push_back(setting);
  }
  launch.cwd = dir.work();
  launch.timeout = std::chrono::milliseconds(30000);
  ProcessResult result = run_process(launch);

  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("From beside the real program"), std::string::npos) << result.out;
}

/// `text` with each line feed made CR LF.
std::string with_crlf(const std::string& text) {
  std::string crlf;
  for (char c : text) {
    if (c == '\n') {
      crlf += '\r';
    }
    crlf += c;
  }
  return crlf;
}

// --print on Windows writes UTF-8 with CR LF into a file and into a pipe:
// the Linux program's text in a UTF-8 locale, with Windows' line ends.
TEST(WinePrint, Utf8WithCrLfIntoAPipeAndAFile) {
  TestDir linux_dir;
  TestDir windows_dir;
  const std::string tags = tagline_file({"Caf\xC3\xA9 cr\xC3\xA8me \xC2\xBD \xCE\xB1 \xC3\x9F"});
  write_file(linux_dir.work() / "TAGLINES.TXT", tags);
  write_file(windows_dir.work() / "TAGLINES.TXT", tags);
  const ProcessResult linux_run = run_linux(linux_dir.work(), {"--print", "/Obox.txt"}, {});
  ASSERT_EQ(linux_run.status, 0) << linux_run.err;
  ASSERT_NE(linux_run.out.find("\xE2\x94\x8C"), std::string::npos) << linux_run.out;

  const ProcessResult piped = run_windows(windows_dir.work(), {"--print", "/Obox.txt"}, {});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, with_crlf(linux_run.out));
  EXPECT_EQ(piped.err, "");

  ProcessLaunch into_file;
  into_file.argv = {"sh",           "-c",     "exec \"$@\" > printed.txt", "sh", "wine",
                    quiplet_path(), "--print"};
  into_file.env = base_environment();
  for (const std::string& setting : wine_settings()) {
    into_file.env.push_back(setting);
  }
  into_file.cwd = windows_dir.work();
  into_file.timeout = std::chrono::milliseconds(30000);
  const ProcessResult filed = run_process(into_file);
  EXPECT_EQ(filed.status, 0) << filed.err;
  EXPECT_EQ(read_file(windows_dir.work() / "printed.txt"), with_crlf(linux_run.out));
  EXPECT_EQ(read_named(windows_dir.work(), "box.txt"), "");
}

TEST(WinePrint, FailureIsOneMessageOnStandardErrorAndNothingCaptured) {
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file({"Never shown"}));
  const ProcessResult result = run_windows(dir.work(), {"--print", "/Fpurple"}, {});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Invalid foreground color purple\r\n");
}

}  // namespace
}  // namespace e2e
