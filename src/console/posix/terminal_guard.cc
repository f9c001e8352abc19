#include "console/posix/terminal_guard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// The terminal is guarded while it differs from how it was found. From the
// first byte the program sends it (a cleared screen, a hidden cursor) and
// from the first change of its modes, every way out gives it back: the
// normal end, every signal whose default action ends the process, and a
// stop by job control, after which a continue in the foreground takes it
// again. Nothing the program does in between (a write to a file that
// blocks, a wait for a key) leaves a gap.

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

/// Room for each string a handler writes. A terminal database entry's
/// strings are far shorter; one that is not gets a full reset instead,
/// never a cut: a sequence stopped half-way would swallow what the shell
/// writes next.
constexpr size_t PREPARED_CAPACITY = 4096;

/// ECMA-48's reset to the initial state: attributes, cursor, modes of the
/// display, all at once.
constexpr char FULL_RESET[] =
    "\x1b"
    "c";

/// Bytes a signal handler writes, copied whole before any handler can run.
struct Prepared {
  char bytes[PREPARED_CAPACITY];
  size_t length;
};

struct Handled {
  int signal_number = 0;
  struct sigaction previous {};
};

// Signal handlers can reach only static storage, so the saved state lives
// here for the one engaged guard.
struct SavedTerminal {
  int fd = -1;
  struct termios modes {};
  /// The terminal shows what the program sent it: `give_back` is owed.
  volatile sig_atomic_t shown = 0;
  /// The terminal is in raw mode: the saved modes are owed.
  volatile sig_atomic_t raw = 0;
  /// What the program showed was given back at a stop; a continue in the
  /// foreground takes the terminal again.
  volatile sig_atomic_t given_at_stop = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
  Prepared give_back = {};
  Prepared take_back = {};
  int wake_pipe[2] = {-1, -1};
  Handled handled[MAX_HANDLED] = {};
  int handled_count = 0;
  struct sigaction stop_action {};
  /// Every signal the guard may handle, held back while it changes its
  /// handlers and blocked inside each of them.
  sigset_t handled_set = {};
};

SavedTerminal saved;

bool prepare(Prepared& room, std::string_view text) {
  if (text.size() > sizeof room.bytes) {
    room.length = 0;
    return false;
  }
  std::memcpy(room.bytes, text.data(), text.size());
  room.length = text.size();
  return true;
}

/// How long giving back waits for a terminal that takes no bytes (output
/// stopped with Ctrl-S, a stalled remote terminal): a signal must still end
/// the process.
constexpr int GIVE_BACK_WAIT_MS = 1000;

/// Async-signal-safe: the whole of `prepared`, however the terminal takes
/// it, unless it takes nothing for a while or has gone away; nothing
/// better to do then.
void write_whole(const Prepared& prepared) {
  size_t done = 0;
  while (done < prepared.length) {
    struct pollfd terminal = {saved.fd, POLLOUT, 0};
    const int ready = poll(&terminal, 1, GIVE_BACK_WAIT_MS);
    if (ready == 0 || (ready < 0 && errno != EINTR) ||
        (ready > 0 && (terminal.revents & POLLOUT) == 0)) {
      return;
    }
    if (ready < 0) {
      continue;
    }
    const ssize_t count = write(saved.fd, prepared.bytes + done, prepared.length - done);
    if (count > 0) {
      done += static_cast<size_t>(count);
    } else if (count < 0 && errno != EINTR) {
      return;
    }
  }
}

/// True while this process's group owns the terminal (or the terminal is
/// not the controlling one, or gone, and nobody else can own it). Only then
/// are the terminal's modes ours to change: once the shell has taken the
/// terminal back it has put back its own, and a change from a background
/// job would stop it (SIGTTOU) or spoil the modes of the job in front.
bool in_foreground() {
  const pid_t owner = tcgetpgrp(saved.fd);
  return owner == -1 || owner == getpgrp();
}

