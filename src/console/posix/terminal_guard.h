// The promise to give the terminal back as it was found: on destruction, on
// every signal that would end the process, and while the process is stopped
// by job control.
#pragma once

#include <string_view>

namespace quiplet {

/// Two things the program changes on a terminal are given back: what the
/// screen shows (attributes, the hidden cursor), from the first byte the
/// program sends, and the modes of raw keyboard input, from the first wait
/// for a key. The terminal's own output settings are left alone, so that
/// text others write (the usage text on standard output) still comes out as
/// usual. One guard at a time: the signal handlers work on process-wide
/// state.
class TerminalGuard {
 public:
  TerminalGuard() = default;
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;
  ~TerminalGuard() { restore(); }

  /// Called before the first byte goes to terminal `fd`: installs the
  /// signal handlers. `give_back` is what restoring writes (attributes
  /// reset, cursor shown), `take_back` what is written again when the
  /// process is continued in the foreground after a stop (the cursor
  /// hidden). Both are kept whole; a `give_back` too long for the room
  /// kept for it becomes a full reset of the terminal, a `take_back` too
  /// long is left out. False when `fd` is not a terminal or another guard
  /// is engaged; nothing changed then.
  bool engage(int fd, std::string_view give_back, std::string_view take_back);
  bool engaged() const { return engaged_; }

  /// The program is about to send the terminal bytes that change what it
  /// shows: `give_back` is owed from here on.
  void mark_drawn();

  /// Takes the terminal for raw input (no echo, no line editing, no
  /// signals from keys, CR left as CR, one byte is enough for a read). A
  /// process in the background is stopped by the kernel first, as any job
  /// that touches the terminal's modes, and goes on once it is brought to
  /// the foreground; only then are the modes read and saved. False when
  /// the terminal cannot be had (an orphaned background job) or the guard
  /// is not engaged.
  bool take_input();

  /// False once the terminal has been given back at a stop and not taken
  /// again: the job in front owns it, and the program sends it nothing.
  bool holds_terminal() const;

  /// Writes `give_back`, puts back the saved modes and the signal
  /// handlers. Safe to call twice, and when the terminal is gone. A
  /// process no longer in the foreground leaves the modes to the job that
  /// now owns the terminal.
  void restore();

  /// A descriptor that becomes readable after a resize or after the
  /// process was continued, for poll(); -1 until input is taken.
  int wake_fd() const;

  struct Events {
    bool resized = false;
    bool continued = false;
  };
  /// What happened since the last call; clears the wake descriptor.
  Events take_events();

  /// After the process was continued: when it had taken raw input, waits
  /// (stopped by the kernel) until it is in the foreground again and puts
  /// the terminal back into raw mode. False when the terminal cannot be
  /// had any more.
  bool retake();

 private:
  bool engaged_ = false;
  bool input_taken_ = false;
};

}  // namespace quiplet
