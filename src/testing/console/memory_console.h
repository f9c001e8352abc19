// A console for tests: a screen model and a script of keys.
#pragma once

#include <deque>

#include "console/console.h"
#include "console/screen.h"

namespace quiplet {

class MemoryConsole : public Console {
 public:
  explicit MemoryConsole(int video_mode = MODE_COLOR80, int columns = 80, int rows = 25,
                         uint8_t normal_attr = NORMAL_ATTRIBUTE)
      : mode_(video_mode), screen_(columns, rows, normal_attr) {}

  bool attached() const override { return !detached; }
  int query_video_mode() override { return mode_; }
  void set_cursor_shape(CursorShape shape) override { cursor = shape; }
  void clear_screen() override { screen_.clear(); }
  void set_text_background(int color) override { screen_.set_background(color); }
  void set_text_color(int color) override { screen_.set_color(color); }
  void restore_normal_attribute() override { screen_.restore_normal(); }
  void move_cursor(int column, int row) override { screen_.move_cursor(column, row); }
  void put_text(std::string_view text) override { screen_.put_text(text); }
  /// Takes the next scripted key; when the script runs out, Esc, so that a
  /// test can never hang.
  Key read_key() override {
    ++keys_read;
    if (keys.empty()) {
      return Key::esc;
    }
    const Key key = keys.front();
    keys.pop_front();
    return key;
  }

  void give_back() override { given_back = true; }

  const Screen& screen() const { return screen_; }

  std::deque<Key> keys;
  /// Plays a run without a terminal.
  bool detached = false;
  int keys_read = 0;
  CursorShape cursor = CursorShape::normal;
  bool given_back = false;

 private:
  int mode_;
  Screen screen_;
};

}  // namespace quiplet
