/*
 * Checks a screen for the prompt, counts a text's occurrences, and presses Esc, then checks how
 * the run ended.
 */
#include "waiting_program.h"

#include <gtest/gtest.h>

#include <optional>

#include "expected.h"

namespace e2e {

bool prompt_shown(const Screen& screen) {
  return screen.row_text(17).find(PROMPT) != std::string::npos;
}

size_t count_of(const std::string& text, const std::string& what) {
  size_t count = 0;
  // Searching again from at + 1 counts overlapping matches: "aa" stands in "aaa" twice.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

void expect_esc_ends_the_run(TmuxSession& tmux) {
  tmux.send_key("Escape");
  std::optional<int> status = tmux.wait_for_exit();
  // A failed ASSERT returns from this helper only; the calling test carries on.
  ASSERT_TRUE(status) << "Esc did not end the program:\n" << tmux.capture_text();
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(tmux.wait_for_cursor_visible());
  EXPECT_EQ(terminal_left_changed(tmux), "");
}

}  // namespace e2e
