/*
 * read_key makes the display show what was drawn once per call, then hands out queued keys first,
 * Esc once input is lost, and otherwise reads more keys.
 */
#include "console/screen_console.h"

namespace quiplet {

Key ScreenConsole::read_key() {
  show_before_keys();
  for (;;) {
    if (!queued_keys_.empty()) {
      const Key key = queued_keys_.front();
      queued_keys_.pop_front();
      return key;
    }
    if (input_gone_) {
      return Key::esc;
    }
    read_more_keys();
  }
}

}  // namespace quiplet
