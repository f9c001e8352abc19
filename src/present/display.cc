#include "present/display.h"

#include <string>

#include "platform/message_table.h"

namespace quiplet {

namespace {

constexpr int BOX_TOP_ROW = 5;
constexpr int PROMPT_COLUMN = 16;
constexpr int PROMPT_ROW = 17;

void draw_box_rows(Console& console, const TaglineBox& box) {
  for (size_t i = 0; i < box.rows.size(); ++i) {
    console.move_cursor(box.box_left, BOX_TOP_ROW + static_cast<int>(i));
    console.put_text(box.rows[i]);
  }
}

void draw_prompt(Console& console) {
  console.restore_normal_attribute();
  console.move_cursor(PROMPT_COLUMN, PROMPT_ROW);
  console.put_text(std::string(message_text(Message::prompt)) + "\n");
}

/// Reads keys until Enter or Esc and returns that one. Any other key is
/// passed over without a sign.
Key wait_for_enter_or_esc(Console& console) {
  for (;;) {
    const Key key = console.read_key();
    if (key != Key::other) {
      return key;
    }
  }
}

}  // namespace

bool show_box(Console& console, const TaglineBox& box) {
  draw_box_rows(console, box);
  draw_prompt(console);
  return wait_for_enter_or_esc(console) == Key::enter;
}

}  // namespace quiplet
