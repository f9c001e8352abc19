// The console of a Windows program: the screen model written to the
// console's cells, keys read as input events.
#include <windows.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "console/detached_console.h"
#include "console/keys.h"
#include "console/screen.h"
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

class Win32Console final : public Console {
 public:
  Win32Console(HANDLE input, HANDLE output, std::unique_ptr<ConsoleGuard> guard,
               ConsoleLayout layout, uint8_t normal_attribute)
      : input_(input),
        output_(output),
        guard_(std::move(guard)),
        video_mode_(layout.video_mode),
        screen_(layout.columns, layout.rows, normal_attribute),
        window_(visible_window(output)) {}

  ~Win32Console() override {
    // Only a program that drew owns the screen; otherwise the text on it
    // is someone else's and stays as it is.
    if (drew_) {
      render_changes();
      leave_cursor_on_clean_line();
    }
    guard_->restore();
    CloseHandle(input_);
    CloseHandle(output_);
  }
  Win32Console(const Win32Console&) = delete;
  Win32Console& operator=(const Win32Console&) = delete;

  bool attached() const override { return true; }
  int query_video_mode() override { return video_mode_; }

  void set_cursor_shape(CursorShape shape) override {
    render_changes();
    CONSOLE_CURSOR_INFO cursor{guard_->cursor_size(), shape == CursorShape::normal};
    SetConsoleCursorInfo(output_, &cursor);
  }

  // The console's own fill calls blank the whole window, wider or taller
  // than the screen model as it may be, in the current attribute.
  void clear_screen() override {
    screen_.clear();
    window_ = visible_window(output_);
    const DWORD width = static_cast<DWORD>(window_.Right - window_.Left + 1);
    for (SHORT row = window_.Top; row <= window_.Bottom; ++row) {
      DWORD done = 0;
      const COORD start{window_.Left, row};
      FillConsoleOutputCharacterW(output_, L' ', width, start, &done);
      FillConsoleOutputAttribute(output_, screen_.attribute(), width, start, &done);
    }
    shown_.assign(static_cast<size_t>(screen_.columns()) * screen_.rows(),
                  Cell{' ', screen_.attribute()});
    drew_ = true;
    place_cursor();
  }

  void set_text_background(int color) override { screen_.set_background(color); }
  void set_text_color(int color) override { screen_.set_color(color); }
  void restore_normal_attribute() override { screen_.restore_normal(); }
  void move_cursor(int column, int row) override { screen_.move_cursor(column, row); }
  void put_text(std::string_view text) override { screen_.put_text(text); }

  int read_key() override {
    render_changes();
    for (;;) {
      if (!queued_keys_.empty()) {
        const int key = queued_keys_.front();
        queued_keys_.pop_front();
        return key;
      }
      if (input_gone_) {
        return KEY_ESC;
      }
      INPUT_RECORD event;
      DWORD count = 0;
      if (!ReadConsoleInputW(input_, &event, 1, &count)) {
        // The console is gone: nobody can press a key any more.
        input_gone_ = true;
      } else if (count == 1 && event.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        note_resize();
      } else if (count == 1) {
        const std::vector<int> codes = key_codes(event);
        queued_keys_.insert(queued_keys_.end(), codes.begin(), codes.end());
      }
    }
  }

 private:
  /// A resize may move the window or wipe the buffer: draw everything anew
  /// where the window now is. The screen keeps its size; it is the video
  /// mode's.
  void note_resize() {
    if (!drew_) {
      return;
    }
    window_ = visible_window(output_);
    shown_.clear();
    render_changes();
  }

  /// Writes the cells that differ from what the console shows, one run of
  /// a row at a time, then puts the cursor where the model has it.
  void render_changes() {
    if (!drew_) {
      return;
    }
    const int columns = screen_.columns();
    const bool all = shown_.empty();
    if (all) {
      shown_.assign(static_cast<size_t>(columns) * screen_.rows(), Cell{});
    }
    std::vector<CHAR_INFO> cells(static_cast<size_t>(columns));
    for (int row = 1; row <= screen_.rows(); ++row) {
      int first = 0;
      int last = -1;
      for (int column = 1; column <= columns; ++column) {
        const Cell& cell = screen_.at(column, row);
        Cell& shown = shown_[static_cast<size_t>(row - 1) * columns + (column - 1)];
        if (all || !(cell == shown)) {
          if (first == 0) {
            first = column;
          }
          last = column;
          shown = cell;
        }
        cells[column - 1].Char.UnicodeChar = cp437_wide(cell.ch);
        cells[column - 1].Attributes = cell.attr;
      }
      if (first != 0) {
        write_run(cells, row, first, last);
      }
    }
    ring_bells();
    place_cursor();
  }

  void write_run(const std::vector<CHAR_INFO>& cells, int row, int first, int last) {
    const SHORT left = static_cast<SHORT>(window_.Left + first - 1);
    const SHORT top = static_cast<SHORT>(window_.Top + row - 1);
    SMALL_RECT target{left, top, static_cast<SHORT>(window_.Left + last - 1), top};
    const COORD size{static_cast<SHORT>(cells.size()), 1};
    const COORD from{static_cast<SHORT>(first - 1), 0};
    WriteConsoleOutputW(output_, cells.data(), size, from, &target);
  }

  void ring_bells() {
    while (bells_rung_ < screen_.bells()) {
      DWORD written = 0;
      WriteConsoleW(output_, L"\a", 1, &written, nullptr);
      ++bells_rung_;
    }
  }

  void place_cursor() {
    const COORD at{static_cast<SHORT>(window_.Left + screen_.cursor_column() - 1),
                   static_cast<SHORT>(window_.Top + screen_.cursor_row() - 1)};
    SetConsoleCursorPosition(output_, at);
  }

  /// The cursor at column 1 of its row, or of the row below when the row
  /// holds text after column 1, so that what others write next starts on
  /// a clean line.
  void leave_cursor_on_clean_line() {
    int row = screen_.cursor_row();
    if (screen_.cursor_column() > 1 && row < screen_.rows()) {
      ++row;
    }
    const COORD at{window_.Left, static_cast<SHORT>(window_.Top + row - 1)};
    SetConsoleCursorPosition(output_, at);
  }

  HANDLE input_;
  HANDLE output_;
  std::unique_ptr<ConsoleGuard> guard_;
  int video_mode_;
  Screen screen_;
  SMALL_RECT window_;
  /// What the console shows of the screen, row by row; empty when unknown.
  std::vector<Cell> shown_;
  /// The screen was cleared at least once, so the program owns the window.
  bool drew_ = false;
  int bells_rung_ = 0;
  std::deque<int> queued_keys_;
  bool input_gone_ = false;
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

}  // namespace quiplet
