// The program as a shell user meets it beside other programs: output into
// the terminal itself, terminals that can do little, narrow windows,
// locales, and the GNU-style options. Background jobs, stop and continue are
// in timing/job_control_test.cc.
#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <chrono>
#include <tuple>

#include "expected.h"
#include "picture.h"
#include "present/title.h"
#include "quiplet_process.h"
#include "tmux_session.h"

namespace e2e {
namespace {

const std::string TITLE(quiplet::TITLE_LINE);

/// What the program wrote to the terminal while it ran, from the pane's
/// log: after the shell's own sequences for the typed line, before the
/// launcher's status line.
std::string program_output(const std::string& log) {
  size_t start = log.rfind("\x1b[?2004l");
  start = start == std::string::npos ? 0 : start + 8;
  const size_t end = log.find("status=", start);
  return log.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(TerminalOutput, OutputToTheTerminalItselfShowsTheBoxAfterTheClear) {
  for (const char* device : {"/O/dev/stdout", "/O/dev/tty"}) {
    SCOPED_TRACE(device);
    TmuxSession tmux;
    ASSERT_TRUE(tmux.ready()) << tmux.failure();
    write_file(tmux.work() / "TAGLINES.TXT", "Into the terminal itself\n");
    tmux.start_program({.args = {device}});
    std::optional<int> status = tmux.wait_for_exit();
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(tmux.wait_for_text(TITLE)) << tmux.capture_text();
    EXPECT_TRUE(tmux.wait_for_text("Into the terminal itself"));
  }
}

TEST(TerminalOutput, ControlBytesNeverRetitleTheTerminal) {
  const std::string osc = "\x1b]2;PWNED\x07";
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  const std::string title_before = tmux.display("#{pane_title}");
  write_file(tmux.work() / "TAGLINES.TXT", "Title " + osc + " here\n");
  tmux.start_program({.args = {"/O/dev/tty"}});
  ASSERT_TRUE(tmux.wait_for_exit());
  ASSERT_TRUE(tmux.wait_for_text("here")) << tmux.capture_text();
  EXPECT_EQ(tmux.display("#{pane_title}"), title_before);

  // The messages name the words as typed, lowered.
  // Typed into the shell in its own quoting: readline would take the
  // escape byte for a key.
  for (const std::string word :
       {"$'/B\\e]2;pwned\\a'", "$'/F\\e]2;pwned\\a'", "$'/T\\e]2;pwned\\a'"}) {
    TmuxSession again;
    ASSERT_TRUE(again.ready()) << again.failure();
    again.start_output_log();
    again.start_program({.shell_words = word});
    ASSERT_TRUE(again.wait_for_exit());
    ASSERT_TRUE(again.wait_for_text("status=1")) << again.capture_text();
    const std::string shown = program_output(again.output_log());
    EXPECT_NE(shown.find("]2;pwned"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\x1b]"), std::string::npos) << shown;
    EXPECT_EQ(again.display("#{pane_title}"), title_before) << word;
  }
}

struct TerminalCase {
  const char* name;
  const char* term;  // nullptr: unset
  bool addressable;
  bool colours;
};

struct LocaleCase {
  const char* name;
  const char* lang;
  bool utf8;
};

const TerminalCase TERMINALS[] = {
    {"xterm-256color", "xterm-256color", true, true},
    {"screen", "screen", true, true},
    {"linux", "linux", true, true},
    {"vt100", "vt100", true, false},
    {"dumb", "dumb", false, false},
    {"unset", nullptr, true, false},
};

const LocaleCase LOCALES[] = {
    {"C.UTF-8", "C.UTF-8", true},
    {"C", "C", false},
    {"an uninstalled UTF-8 locale", "en_US.UTF-8", true},
};

class TerminalInLocale : public testing::TestWithParam<std::tuple<TerminalCase, LocaleCase>> {};

/// The case's name for the test's: its words, with what GoogleTest refuses
/// in a name made an underscore.
std::string terminal_case_name(
    const testing::TestParamInfo<std::tuple<TerminalCase, LocaleCase>>& info) {
  std::string name =
      std::string(std::get<0>(info.param).name) + " in " + std::get<1>(info.param).name;
  for (char& c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      c = '_';
    }
  }
  return name;
}

TEST_P(TerminalInLocale, GetsWhatItCanShow) {
  const auto& [t, l] = GetParam();
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  write_file(tmux.work() / "TAGLINES.TXT", "A terminal of its kind\n");
  ProgramRun run;
  if (t.term == nullptr) {
    run.env = {"-u", "TERM", std::string("LANG=") + l.lang};
  } else {
    run.env = {std::string("TERM=") + t.term, std::string("LANG=") + l.lang};
  }
  tmux.start_output_log();
  tmux.start_program(run);
  // The box of this tagline, as wide as the title's, starts at column 26.
  constexpr int BOX_LEFT = 26;
  if (!t.addressable) {
    // The box as text, as without a terminal, and not a single sequence.
    std::optional<int> status = tmux.wait_for_exit();
    ASSERT_TRUE(status) << tmux.capture_text();
    EXPECT_EQ(*status, 0);
    ASSERT_TRUE(tmux.wait_for_text("A terminal of its kind"));
    EXPECT_EQ(program_output(tmux.output_log()).find('\x1b'), std::string::npos)
        << program_output(tmux.output_log());
    EXPECT_NE(tmux.capture_text().find(l.utf8 ? "┌┤ Quiplet" : "++ Quiplet"), std::string::npos)
        << tmux.capture_text();
    return;
  }
  ASSERT_TRUE(tmux.wait_for_text(PROMPT)) << tmux.capture_text();
  ASSERT_TRUE(tmux.wait_for_text("A terminal of its kind"));
  const Screen screen = tmux.capture_screen();
  const Cell& corner = screen.at(BOX_LEFT, 5);
  EXPECT_EQ(corner.text, l.utf8 ? "┌" : "+");
  if (t.colours) {
    EXPECT_TRUE(WHITE_ON_CYAN.shown_by(corner)) << describe(corner);
  } else {
    EXPECT_EQ(corner.bg, DEFAULT_COLOR) << describe(corner);
  }
  tmux.send_key("Escape");
  std::optional<int> status = tmux.wait_for_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(terminal_left_changed(tmux), "");
}

INSTANTIATE_TEST_SUITE_P(EachTerminalInEachLocale, TerminalInLocale,
                         testing::Combine(testing::ValuesIn(TERMINALS), testing::ValuesIn(LOCALES)),
                         terminal_case_name);

TEST(TerminalKinds, ANarrowWindowShowsTheEightyColumnScreenClipped) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  ASSERT_TRUE(tmux.resize(60, 20));
  write_file(tmux.work() / "TAGLINES.TXT", "Thirty characters, all of them\n");
  tmux.start_program({});
  ASSERT_TRUE(tmux.wait_for_text("Press Enter for another tagline or Esc")) << tmux.capture_text();
  const Screen screen = tmux.capture_screen();
  // The box stands where it stands on 80 columns; the prompt is cut at the
  // window's edge; nothing else is drawn.
  EXPECT_EQ(check_tagline_picture(screen, "narrow-window", 1).mismatches, "");
  tmux.send_key("Escape");
  ASSERT_TRUE(tmux.wait_for_exit());
}

/// A terminal database entry in the harness directory: xterm, but with a
/// cursor-show string of `padding` harmless attribute resets ahead of the
/// usual one. Returns its TERMINFO directory; empty when tic failed.
std::filesystem::path long_cursor_entry(const TmuxSession& tmux, size_t padding) {
  std::string show;
  for (size_t i = 0; i < padding; ++i) {
    show += "\\E[0m";
  }
  show += "\\E[?12l\\E[?25h";
  const std::filesystem::path source = tmux.harness() / "longcnorm.src";
  write_file(source,
             "longcnorm|xterm with a long cursor-show string,\n\tcnorm=" + show + ", use=xterm,\n");
  const std::filesystem::path directory = tmux.harness() / "terminfo";
  const std::string command = "tic -x -o " + single_quoted(directory.string()) + " " +
                              single_quoted(source.string()) + " 2>/dev/null";
  return std::system(command.c_str()) == 0 ? directory : std::filesystem::path();
}

/// The cursor-show string of long_cursor_entry(), as the terminal gets it.
std::string long_cursor_show(size_t padding) {
  std::string show;
  for (size_t i = 0; i < padding; ++i) {
    show += "\x1b[0m";
  }
  return show + "\x1b[?12l\x1b[?25h";
}

struct LongCursorCase {
  const char* name;
  size_t padding;
  /// Ended by SIGTERM at the prompt, else by Esc.
  bool by_signal;
  /// What the program sends last to the terminal (the shell may add a
  /// line after it).
  std::string last_sent;
};

// The terminal is given back with the database's cursor-show string whole,
// however long, on every way out: a string cut in the middle of a sequence
// would leave the cursor hidden and swallow what the shell writes next.
// One too long for the room kept for it gets a full reset instead.
TEST(TerminalKinds, ALongCursorShowStringIsSentWholeOnEveryWayOut) {
  const LongCursorCase cases[] = {
      {"Esc", 30, false, "\x1b[0m" + long_cursor_show(30)},
      {"SIGTERM", 30, true, "\x1b[0m" + long_cursor_show(30)},
      {"over 4 KiB, Esc", 1100, false,
       "\x1b"
       "c"},
      {"over 4 KiB, SIGTERM", 1100, true,
       "\x1b"
       "c"},
  };
  for (const LongCursorCase& c : cases) {
    SCOPED_TRACE(c.name);
    TmuxSession tmux;
    ASSERT_TRUE(tmux.ready()) << tmux.failure();
    const std::filesystem::path terminfo = long_cursor_entry(tmux, c.padding);
    ASSERT_FALSE(terminfo.empty()) << "tic could not make the entry";
    write_file(tmux.work() / "TAGLINES.TXT", "A cursor that takes long to show\n");
    tmux.start_output_log();
    tmux.start_program({.env = {"TERM=longcnorm", "TERMINFO=" + terminfo.string()}});
    ASSERT_TRUE(tmux.wait_for_text(PROMPT)) << tmux.capture_text();
    ASSERT_FALSE(tmux.cursor_visible());
    if (c.by_signal) {
      std::optional<int> pid = tmux.program_pid();
      ASSERT_TRUE(pid);
      ASSERT_EQ(kill(*pid, SIGTERM), 0);
    } else {
      tmux.send_key("Escape");
    }
    std::optional<int> status = tmux.wait_for_exit();
    ASSERT_TRUE(status) << tmux.capture_text();
    EXPECT_EQ(*status, c.by_signal ? 128 + SIGTERM : 0);
    ASSERT_TRUE(tmux.wait_for_text("status=")) << tmux.capture_text();
    const std::string shown = program_output(tmux.output_log());
    const size_t hidden = shown.rfind("\x1b[?25l");
    const size_t given_back = shown.rfind(c.last_sent);
    EXPECT_TRUE(hidden != std::string::npos && given_back != std::string::npos &&
                given_back > hidden)
        << shown.substr(hidden == std::string::npos ? 0 : hidden);
    EXPECT_TRUE(tmux.wait_for_cursor_visible());
    EXPECT_EQ(terminal_left_changed(tmux), "");
  }
}

TEST(ScreenKeys, ColoursNamedAsTheNormalOnesShowAsNamedAndAltEnterIsPassedOver) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  write_file(tmux.work() / "TAGLINES.TXT", "Light grey on black, as named\n");
  tmux.start_program({.args = {"/Flightgray", "/Bblack"}});
  ASSERT_TRUE(tmux.wait_for_text(PROMPT)) << tmux.capture_text();
  const Screen screen = tmux.capture_screen();
  // The box of this tagline starts at column 24.
  const Cell& corner = screen.at(24, 5);
  EXPECT_EQ(corner.fg, 7) << describe(corner);
  EXPECT_EQ(corner.bg, ANSI_BLACK) << describe(corner);
  // The prompt keeps the terminal's own colours.
  EXPECT_TRUE(screen.at(16, 17).fg == DEFAULT_COLOR && screen.at(16, 17).bg == DEFAULT_COLOR)
      << describe(screen.at(16, 17));

