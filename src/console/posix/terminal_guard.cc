#include "console/terminal_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quiplet {

namespace {

// Every signal whose default action ends the process, real-time signals
// aside (added at run time: their numbers are not constants).
constexpr int ENDING_SIGNALS[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

constexpr int MAX_HANDLED = 96;
constexpr size_t RESET_CAPACITY = 64;

struct Handled {
  int signal_number = 0;
  struct sigaction previous {};
};

// Signal handlers can reach only static storage, so the saved state lives
// here for the one engaged guard.
struct SavedTerminal {
  int fd = -1;
  struct termios modes {};
  /// The terminal is in raw mode: there is something to give back.
  volatile sig_atomic_t armed = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
  char reset[RESET_CAPACITY] = {};
  size_t reset_length = 0;
  int wake_pipe[2] = {-1, -1};
  Handled handled[MAX_HANDLED] = {};
  int handled_count = 0;
};

SavedTerminal saved;

/// True while this process's group owns the terminal (or the terminal is
/// not the controlling one, or gone, and nobody else can own it). Only then
/// are the terminal's modes ours to change: once the shell has taken the
/// terminal back it has put back its own, and a change from a background
/// job would stop it (SIGTTOU) or spoil the modes of the job in front.
bool in_foreground() {
  const pid_t owner = tcgetpgrp(saved.fd);
  return owner == -1 || owner == getpgrp();
}

/// Async-signal-safe: one write() of the reset bytes and tcsetattr().
void restore_modes() {
  if (saved.armed == 0) {
    return;
  }
  saved.armed = 0;
  if (!in_foreground()) {
    return;
  }
  // A terminal that has gone away fails both calls; there is nothing
  // better to do then.
  ssize_t written = write(saved.fd, saved.reset, saved.reset_length);
  static_cast<void>(written);
  tcsetattr(saved.fd, TCSANOW, &saved.modes);
}

void wake_up() {
  const char mark = 1;
  // A full pipe already says "look"; the byte can be dropped then.
  ssize_t written = write(saved.wake_pipe[1], &mark, 1);
  static_cast<void>(written);
}

void set_default_action(int signal_number) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
}

extern "C" void on_ending_signal(int signal_number) {
  const int saved_errno = errno;
  restore_modes();
  // End the way the signal would have ended the process without us, so
  // the parent sees 128 + the signal. The signal is blocked inside this
  // handler and strikes as soon as it returns.
  set_default_action(signal_number);
  raise(signal_number);
  errno = saved_errno;
}

extern "C" void on_stop_request(int) {
  const int saved_errno = errno;
  restore_modes();
  // Stop as the default action would; the handler stays for next time.
  set_default_action(SIGTSTP);
  raise(SIGTSTP);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  // Continued: from here on the program takes the terminal back (see
  // retake()), outside the handler.
  struct sigaction again {};
  again.sa_handler = on_stop_request;
  sigemptyset(&again.sa_mask);
  sigaction(SIGTSTP, &again, nullptr);
  errno = saved_errno;
}

extern "C" void on_continue(int) {
  const int saved_errno = errno;
  saved.continued = 1;
  wake_up();
  errno = saved_errno;
}

extern "C" void on_resize(int) {
  const int saved_errno = errno;
  saved.resized = 1;
  wake_up();
  errno = saved_errno;
}

bool open_wake_pipe() {
  if (pipe(saved.wake_pipe) != 0) {
    return false;
  }
  for (int end : saved.wake_pipe) {
    fcntl(end, F_SETFD, FD_CLOEXEC);
    fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
  }
  return true;
}

void close_wake_pipe() {
  for (int& end : saved.wake_pipe) {
    if (end >= 0) {
      close(end);
      end = -1;
    }
  }
}

/// The signals the program ignores for the sake of its own writes.
bool ignored_for_writes(int signal_number) {
  return signal_number == SIGPIPE || signal_number == SIGXFSZ;
}

/// Installs `handler` for `signal_number` unless the signal is ignored or
/// already handled by someone else (a parent's nohup, a sanitizer's
/// report): those keep what they had. The broken-pipe signal is ignored by
/// the program itself, and so is the file-size-limit signal, so that a
/// write to a closed pipe or past the limit fails as a write; nothing is
/// written to a pipe or a file while the terminal is in raw mode, so there
/// they can only come from outside, and end the process as they would
/// otherwise.
void install(int signal_number, void (*handler)(int), int flags) {
  if (saved.handled_count >= MAX_HANDLED) {
    return;
  }
  struct sigaction previous {};
  if (sigaction(signal_number, nullptr, &previous) != 0) {
    return;
  }
  const bool ours_to_take = (previous.sa_flags & SA_SIGINFO) == 0 &&
                            (previous.sa_handler == SIG_DFL ||
                             (ignored_for_writes(signal_number) && previous.sa_handler == SIG_IGN));
  if (!ours_to_take) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  // No two ending signals run their handlers over each other.
  sigemptyset(&action.sa_mask);
  for (int ending : ENDING_SIGNALS) {
    sigaddset(&action.sa_mask, ending);
  }
  if (sigaction(signal_number, &action, nullptr) == 0) {
    saved.handled[saved.handled_count++] = Handled{signal_number, previous};
  }
}

void install_handlers() {
  for (int signal_number : ENDING_SIGNALS) {
    install(signal_number, on_ending_signal, 0);
  }
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    install(signal_number, on_ending_signal, 0);
  }
  install(SIGTSTP, on_stop_request, 0);
  // Restarting keeps the rest of the program's reads and writes from
  // failing with EINTR; poll() is interrupted all the same, and the pipe
  // tells.
  install(SIGCONT, on_continue, SA_RESTART);
  install(SIGWINCH, on_resize, SA_RESTART);
}