/// A background job that writes to this terminal is stopped by the kernel.
bool background_writes_stop() {
  struct termios modes {};
  return tcgetattr(saved.fd, &modes) == 0 && (modes.c_lflag & TOSTOP) != 0;
}

/// Async-signal-safe: what the screen owes, then the modes. A job drawn
/// from the background (where the terminal lets it write) gives the screen
/// back from there too; the modes only the job in front may touch.
void give_back_terminal() {
  const bool front = in_foreground();
  if (saved.shown != 0) {
    saved.shown = 0;
    if (front || !background_writes_stop()) {
      write_whole(saved.give_back);
    }
  }
  if (saved.raw != 0) {
    saved.raw = 0;
    if (front) {
      tcsetattr(saved.fd, TCSANOW, &saved.modes);
    }
  }
}

void wake_up() {
  const char mark = 1;
  // A full pipe already says "look"; the byte can be dropped then. Before
  // input is taken there is no pipe, and nobody waits on it.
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
  give_back_terminal();
  // End the way the signal would have ended the process without us, so
  // the parent sees 128 + the signal. The signal is blocked inside this
  // handler and strikes as soon as it returns.
  set_default_action(signal_number);
  raise(signal_number);
  errno = saved_errno;
}

extern "C" void on_stop_request(int) {
  const int saved_errno = errno;
  const sig_atomic_t was_shown = saved.shown;
  give_back_terminal();
  saved.given_at_stop = was_shown;
  // Stop as the default action would; the handler stays for next time.
  set_default_action(SIGTSTP);
  raise(SIGTSTP);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  // Continued: on_continue() has run by now.
  sigaction(SIGTSTP, &saved.stop_action, nullptr);
  errno = saved_errno;
}

/// In the foreground again after a stop, the screen is the program's once
/// more: the cursor is hidden again here, whatever the program is busy
/// with; the modes and the picture are taken back by the program itself
/// (see retake()), which may have to wait for them.
extern "C" void on_continue(int) {
  const int saved_errno = errno;
  if (saved.given_at_stop != 0 && in_foreground()) {
    saved.given_at_stop = 0;
    saved.shown = 1;
    write_whole(saved.take_back);
  }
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

/// Every signal the guard may handle.
sigset_t handled_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int ending : ENDING_SIGNALS) {
    sigaddset(&signals, ending);
  }
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    sigaddset(&signals, signal_number);
  }
  for (int other : {SIGTSTP, SIGCONT, SIGWINCH}) {
    sigaddset(&signals, other);
  }
  return signals;
}

/// The broken-pipe and file-size-limit signals are ignored by the program,
/// so that a write to a closed pipe or past the limit fails as a write and
/// is reported. They are taken only while the program waits for a key,
/// when it writes no file: then they can only come from outside, and end
/// the process as they would otherwise.
bool ignored_for_writes(int signal_number) {
  return signal_number == SIGPIPE || signal_number == SIGXFSZ;
}

/// Whether the action the process had before is one the guard replaces.
/// A signal ignored or already handled by someone else (a parent's nohup,
/// a sanitizer's report) keeps what it had; only the signals the program
/// itself ignores for its writes are taken while it ignores them.
bool ours_to_take(int signal_number, const struct sigaction& previous) {
  return (previous.sa_flags & SA_SIGINFO) == 0 &&
         (previous.sa_handler == SIG_DFL ||
          (ignored_for_writes(signal_number) && previous.sa_handler == SIG_IGN));
}

/// One call installs the handler and reports what was there before; the
/// rare signal that is not ours gets its action back. The caller blocks
/// the signals meanwhile, so none strikes the handler it was not meant
/// for: one that came for an ignored signal is dropped as it is ignored
/// again.
void install(int signal_number, void (*handler)(int), int flags) {
  if (saved.handled_count >= MAX_HANDLED) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  // No two of the guard's handlers run over each other.
  action.sa_mask = saved.handled_set;
  struct sigaction previous {};
  if (sigaction(signal_number, &action, &previous) != 0) {
    return;
  }
  if (!ours_to_take(signal_number, previous)) {
    sigaction(signal_number, &previous, nullptr);
    return;
  }
  if (signal_number == SIGTSTP) {
    saved.stop_action = action;
  }
  saved.handled[saved.handled_count++] = Handled{signal_number, previous};
}

