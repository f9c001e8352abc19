// Raw keyboard input on a terminal, and the promise to give the terminal
// back as it was: on destruction, on every signal that would end the
// process, and while the process is stopped by job control.
#pragma once

#include <string_view>

namespace quiplet {

/// The terminal's own output settings are left alone, so that text others
/// write (the usage text on standard output) still comes out as usual.
/// One guard at a time: the signal handlers work on process-wide state.
class TerminalGuard {
 public:
  TerminalGuard() = default;
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;
  ~TerminalGuard() { restore(); }

  /// Takes terminal `fd` for raw input (no echo, no line editing, no
  /// signals from keys, CR left as CR, one byte is enough for a read) and
  /// installs the signal handlers. A process in the background is stopped
  /// by the kernel first, as any job that touches the terminal's modes, and
  /// goes on once it is brought to the foreground; only then are the modes
  /// read and saved. False when `fd` is not a terminal, when the terminal
  /// cannot be had (an orphaned background job) or another guard is
  /// engaged; nothing changed then. `reset` is what restoring writes ahead
  /// of the saved modes (at most 63 bytes; more are cut).
  bool engage(int fd, std::string_view reset);
  bool engaged() const { return engaged_; }

  /// Resets the attributes, shows the cursor and puts back the saved
  /// modes and signal handlers. Safe to call twice, and when the terminal
  /// is gone. A process no longer in the foreground leaves the terminal
  /// to the job that now owns it.
  void restore();

  /// A descriptor that becomes readable after a resize or after the
  /// process was continued, for poll(); -1 while not engaged.
  int wake_fd() const;

  struct Events {
    bool resized = false;
    bool continued = false;
  };
  /// What happened since the last call; clears the wake descriptor.
  Events take_events();

  /// After the process was continued: waits (stopped by the kernel) until
  /// it is in the foreground again and puts the terminal back into raw
  /// mode. False when the terminal cannot be had any more.
  bool retake();

 private:
  bool engaged_ = false;
};

/// What restoring writes on an ECMA-48 terminal, ahead of the saved modes:
/// attributes reset, cursor shown.
inline constexpr char TERMINAL_RESET[] = "\x1b[0m\x1b[?25h";

}  // namespace quiplet