void remove_handlers() {
  while (saved.handled_count > 0) {
    const Handled& handled = saved.handled[--saved.handled_count];
    sigaction(handled.signal_number, &handled.previous, nullptr);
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

/// Returns once this process may change the terminal's modes. The kernel
/// checks that for a flow-control request as for a mode change, and stops a
/// background job there (SIGTTOU) until it is in the foreground; restarting
/// output that the program never stopped changes nothing. False for an
/// orphaned background job, which the kernel refuses instead of stopping.
bool wait_for_foreground(int fd) {
  for (;;) {
    if (tcflow(fd, TCOON) == 0) {
      return true;
    }
    if (errno != EINTR) {
      return false;
    }
  }
}

/// Reads the modes to give back (when none are held) and switches to raw
/// input. Only in the foreground: the shell puts its own modes back before
/// it hands the terminal over, and those are the ones to keep.
bool take_terminal() {
  if (!wait_for_foreground(saved.fd)) {
    return false;
  }
  if (saved.armed == 0) {
    struct termios modes {};
    if (tcgetattr(saved.fd, &modes) != 0) {
      return false;
    }
    saved.modes = modes;
  }
  // Armed before the modes change, so a signal at any point from here on
  // finds something to restore.
  saved.armed = 1;
  const struct termios raw = raw_modes(saved.modes);
  tcsetattr(saved.fd, TCSANOW, &raw);
  return true;
}

}  // namespace

bool TerminalGuard::engage(int fd, std::string_view reset) {
  if (engaged_ || saved.fd >= 0 || isatty(fd) != 1 || !open_wake_pipe()) {
    return false;
  }
  saved.fd = fd;
  saved.reset_length = std::min(reset.size(), RESET_CAPACITY - 1);
  std::memcpy(saved.reset, reset.data(), saved.reset_length);
  saved.armed = 0;
  saved.resized = 0;
  saved.continued = 0;
  install_handlers();
  engaged_ = true;
  if (!take_terminal()) {
    restore();
    return false;
  }
  // A stop while waiting for the foreground is over: nothing to take back.
  saved.continued = 0;
  return true;
}

bool TerminalGuard::retake() {
  return engaged_ && take_terminal();
}

void TerminalGuard::restore() {
  if (!engaged_) {
    return;
  }
  engaged_ = false;
  restore_modes();
  remove_handlers();
  close_wake_pipe();
  saved.fd = -1;
}

int TerminalGuard::wake_fd() const {
  return engaged_ ? saved.wake_pipe[0] : -1;
}

TerminalGuard::Events TerminalGuard::take_events() {
  Events events;
  if (!engaged_) {
    return events;
  }
  char marks[16];
  while (read(saved.wake_pipe[0], marks, sizeof marks) > 0) {
  }
  // Flags after the drain: a signal in between leaves a byte and a flag
  // for the next call rather than being lost.
  events.resized = saved.resized != 0;
  saved.resized = 0;
  events.continued = saved.continued != 0;
  saved.continued = 0;
  return events;
}

}  // namespace quiplet
