// --print: the box written once to standard output as text of this system,
// for a mail signature, a greeting or a script. It sends the terminal it
// runs at nothing but that text, writes no file but the count's, and fails
// with one message on standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "expected.h"
#include "file_state.h"
#include "picture.h"
#include "quiplet_process.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Letters Latin-1 has (é è ½ ß) and one it lacks (α), in a UTF-8 file of
// one line, so that every run draws it.
const std::string TAGLINE = "Caf\xC3\xA9 cr\xC3\xA8me \xC2\xBD \xCE\xB1 \xC3\x9F";

/// The program with a pseudo-terminal as its controlling terminal, as when
/// typed in a terminal window or run by a mail program that has the
/// terminal, and standard output as `out` says.
ProcessResult print_at_terminal(const TestDir& dir, const std::vector<std::string>& args,
                                const std::vector<std::string>& env,
                                StandardOutput out = StandardOutput::pipe) {
  ProcessLaunch launch;
  launch.argv = quiplet_command();
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  // A name set in `env` is set there alone: which of two settings a
  // program sees depends on what starts it (a memory checker keeps the
  // last).
  launch.env = env;
  std::vector<std::string> defaults = base_environment();
  defaults.push_back("TERM=xterm");
  for (const std::string& setting : defaults) {
    const std::string name = setting.substr(0, setting.find('=') + 1);
    if (std::none_of(env.begin(), env.end(),
                     [&](const std::string& own) { return own.starts_with(name); })) {
      launch.env.push_back(setting);
    }
  }
  launch.cwd = dir.work();
  launch.pseudo_terminal = true;
  launch.stdout_kind = out;
  return run_process(launch);
}

/// A locale of the Latin-1 set made in `dir` for this test alone, found
/// through LOCPATH; nothing when the system cannot make one.
std::vector<std::string> latin1_locale(const TestDir& dir) {
  const fs::path locales = dir.harness() / "locales";
  fs::create_directories(locales);
  ProcessResult made = run_process({.argv = {"localedef", "-i", "de_DE", "-f", "ISO-8859-1",
                                             (locales / "de_DE.ISO-8859-1").string()},
                                    .env = base_environment(),
                                    .timeout = std::chrono::milliseconds(60000)});
  if (made.status != 0 || !fs::exists(locales / "de_DE.ISO-8859-1")) {
    return {};
  }
  return {"LOCPATH=" + locales.string(), "LC_ALL=de_DE.ISO-8859-1"};
}

enum class LocaleKind { utf8, c, latin1 };

struct LocaleCase {
  const char* name;
  LocaleKind locale;
  /// The stored picture of the text, under tests/fixtures/boxes.
  const char* picture;
};

void PrintTo(const LocaleCase& c, std::ostream* out) {
  *out << c.name;
}

class PrintedText : public testing::TestWithParam<LocaleCase> {};

TEST_P(PrintedText, InTheLocalesTextWithLineFeedsAndNothingSentToTheTerminal) {
  const LocaleCase& c = GetParam();
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file({TAGLINE}));
  std::vector<std::string> env;
  if (c.locale == LocaleKind::c) {
    env = {"LC_ALL=C"};
  } else if (c.locale == LocaleKind::latin1) {
    env = latin1_locale(dir);
    if (env.empty()) {
      GTEST_SKIP() << "no Latin-1 locale can be made here (localedef)";
    }
  }

  ProcessResult result = print_at_terminal(dir, {"--print", "/Obox.txt", "/Abox.ans"}, env);

  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.terminal, "");
  EXPECT_EQ(result.out.find('\r'), std::string::npos);
  EXPECT_EQ(file_picture_mismatches(result.out, c.picture), "");
  // /O and /A are passed over; the count is kept as by any run.
  EXPECT_FALSE(fs::exists(dir.work() / "box.txt"));
  EXPECT_FALSE(fs::exists(dir.work() / "box.ans"));
  EXPECT_TRUE(fs::exists(dir.work() / "quiplet.cfg"));
}

INSTANTIATE_TEST_SUITE_P(Locales, PrintedText,
                         testing::Values(LocaleCase{"Utf8", LocaleKind::utf8, "print-utf8"},
                                         LocaleCase{"CLocale", LocaleKind::c, "print-c-locale"},
                                         LocaleCase{"Latin1", LocaleKind::latin1, "print-latin1"}),
                         [](const testing::TestParamInfo<LocaleCase>& info) {
                           return info.param.name;
                         });

struct ColorCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> env;
  StandardOutput out;
  /// The sequence that opens each row, or "" for none.
  std::string opening;
};

void PrintTo(const ColorCase& c, std::ostream* out) {
  *out << c.name;
}

class PrintedColours : public testing::TestWithParam<ColorCase> {};

