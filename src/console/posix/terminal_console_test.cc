// The terminal console on a pseudo-terminal: what reaches the terminal,
// what comes back as keys, and that the terminal's modes come back.
#include "console/posix/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/posix/fd.h"
#include "testing/platform/memory_platform.h"

namespace quiplet {
namespace {

class PseudoTerminal {
 public:
  explicit PseudoTerminal(int columns = 80, int rows = 25) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      return;
    }
    struct winsize size {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
    name_ = ptsname(master_);
    // One end for the console to take, one to look at the modes through.
    inspect_ = open_terminal();
  }
  ~PseudoTerminal() {
    close_master();
    if (inspect_ >= 0) {
      close(inspect_);
    }
  }

  bool ok() const { return master_ >= 0 && inspect_ >= 0; }
  int open_terminal() const { return open(name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC); }
  void close_master() {
    if (master_ >= 0) {
      close(master_);
      master_ = -1;
    }
  }

  void type(std::string_view keys) const {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  /// All the terminal has shown since the last call: waits for the first
  /// byte up to `first_ms`, then until nothing more comes for a moment.
  std::string shown(int first_ms = 500) const {
    std::string bytes;
    int timeout = first_ms;
    struct pollfd watched = {master_, POLLIN, 0};
    while (poll(&watched, 1, timeout) > 0) {
      char buffer[4096];
      const ssize_t count = read(master_, buffer, sizeof buffer);
      if (count <= 0) {
        break;
      }
      bytes.append(buffer, static_cast<size_t>(count));
      timeout = 20;
    }
    return bytes;
  }

  /// All the terminal shows until process `child` has ended, read as it
  /// comes so that a long write cannot fill the terminal's buffer. The
  /// child is left to be reaped.
  std::string shown_until_exit(pid_t child) const {
    std::string bytes;
    siginfo_t info{};
    for (;;) {
      bytes += shown(20);
      info.si_pid = 0;
      if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
          info.si_pid == child) {
        return bytes + shown(20);
      }
    }
  }

  /// Types `keys` once the console reads raw keys: what is typed before
  /// the first wait goes through the terminal's line editing.
  void type_when_raw(std::string_view keys) const {
    for (int tries = 0; tries < 1000 && (modes().c_lflag & ICANON) != 0; ++tries) {
      usleep(5000);
    }
    type(keys);
  }

  struct termios modes() const {
    struct termios modes {};
    tcgetattr(inspect_, &modes);
    return modes;
  }

 private:
  int master_ = -1;
  int inspect_ = -1;
  std::string name_;
};

class TerminalConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok()) << "no pseudo-terminal here";
    environment.variables["TERM"] = "xterm";
  }
  std::unique_ptr<Console> open() {
    return make_terminal_console(pty.open_terminal(), environment, true,
                                 ecma48_traits(environment));
  }

  PseudoTerminal pty;
  MemoryEnvironment environment;
};

TEST_F(TerminalConsoleTest, RawFromTheFirstWaitForAKeyAndRestoredAfter) {
  const struct termios before = pty.modes();
  ASSERT_NE(before.c_lflag & ECHO, 0u);
  {
    auto console = open();
    ASSERT_NE(console, nullptr);
    console->clear_screen();
    console->flush();
    // Drawing alone changes no mode: a run that never waits for a key
    // leaves them as they were.
    EXPECT_EQ(pty.modes().c_lflag, before.c_lflag);
    std::thread typist([this] { pty.type_when_raw("x"); });
    EXPECT_EQ(console->read_key(), Key::other);
    typist.join();
    const struct termios raw = pty.modes();
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL | INLCR | IGNCR), 0u);
    EXPECT_EQ(raw.c_oflag, before.c_oflag);
    EXPECT_EQ(raw.c_cc[VMIN], 1);
  }
  const struct termios after = pty.modes();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST_F(TerminalConsoleTest, NotATerminalGivesNothing) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  EXPECT_EQ(make_terminal_console(pipe_ends[0], environment, true, ecma48_traits(environment)),
            nullptr);
  close(pipe_ends[1]);
}

