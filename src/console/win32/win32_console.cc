// The console of a Windows program: the screen model written to the
// console's cells, keys read as input events.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "console/detached_console.h"
#include "console/screen_console.h"
#include "console/shown_cells.h"
#include "console/terminal.h"
#include "console/terminal_mode.h"
#include "console/win32/console_guard.h"
#include "console/win32/console_keys.h"
#include "console/win32/cp437_wide.h"

namespace quiplet {
namespace {

// On the PC the top bit of an attribute is blinking (or a bright
// background), never a colour the program's own text should inherit.
constexpr WORD BLINK_BIT = 0x80;

/// The visible part of the console's buffer.
SMALL_RECT visible_window(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output, &info)) {
    return SMALL_RECT{0, 0, 79, 24};
  }
  return info.srWindow;
}

class Win32Console final : public ScreenConsole {
 public:
  Win32Console(HANDLE input, HANDLE output, std::unique_ptr<ConsoleGuard> guard,
               ConsoleLayout layout, uint8_t normal_attribute)
      : ScreenConsole(layout, normal_attribute),
        input_(input),
        output_(output),
        guard_(std::move(guard)),
        window_(visible_window(output)) {}

  ~Win32Console() override {
    give_back();
    CloseHandle(input_);
    CloseHandle(output_);
  }
  Win32Console(const Win32Console&) = delete;
  Win32Console& operator=(const Win32Console&) = delete;

  void give_back() override {
    if (given_back_) {
      return;
    }
    // Only a program that drew owns the screen; otherwise the text on it
    // is someone else's and stays as it is.
    if (drew_) {
      render_changes();
      leave_cursor_on_clean_line();
    }
    guard_->restore();
    given_back_ = true;
  }

  void set_cursor_shape(CursorShape shape) override {
    // The cursor the guard gave back is the user's.
    if (given_back_) {
      return;
    }
    render_changes();
    CONSOLE_CURSOR_INFO cursor{guard_->cursor_size(), shape == CursorShape::normal};
    SetConsoleCursorInfo(output_, &cursor);
  }

  // The console's own fill calls blank the whole window, wider or taller
  // than the screen model as it may be, in the current attribute.
  void clear_screen() override {
    screen().clear();
    if (given_back_) {
      return;
    }
    window_ = visible_window(output_);
    const DWORD width = static_cast<DWORD>(window_.Right - window_.Left + 1);
    for (SHORT row = window_.Top; row <= window_.Bottom; ++row) {
      DWORD done = 0;
      const COORD start{window_.Left, row};
      FillConsoleOutputCharacterW(output_, L' ', width, start, &done);
      FillConsoleOutputAttribute(output_, screen().attribute(), width, start, &done);
    }
    shown_.fill(screen(), Cell{' ', screen().attribute()});
    drew_ = true;
    place_cursor();
  }

 private:
  void show_before_keys() override { render_changes(); }

  void read_more_keys() override {
    INPUT_RECORD event;
    DWORD count = 0;
    if (given_back_ || !ReadConsoleInputW(input_, &event, 1, &count)) {
      // The console is gone or given back: nobody can press a key any more.
      lose_input();
    } else if (count == 1 && event.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      note_resize();
    } else if (count == 1) {
      queue_keys(keys_of(event));
    }
  }

  /// A resize may move the window or wipe the buffer: draw everything anew
  /// where the window now is. The screen keeps its size; it is the video
  /// mode's.
  void note_resize() {
    if (!drew_) {
      return;
    }
    window_ = visible_window(output_);
    shown_.forget();
    render_changes();
  }

  /// Writes the cells that differ from what the console shows, one run of
  /// a row at a time, then puts the cursor where the model has it.
  void render_changes() {
    if (!drew_ || given_back_) {
      return;
    }
    shown_.draw_changes(screen(), screen().columns(), screen().rows(),
                        [&](int row, int first, int last) { write_run(row, first, last); });
    ring_bells();
    place_cursor();
  }

