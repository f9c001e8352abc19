#include "console/terminal_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace quiplet {

namespace {

constexpr int TERMINATING_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int SIGNAL_COUNT = static_cast<int>(std::size(TERMINATING_SIGNALS));

// Signal handlers can reach only static storage, so the saved state lives
// here for the one engaged guard.
struct SavedTerminal {
  int fd = -1;
  struct termios modes {};
  volatile sig_atomic_t armed = 0;
  int resize_pipe[2] = {-1, -1};
  struct sigaction previous[SIGNAL_COUNT] {};
  bool installed[SIGNAL_COUNT] = {};
  struct sigaction previous_winch {};
};

SavedTerminal saved;

/// Async-signal-safe: one write() of a constant and tcsetattr().
void restore_modes() {
  if (saved.armed == 0) {
    return;
  }
  saved.armed = 0;
  // A terminal that has gone away fails both calls; there is nothing
  // better to do then.
  ssize_t written = write(saved.fd, TERMINAL_RESET, sizeof TERMINAL_RESET - 1);
  static_cast<void>(written);
  tcsetattr(saved.fd, TCSANOW, &saved.modes);
}

extern "C" void on_terminating_signal(int signal_number) {
  const int saved_errno = errno;
  restore_modes();
  // End the way the signal would have ended the process without us, so
  // the parent sees 128 + the signal. The signal is blocked inside this
  // handler and strikes as soon as it returns.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
  errno = saved_errno;
}

extern "C" void on_resize(int) {
  const int saved_errno = errno;
  const char mark = 1;
  // A full pipe already says "resized"; the byte can be dropped then.
  ssize_t written = write(saved.resize_pipe[1], &mark, 1);
  static_cast<void>(written);
  errno = saved_errno;
}

bool open_resize_pipe() {
  if (pipe(saved.resize_pipe) != 0) {
    return false;
  }
  for (int end : saved.resize_pipe) {
    fcntl(end, F_SETFD, FD_CLOEXEC);
    fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
  }
  return true;
}

void close_resize_pipe() {
  for (int& end : saved.resize_pipe) {
    if (end >= 0) {
      close(end);
      end = -1;
    }
  }
}

void install_handlers() {
  struct sigaction action {};
  action.sa_handler = on_terminating_signal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : TERMINATING_SIGNALS) {
    sigaddset(&action.sa_mask, signal_number);
  }
  for (int i = 0; i < SIGNAL_COUNT; ++i) {
    sigaction(TERMINATING_SIGNALS[i], nullptr, &saved.previous[i]);
    // A signal the parent chose to ignore (nohup, a background job) stays
    // ignored.
    if (saved.previous[i].sa_handler == SIG_IGN) {
      continue;
    }
    saved.installed[i] = sigaction(TERMINATING_SIGNALS[i], &action, nullptr) == 0;
  }
  struct sigaction winch {};
  winch.sa_handler = on_resize;
  sigemptyset(&winch.sa_mask);
  // Restarting keeps the rest of the program's reads and writes from
  // failing with EINTR; poll() is interrupted all the same, and the pipe
  // tells.
  winch.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &winch, &saved.previous_winch);
}

void remove_handlers() {
  sigaction(SIGWINCH, &saved.previous_winch, nullptr);
  for (int i = 0; i < SIGNAL_COUNT; ++i) {
    if (saved.installed[i]) {
      sigaction(TERMINATING_SIGNALS[i], &saved.previous[i], nullptr);
      saved.installed[i] = false;
    }
  }
}

struct termios raw_modes(const struct termios& modes) {
  struct termios raw = modes;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace

bool TerminalGuard::engage(int fd) {
  if (engaged_ || saved.fd >= 0) {
    return false;
  }
  struct termios modes {};
  if (tcgetattr(fd, &modes) != 0 || !open_resize_pipe()) {
    return false;
  }
  saved.fd = fd;
  saved.modes = modes;
  // Armed before the handlers go in and the modes change, so a signal at
  // any point from here on finds something to restore.
  saved.armed = 1;
  install_handlers();
  const struct termios raw = raw_modes(modes);
  tcsetattr(fd, TCSANOW, &raw);
  engaged_ = true;
  return true;
}

void TerminalGuard::restore() {
  if (!engaged_) {
    return;
  }
  engaged_ = false;
  restore_modes();
  remove_handlers();
  close_resize_pipe();
  saved.fd = -1;
}

int TerminalGuard::resize_fd() const {
  return engaged_ ? saved.resize_pipe[0] : -1;
}

bool TerminalGuard::take_resize() {
  if (!engaged_) {
    return false;
  }
  bool resized = false;
  char marks[16];
  while (read(saved.resize_pipe[0], marks, sizeof marks) > 0) {
    resized = true;
  }
  return resized;
}

}  // namespace quiplet