void install_handlers() {
  for (int signal_number : ENDING_SIGNALS) {
    if (!ignored_for_writes(signal_number)) {
      install(signal_number, on_ending_signal, 0);
    }
  }
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    install(signal_number, on_ending_signal, 0);
  }
  // Restarting keeps the rest of the program's reads and writes (a write
  // to a file that blocks) from failing with EINTR; poll() is interrupted
  // all the same, and the pipe tells.
  install(SIGTSTP, on_stop_request, SA_RESTART);
  install(SIGCONT, on_continue, SA_RESTART);
  install(SIGWINCH, on_resize, SA_RESTART);
}

void install_write_signal_handlers() {
  for (int signal_number : {SIGPIPE, SIGXFSZ}) {
    install(signal_number, on_ending_signal, 0);
  }
}

void remove_handlers() {
  while (saved.handled_count > 0) {
    const Handled& handled = saved.handled[--saved.handled_count];
    sigaction(handled.signal_number, &handled.previous, nullptr);
  }
}

/// Holds back the guard's signals for as long as it lives; on the way out
/// the pending ones strike under the actions then in force.
class BlockedSignals {
 public:
  BlockedSignals() { sigprocmask(SIG_BLOCK, &saved.handled_set, &before_); }
  ~BlockedSignals() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;

 private:
  sigset_t before_;
};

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
bool take_modes() {
  if (!wait_for_foreground(saved.fd)) {
    return false;
  }
  if (saved.raw == 0) {
    struct termios modes {};
    if (tcgetattr(saved.fd, &modes) != 0) {
      return false;
    }
    saved.modes = modes;
  }
  // Owed before the modes change, so a signal at any point from here on
  // finds something to restore.
  saved.raw = 1;
  const struct termios raw = raw_modes(saved.modes);
  tcsetattr(saved.fd, TCSANOW, &raw);
  return true;
}

}  // namespace

bool TerminalGuard::engage(int fd, std::string_view give_back, std::string_view take_back) {
  if (engaged_ || saved.fd >= 0 || isatty(fd) != 1) {
    return false;
  }
  saved.fd = fd;
  if (!prepare(saved.give_back, give_back)) {
    prepare(saved.give_back, FULL_RESET);
  }
  prepare(saved.take_back, take_back);
  saved.shown = 0;
  saved.raw = 0;
  saved.given_at_stop = 0;
  saved.resized = 0;
  saved.continued = 0;
  saved.handled_set = handled_signals();
  {
    BlockedSignals blocked;
    install_handlers();
  }
  engaged_ = true;
  return true;
}

void TerminalGuard::mark_drawn() {
  if (engaged_) {
    saved.shown = 1;
  }
}

bool TerminalGuard::take_input() {
  if (!engaged_) {
    return false;
  }
  if (saved.wake_pipe[0] < 0) {
    if (!open_wake_pipe()) {
      return false;
    }
    BlockedSignals blocked;
    install_write_signal_handlers();
  }
  if (!take_modes()) {
    return false;
  }
  input_taken_ = true;
  // A stop while waiting for the foreground is over: nothing to take back.
  saved.continued = 0;
  return true;
}

bool TerminalGuard::holds_terminal() const {
  return !engaged_ || saved.given_at_stop == 0;
}

bool TerminalGuard::retake() {
  return !input_taken_ || (engaged_ && take_modes());
}

void TerminalGuard::restore() {
  if (!engaged_) {
    return;
  }
  BlockedSignals blocked;
  engaged_ = false;
  input_taken_ = false;
  give_back_terminal();
  remove_handlers();
  close_wake_pipe();
  saved.given_at_stop = 0;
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
  if (saved.wake_pipe[0] >= 0) {
    char marks[16];
    while (read(saved.wake_pipe[0], marks, sizeof marks) > 0) {
    }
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