TEST_F(TerminalConsoleTest, VideoModeFollowsTheTerminal) {
  EXPECT_EQ(open()->query_video_mode(), MODE_COLOR80);
  environment.variables["NO_COLOR"] = "1";
  EXPECT_EQ(open()->query_video_mode(), MODE_BW80);
  PseudoTerminal tall(100, 40);
  environment.variables.erase("NO_COLOR");
  EXPECT_EQ(
      make_terminal_console(tall.open_terminal(), environment, true, ecma48_traits(environment))
          ->query_video_mode(),
      MODE_COLOR80_TALL);
}

TEST_F(TerminalConsoleTest, KeysComeAsEnterEscOrAnother) {
  auto console = open();
  std::thread typist([this] { pty.type_when_raw("\x1b[A\r\x03q\x1b[1;5D\x1b[200~"); });
  // The arrows and the paste mark are one key each.
  for (Key expected : {Key::other, Key::enter, Key::other, Key::other, Key::other, Key::other}) {
    EXPECT_EQ(console->read_key(), expected);
  }
  typist.join();
  const auto start = std::chrono::steady_clock::now();
  pty.type("\x1b");
  EXPECT_EQ(console->read_key(), Key::esc) << "a lone Esc after the paste mark";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST_F(TerminalConsoleTest, AHungUpTerminalReadsAsEscForEver) {
  auto console = open();
  pty.close_master();
  EXPECT_EQ(console->read_key(), Key::esc);
  EXPECT_EQ(console->read_key(), Key::esc);
}

TEST_F(TerminalConsoleTest, WithoutDrawingNothingReachesTheTerminal) {
  {
    auto console = open();
    console->set_cursor_shape(CursorShape::hidden);
    console->move_cursor(5, 5);
    console->put_text("not shown");
    console->flush();
    console->set_cursor_shape(CursorShape::normal);
  }
  EXPECT_EQ(pty.shown(100), "");
}

TEST_F(TerminalConsoleTest, FlushShowsTheClearedScreenAndTheEndGivesTheCursorBack) {
  {
    auto console = open();
    console->set_cursor_shape(CursorShape::hidden);
    console->clear_screen();
    console->flush();
    EXPECT_EQ(pty.shown(), "\x1b[0m\x1b[H\x1b[2J\x1b[?25l");
    console->set_cursor_shape(CursorShape::normal);
  }
  EXPECT_EQ(pty.shown(), "\x1b[0m\x1b[?25h");
}

TEST_F(TerminalConsoleTest, TheDatabasesCursorSequencesAreUsed) {
  TerminalTraits traits = ecma48_traits(environment);
  traits.hide_cursor = "<hide>";
  traits.show_cursor = "<show>";
  traits.colors = 8;
  {
    auto console = make_terminal_console(pty.open_terminal(), environment, true, traits);
    console->set_cursor_shape(CursorShape::hidden);
    console->clear_screen();
    console->set_text_background(1);
    console->set_text_color(14);
    console->put_text("x");
    console->flush();
    EXPECT_EQ(pty.shown(), "\x1b[0m\x1b[H\x1b[2J<hide>\x1b[0;1;33;44mx");
    console->set_cursor_shape(CursorShape::normal);
  }
  EXPECT_EQ(pty.shown(), "\x1b[0m\r\r\n\x1b[0m<show>");
}

TEST_F(TerminalConsoleTest, ACursorThatCannotBeShownAgainIsNeverHidden) {
  TerminalTraits traits = ecma48_traits(environment);
  traits.hide_cursor = "<hide>";
  traits.show_cursor = "";
  {
    auto console = make_terminal_console(pty.open_terminal(), environment, true, traits);
    console->set_cursor_shape(CursorShape::hidden);
    console->clear_screen();
    console->flush();
    EXPECT_EQ(pty.shown(), "\x1b[0m\x1b[H\x1b[2J");
    console->set_cursor_shape(CursorShape::normal);
  }
  EXPECT_EQ(pty.shown().find("<hide>"), std::string::npos);
}

TEST_F(TerminalConsoleTest, DrawsBeforeWaitingAndEndsOnAFreshLine) {
  {
    auto console = open();
    console->set_cursor_shape(CursorShape::hidden);
    console->clear_screen();
    console->set_text_background(1);
    console->set_text_color(14);
    console->move_cursor(3, 5);
    console->put_text("\xDA\xC4\xBF");
    console->restore_normal_attribute();
    console->move_cursor(16, 17);
    console->put_text("Press\n");
    std::thread typist([this] { pty.type_when_raw("\r"); });
    EXPECT_EQ(console->read_key(), Key::enter);
    typist.join();
    EXPECT_EQ(pty.shown(),
              "\x1b[?25l\x1b[0m\x1b[H\x1b[2J\x1b[5;3H\x1b[0;93;44m┌─┐\x1b[17;16H\x1b[0mPress"
              "\x1b[18;21H");
    console->set_cursor_shape(CursorShape::normal);
    pty.shown();
  }
  // The pseudo-terminal turns the line feed into CR LF on its way.
  EXPECT_EQ(pty.shown(), "\r\r\n\x1b[0m\x1b[?25h");
}

/// A cursor-show string longer than the few dozen bytes a terminal usually
/// has, of harmless sequences, ending in the one that shows the cursor.
std::string long_show_cursor(size_t repeats) {
  std::string show;
  for (size_t i = 0; i < repeats; ++i) {
    show += "\x1b[0m";
  }
  return show + "\x1b[?25h";
}

struct SignalCase {
  const char* name;
  std::string show_cursor;
  /// The signal comes while the program waits for a key, with the terminal
  /// in raw mode; otherwise right after the first draw, as while a write
  /// to a file blocks.
  bool waiting_for_key;
  /// What the terminal is last sent.
  std::string given_back;
};

// A signal that ends the process, at any point after the first byte drawn:
// the terminal gets the whole of what gives it back, and its modes.
TEST_F(TerminalConsoleTest, ATerminatingSignalRestoresTheTerminalAndEndsTheProcess) {
  const SignalCase cases[] = {
      {"usual, waiting", "\x1b[?25h", true, "\x1b[0m\x1b[?25h"},
      {"usual, drawn", "\x1b[?25h", false, "\x1b[0m\x1b[?25h"},
      {"long, waiting", long_show_cursor(30), true, "\x1b[0m" + long_show_cursor(30)},
      {"long, drawn", long_show_cursor(30), false, "\x1b[0m" + long_show_cursor(30)},
      // More than the room kept for it: a full reset rather than a cut.
      {"too long", long_show_cursor(2000), false,
       "\x1b"
       "c"},
  };
  const struct termios before = pty.modes();
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TerminalTraits traits = ecma48_traits(environment);
      traits.show_cursor = c.show_cursor;
      auto console = make_terminal_console(pty.open_terminal(), environment, true, traits);
      console->set_cursor_shape(CursorShape::hidden);
      console->clear_screen();
      console->flush();
      if (c.waiting_for_key) {
        console->read_key();
      }
      raise(SIGTERM);
      _exit(0);
    }
    if (c.waiting_for_key) {
      pty.type_when_raw("k");
    }
    const std::string shown = pty.shown_until_exit(child);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    ASSERT_GE(shown.size(), c.given_back.size());
    EXPECT_EQ(shown.substr(shown.size() - c.given_back.size()), c.given_back);
    EXPECT_EQ(pty.modes().c_lflag, before.c_lflag);
  }
}

// Output stopped (Ctrl-S, or a terminal that takes nothing): the first draw
// blocks, and so would giving the terminal back; the signal still ends the
// process after a short wait.
TEST_F(TerminalConsoleTest, ASignalEndsTheProcessWhileTheTerminalTakesNothing) {
  Fd terminal(pty.open_terminal());
  ASSERT_EQ(tcflow(terminal.get(), TCOOFF), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto console = open();
    console->set_cursor_shape(CursorShape::hidden);
    console->clear_screen();
    console->flush();
    _exit(0);
  }
  // Long enough for the child to block in its draw.
  usleep(200 * 1000);
  ASSERT_EQ(kill(child, SIGTERM), 0);
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    usleep(20 * 1000);
  }
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  tcflow(terminal.get(), TCOON);
  EXPECT_EQ(ended, child) << "the process outlived the signal";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

}  // namespace
}  // namespace quiplet
