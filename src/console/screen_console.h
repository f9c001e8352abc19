// What the consoles on a real display share: the screen model the program
// draws into, the video mode chosen at start-up, and the keys waiting to be
// handed out one at a time. How the model reaches the display and how
// keys are read is each console's own.
#pragma once

#include <cstdint>
#include <deque>
#include <span>

#include "console/console.h"
#include "console/screen.h"
#include "console/terminal_mode.h"

namespace quiplet {

class ScreenConsole : public Console {
 public:
  ScreenConsole(const ConsoleLayout& layout, uint8_t normal_attribute)
      : video_mode_(layout.video_mode), screen_(layout.columns, layout.rows, normal_attribute) {}

  bool attached() const final { return true; }
  int query_video_mode() final { return video_mode_; }
  void set_text_background(int color) final { screen_.set_background(color); }
  void set_text_color(int color) final { screen_.set_color(color); }
  void restore_normal_attribute() final { screen_.restore_normal(); }
  void move_cursor(int column, int row) final { screen_.move_cursor(column, row); }
  void put_text(std::string_view text) final { screen_.put_text(text); }

  /// Shows what was drawn, then hands out the keys read, one at a time;
  /// Esc once no more keys can come.
  Key read_key() final;

 protected:
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

  /// Makes the display show what was drawn, before the wait for keys.
  virtual void show_before_keys() = 0;
  /// Reads what input there is, waiting for it when need be: queues the
  /// keys it makes, or loses the input.
  virtual void read_more_keys() = 0;

  void queue_keys(std::span<const Key> keys) {
    queued_keys_.insert(queued_keys_.end(), keys.begin(), keys.end());
  }
  /// Nobody can press a key any more: every key from now on is Esc.
  void lose_input() { input_gone_ = true; }
  bool input_gone() const { return input_gone_; }

 private:
  int video_mode_;
  Screen screen_;
  std::deque<Key> queued_keys_;
  bool input_gone_ = false;
};

}  // namespace quiplet
