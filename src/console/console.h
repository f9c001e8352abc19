// The PC text screen and keyboard as the program uses them.
#pragma once

#include <cstdint>
#include <string_view>

namespace quiplet {

enum class CursorShape { hidden, normal };

/// Video modes as a PC reports them. The program tells only the
/// black-and-white ones (0 and 2) from the rest.
enum VideoMode : int {
  MODE_BW40 = 0,
  MODE_COLOR40 = 1,
  MODE_BW80 = 2,
  MODE_COLOR80 = 3,
  MODE_COLOR80_TALL = 64,
};

/// The width of the wide text modes: what the box is centred in and what a
/// terminal of unknown size is taken to be.
constexpr int WIDE_COLUMNS = 80;

/// The keys the program tells apart: the two it answers to, and any other,
/// which it passes over.
enum class Key { enter, esc, other };

/// Positions are 1-based (column, row). Attributes are PC attributes:
/// foreground in bits 0-3, background in bits 4-6, blink in bit 7.
class Console {
 public:
  virtual ~Console() = default;
  /// False when there is no terminal: every other call then does nothing
  /// and read_key() returns Esc at once.
  virtual bool attached() const = 0;
  virtual int query_video_mode() = 0;
  virtual void set_cursor_shape(CursorShape shape) = 0;
  /// Blanks every cell in the current attribute; the cursor goes to (1, 1).
  virtual void clear_screen() = 0;
  /// Bits 4-6 of the current attribute take `color` (0-7).
  virtual void set_text_background(int color) = 0;
  /// Bits 0-3 take `color` (0-15) and the blink bit is cleared.
  virtual void set_text_color(int color) = 0;
  virtual void restore_normal_attribute() = 0;
  /// A position off the screen is ignored.
  virtual void move_cursor(int column, int row) = 0;
  /// Writes bytes as code-page-437 glyphs from the cursor, wrapping and
  /// scrolling; 10, 13, 8 and 7 act instead of showing.
  virtual void put_text(std::string_view text) = 0;
  /// Makes the terminal show what was drawn so far, before the program
  /// writes elsewhere (an output file that may be the terminal itself).
  /// The wait for a key does this by itself.
  virtual void flush() {}
  /// Gives the terminal back as it was found, before the run writes a
  /// message and ends: what was drawn stays on it, with the cursor on a
  /// clean line below, so the message reads as ordinary text after it.
  /// Nothing is drawn and no key is read afterwards. The end of the run
  /// does the same, so a console given back early is left alone then.
  virtual void give_back() {}
  /// Waits for one key. The terminal going away reads as Esc.
  virtual Key read_key() = 0;
};

}  // namespace quiplet
