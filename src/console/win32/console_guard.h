// Holds what the program changes on the Windows console (input mode,
// cursor, text attribute) and puts it back at every end: when the guard is
// destroyed, and from the console's control handler when Ctrl+Break, a
// Ctrl+C the console delivers anyway, the window being closed, a log-off or
// a shut-down ends the process.
#pragma once

#include <windows.h>

#include <atomic>

namespace quiplet {

class ConsoleGuard {
 public:
  ConsoleGuard() = default;
  ~ConsoleGuard();
  ConsoleGuard(const ConsoleGuard&) = delete;
  ConsoleGuard& operator=(const ConsoleGuard&) = delete;

  /// Saves the console's state and switches input to single key events
  /// with Ctrl+C as a key and window size changes reported. False, with
  /// nothing changed, when `input` or `output` is not a console.
  bool engage(HANDLE input, HANDLE output);
  /// Puts back what engage() saved; once only, whichever end comes first.
  /// Safe from the control handler's thread.
  void restore();
  /// The cursor's size as it was, for showing it again.
  DWORD cursor_size() const { return cursor_.dwSize; }

 private:
  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE output_ = INVALID_HANDLE_VALUE;
  DWORD input_mode_ = 0;
  CONSOLE_CURSOR_INFO cursor_{};
  WORD attribute_ = 0;
  std::atomic<bool> engaged_{false};
};

}  // namespace quiplet
