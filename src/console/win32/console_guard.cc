#include "console/win32/console_guard.h"

namespace quiplet {
namespace {

// The guard in charge, for the control handler, which runs on a thread of
// its own.
std::atomic<ConsoleGuard*> active_guard{nullptr};

BOOL WINAPI restore_on_control(DWORD) {
  if (ConsoleGuard* guard = active_guard.load()) {
    guard->restore();
  }
  // Not handled here: the system's own handling ends the process as usual.
  return FALSE;
}

}  // namespace

bool ConsoleGuard::engage(HANDLE input, HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO buffer;
  if (!GetConsoleMode(input, &input_mode_) || !GetConsoleCursorInfo(output, &cursor_) ||
      !GetConsoleScreenBufferInfo(output, &buffer)) {
    return false;
  }
  input_ = input;
  output_ = output;
  attribute_ = buffer.wAttributes;
  engaged_.store(true);
  active_guard.store(this);
  SetConsoleCtrlHandler(restore_on_control, TRUE);
  // No line editing, no echo, no Ctrl+C handling, no mouse, no terminal
  // sequences: key events as they come, and resizes.
  SetConsoleMode(input, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
                            (input_mode_ & (ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE)));
  return true;
}

ConsoleGuard::~ConsoleGuard() {
  restore();
  // Taken off here, never from inside the handler: the system may still be
  // walking its list of handlers then.
  ConsoleGuard* self = this;
  if (active_guard.compare_exchange_strong(self, nullptr)) {
    SetConsoleCtrlHandler(restore_on_control, FALSE);
  }
}

void ConsoleGuard::restore() {
  if (!engaged_.exchange(false)) {
    return;
  }
  SetConsoleMode(input_, input_mode_);
  SetConsoleCursorInfo(output_, &cursor_);
  SetConsoleTextAttribute(output_, attribute_);
}

}  // namespace quiplet
