// The console of a process without a terminal (under setsid, cron or a
// service manager): nothing to draw on and no keys to read.
#pragma once

#include "console/console.h"

namespace quiplet {

class DetachedConsole : public Console {
 public:
  bool attached() const override { return false; }
  int query_video_mode() override { return MODE_COLOR80; }
  void set_cursor_shape(CursorShape) override {}
  void clear_screen() override {}
  void set_text_background(int) override {}
  void set_text_color(int) override {}
  void restore_normal_attribute() override {}
  void move_cursor(int, int) override {}
  void put_text(std::string_view) override {}
  /// Nobody can press a key, so the program is told to leave.
  Key read_key() override { return Key::esc; }
};

}  // namespace quiplet