TEST_P(PrintedColours, AsAnAnsiFileCarriesThemWhenAskedOrOnAColourTerminal) {
  const ColorCase& c = GetParam();
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));

  ProcessResult result = print_at_terminal(dir, c.args, c.env, c.out);

  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // On the terminal the text is all it gets; the terminal adds the
  // carriage returns.
  const std::string text = c.out == StandardOutput::terminal ? result.terminal : result.out;
  EXPECT_EQ(c.out == StandardOutput::terminal ? result.out : result.terminal, "");
  const auto escapes = std::count(text.begin(), text.end(), '\x1b');
  if (c.opening.empty()) {
    EXPECT_EQ(escapes, 0) << text;
  } else {
    EXPECT_EQ(escapes, 10) << text;
    EXPECT_NE(text.find(c.opening), std::string::npos) << text;
  }
  EXPECT_NE(text.find("Thirty characters, all of them"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Choices, PrintedColours,
    testing::Values(
        ColorCase{"AutoIntoAPipe", {"--print"}, {}, StandardOutput::pipe, ""},
        ColorCase{"AlwaysIntoAPipe",
                  {"--print", "--color=always"},
                  {},
                  StandardOutput::pipe,
                  "\x1b[46;37;1m"},
        ColorCase{"BareColorInNamedColours",
                  {"--print", "--color", "/Fyellow", "/Bblue"},
                  {},
                  StandardOutput::pipe,
                  "\x1b[44;33;1m"},
        ColorCase{"AlwaysWithNoColor",
                  {"--print", "--color=always"},
                  {"NO_COLOR=1"},
                  StandardOutput::pipe,
                  "\x1b[40;37;1m"},
        ColorCase{
            "AutoOnAColourTerminal", {"--print"}, {}, StandardOutput::terminal, "\x1b[46;37;1m"},
        ColorCase{"AutoWithNoColor",
                  {"--print", "--color=auto"},
                  {"NO_COLOR=1"},
                  StandardOutput::terminal,
                  ""},
        ColorCase{"AutoOnADumbTerminal", {"--print"}, {"TERM=dumb"}, StandardOutput::terminal, ""},
        ColorCase{"NeverOnAColourTerminal",
                  {"--print", "--color=never"},
                  {},
                  StandardOutput::terminal,
                  ""}),
    [](const testing::TestParamInfo<ColorCase>& info) { return info.param.name; });

struct FailureCase {
  const char* name;
  std::vector<std::string> args;
  std::string err;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}

class PrintFailures : public testing::TestWithParam<FailureCase> {};

// sig=$(quiplet --print /Fpurple) captures nothing: the message goes to
// standard error alone, with no usage text after it.
TEST_P(PrintFailures, OneMessageOnStandardErrorNothingCapturedStatusOne) {
  const FailureCase& c = GetParam();
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));
  const TreeState before = tree_state(dir.work());

  ProcessResult result = print_at_terminal(dir, c.args, {});

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.terminal, "");
  EXPECT_EQ(unexpected_changes(before, tree_state(dir.work())), "");
}

INSTANTIATE_TEST_SUITE_P(Failures, PrintFailures,
                         testing::Values(FailureCase{"BadColourName",
                                                     {"--print", "/Fpurple"},
                                                     "Invalid foreground color purple\r\n"},
                                         FailureCase{"BadColorWhen",
                                                     {"--print", "--color=sometimes"},
                                                     "Invalid --color value sometimes\r\n"},
                                         FailureCase{"MissingTaglineFile",
                                                     {"/Tmissing.txt", "--print"},
                                                     "Cannot find/open missing.txt\r\n"}),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                           return info.param.name;
                         });

TEST(PrintOption, CheckWinsOverIt) {
  TestDir dir;
  write_file(dir.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));

  ProcessResult result = print_at_terminal(dir, {"--print", "--check"}, {});

  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "TAGLINES.TXT: 12 lines, 12 taglines can show, read as code page 437\n");
  EXPECT_FALSE(fs::exists(dir.work() / "quiplet.cfg"));
}

// Typed at the prompt, the box follows what the terminal showed, which
// stays: nothing is cleared and no key is awaited.
TEST(PrintOption, AtThePromptTheScreenAboveIsKept) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  write_file(tmux.work() / "TAGLINES.TXT", tagline_file(twelve_equal_taglines()));
  tmux.send_text("echo \"shown \"\"before\"");
  tmux.send_key("Enter");
  ASSERT_TRUE(tmux.wait_for_text("shown before")) << tmux.capture_text();

  tmux.start_program({.args = {"--print"}});

  ASSERT_EQ(tmux.wait_for_exit(), 0) << tmux.capture_text();
  ASSERT_TRUE(tmux.wait_for_text("status=0")) << tmux.capture_text();
  const Screen screen = tmux.capture_screen();
  int shown_row = 0;
  int tagline_row = 0;
  for (int row = 1; row <= screen.height; ++row) {
    if (screen.row_text(row).starts_with("shown before")) {
      shown_row = row;
    }
    if (screen.row_text(row).find("Thirty characters, all of them") != std::string::npos) {
      tagline_row = row;
    }
  }
  EXPECT_EQ(shown_row, 2) << screen.text();
  ASSERT_GT(tagline_row, shown_row + 3) << screen.text();
  // The glyphs of the frame, and the default colours of an /A file.
  EXPECT_EQ(screen.at(24, tagline_row).text, "\xE2\x94\x82") << screen.text();
  EXPECT_TRUE(WHITE_ON_CYAN.shown_by(screen.at(26, tagline_row)))
      << describe(screen.at(26, tagline_row));
  EXPECT_TRUE(screen.at(1, tagline_row).is_default_blank());
  EXPECT_TRUE(tmux.cursor_visible());
  EXPECT_EQ(terminal_left_changed(tmux), "");
}

}  // namespace
}  // namespace e2e
