#include "console/screen_console.h"

#include "console/keys.h"

namespace quiplet {

int ScreenConsole::read_key() {
  show_before_keys();
  for (;;) {
    if (!queued_keys_.empty()) {
      const int key = queued_keys_.front();
      queued_keys_.pop_front();
      return key;
    }
    if (input_gone_) {
      return KEY_ESC;
    }
    read_more_keys();
  }
}

}  // namespace quiplet
