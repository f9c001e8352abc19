// Raw keyboard input on a terminal, and the promise to give the terminal
// back as it was: on destruction, and on a terminating signal.
#pragma once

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

  /// Saves the modes of terminal `fd`, switches it to raw input (no echo,
  /// no line editing, no signals from keys, CR left as CR, one byte is
  /// enough for a read) and installs the signal handlers. False when `fd`
  /// is not a terminal or another guard is engaged; nothing changed then.
  bool engage(int fd);

  /// Resets the attributes, shows the cursor and puts back the saved
  /// modes and signal handlers. Safe to call twice, and when the terminal
  /// is gone.
  void restore();

  /// A descriptor that becomes readable when the terminal was resized, for
  /// poll(); -1 while not engaged.
  int resize_fd() const;

  /// True once for every batch of resizes since the last call.
  bool take_resize();

 private:
  bool engaged_ = false;
};

/// What restore() writes, ahead of the saved modes: attributes reset,
/// cursor shown.
inline constexpr char TERMINAL_RESET[] = "\x1b[0m\x1b[?25h";

}  // namespace quiplet