  tmux.send_key("M-Enter");
  EXPECT_FALSE(tmux.wait_for_exit(std::chrono::milliseconds(500))) << "Alt+Enter ended the run";
  tmux.send_key("Escape");
  std::optional<int> status = tmux.wait_for_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 0);
}

TEST(AnsiFile, TheSameWithAndWithoutATerminal) {
  for (bool no_color : {false, true}) {
    SCOPED_TRACE(no_color ? "NO_COLOR" : "colour");
    TmuxSession tmux(SessionOptions{.no_color = no_color});
    ASSERT_TRUE(tmux.ready()) << tmux.failure();
    write_file(tmux.work() / "TAGLINES.TXT", "Same file either way\n");
    tmux.start_program({.args = {"/Aterminal.ans"}});
    ASSERT_TRUE(tmux.wait_for_exit());
    std::vector<std::string> env;
    if (no_color) {
      env.push_back("NO_COLOR=1");
    }
    ProcessResult detached = run_quiplet(tmux.work(), {"/Adetached.ans"}, env);
    EXPECT_EQ(detached.status, 0);
    const std::string at_terminal = read_file(tmux.work() / "terminal.ans");
    EXPECT_EQ(at_terminal, read_file(tmux.work() / "detached.ans"));
    EXPECT_NE(at_terminal.find(no_color ? "\x1b[40;37;1m" : "\x1b[46;37;1m"), std::string::npos);
  }
}

TEST(GnuOptions, HelpAndVersionAreUnixTextWithStatusZero) {
  TestDir dir;
  const struct {
    const char* word;
    const char* lang;
    const char* holds;
  } cases[] = {
      {"--version", "C.UTF-8", TITLE.c_str()},
      {"--help", "C.UTF-8", "──────"},
      {"--help", "C", "\xC4\xC4\xC4\xC4\xC4\xC4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + c.lang);
    ProcessResult result = run_quiplet(dir.work(), {c.word}, {std::string("LC_ALL=") + c.lang});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.find('\r'), std::string::npos);
    EXPECT_NE(result.out.find(c.holds), std::string::npos) << result.out;
    EXPECT_TRUE(!result.out.empty() && result.out.back() == '\n');
    EXPECT_EQ(result.err, "");
  }
  // The DOS words keep the DOS text and status.
  ProcessResult question = run_quiplet(dir.work(), {"/?"});
  EXPECT_EQ(question.status, 1);
  EXPECT_EQ(question.out, usage_bytes());
}

}  // namespace
}  // namespace e2e