  void write_run(int row, int first, int last) {
    run_.clear();
    for (int column = first; column <= last; ++column) {
      const Cell& cell = screen().at(column, row);
      CHAR_INFO shown{};
      shown.Char.UnicodeChar = cp437_wide(cell.ch);
      shown.Attributes = cell.attr;
      run_.push_back(shown);
    }
    const SHORT left = static_cast<SHORT>(window_.Left + first - 1);
    const SHORT top = static_cast<SHORT>(window_.Top + row - 1);
    SMALL_RECT target{left, top, static_cast<SHORT>(window_.Left + last - 1), top};
    const COORD size{static_cast<SHORT>(run_.size()), 1};
    WriteConsoleOutputW(output_, run_.data(), size, COORD{0, 0}, &target);
  }

  void ring_bells() {
    while (bells_rung_ < screen().bells()) {
      DWORD written = 0;
      WriteConsoleW(output_, L"\a", 1, &written, nullptr);
      ++bells_rung_;
    }
  }

  void place_cursor() {
    const COORD at{static_cast<SHORT>(window_.Left + screen().cursor_column() - 1),
                   static_cast<SHORT>(window_.Top + screen().cursor_row() - 1)};
    SetConsoleCursorPosition(output_, at);
  }

  /// The cursor at column 1 of its row, or of the row below when the row
  /// holds text after column 1, so that what others write next starts on
  /// a clean line.
  void leave_cursor_on_clean_line() {
    int row = screen().cursor_row();
    if (screen().cursor_column() > 1 && row < screen().rows()) {
      ++row;
    }
    const COORD at{window_.Left, static_cast<SHORT>(window_.Top + row - 1)};
    SetConsoleCursorPosition(output_, at);
  }

  HANDLE input_;
  HANDLE output_;
  std::unique_ptr<ConsoleGuard> guard_;
  SMALL_RECT window_;
  /// What the console shows of the screen; unknown after a resize.
  ShownCells shown_;
  /// The cells of the run being written, kept for the next.
  std::vector<CHAR_INFO> run_;
  /// The screen was cleared at least once, so the program owns the window.
  bool drew_ = false;
  bool given_back_ = false;
  int bells_rung_ = 0;
};

/// The user's own colours: the attribute of the cell under the cursor at
/// start-up, where the shell's next text would go, in the colours `color`
/// or the window's properties chose.
uint8_t normal_attribute(HANDLE output, const CONSOLE_SCREEN_BUFFER_INFO& buffer) {
  WORD attribute = 0;
  DWORD read = 0;
  if (!ReadConsoleOutputAttribute(output, &attribute, 1, buffer.dwCursorPosition, &read) ||
      read != 1) {
    // A console whose cells cannot be read is taken to show the PC's own.
    return NORMAL_ATTRIBUTE;
  }
  return static_cast<uint8_t>(attribute & 0xFF & ~BLINK_BIT);
}

HANDLE open_console_device(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

std::unique_ptr<Console> open_console(const Environment& environment) {
  // The console itself rather than the standard handles, so the screen
  // shows and keys come even when those are redirected.
  const HANDLE input = open_console_device(L"CONIN$");
  const HANDLE output = open_console_device(L"CONOUT$");
  auto guard = std::make_unique<ConsoleGuard>();
  CONSOLE_SCREEN_BUFFER_INFO buffer;
  if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE ||
      !GetConsoleScreenBufferInfo(output, &buffer) || !guard->engage(input, output)) {
    if (input != INVALID_HANDLE_VALUE) {
      CloseHandle(input);
    }
    if (output != INVALID_HANDLE_VALUE) {
      CloseHandle(output);
    }
    return std::make_unique<DetachedConsole>();
  }
  // The video mode follows the buffer's width, as the PC's follows its
  // columns, and the window's height; the console always has colours.
  const int rows = buffer.srWindow.Bottom - buffer.srWindow.Top + 1;
  const ConsoleLayout layout =
      choose_layout(buffer.dwSize.X, rows,
                    user_declines_color(environment) ? Palette::black_and_white : Palette::color);
  return std::make_unique<Win32Console>(input, output, std::move(guard), layout,
                                        normal_attribute(output, buffer));
}

bool standard_output_shows_colors(const Environment& /*environment*/) {
  // The console's virtual-terminal mode is left as the shell set it: a
  // console without it would show the sequences as text.
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) &&
         (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace quiplet
