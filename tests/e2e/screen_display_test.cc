// The box on the terminal: the prompt, the keys, and how the terminal is
// left. Its colours and its place for each width, case by case, are in
// slow/box_colours_and_sizes_test.cc.
#include <gtest/gtest.h>

#include <sstream>

#include "expected.h"
#include "file_state.h"
#include "picture.h"
#include "tmux_session.h"
#include "waiting_program.h"

namespace e2e {
namespace {

/// The prompt's last word: every draw of the prompt writes it in one piece
/// (the blanks between words may be skipped by cursor moves).
constexpr const char* PROMPT_END = "exit...";

/// The terminal is in its ordinary line mode: the settings are exactly those
/// from before the run, and line editing, echo and signal keys are on.
void expect_terminal_restored(const TmuxSession& tmux) {
  EXPECT_EQ(terminal_left_changed(tmux), "");
}

bool same_rows(const Screen& a, const Screen& b, int first, int last) {
  for (int row = first; row <= last; ++row) {
    for (int column = 1; column <= a.width; ++column) {
      const Cell& x = a.at(column, row);
      const Cell& y = b.at(column, row);
      if (x.text != y.text || x.shown_fg() != y.shown_fg() || x.bg != y.bg) {
        return false;
      }
    }
  }
  return true;
}

TEST(ScreenDisplay, BoxAndPromptStandAloneAndEscLeavesThemWithTheTerminalRestored) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  const std::vector<std::string> taglines = {
      "Carpe diem",
      "Time flies like an arrow; fruit flies like a banana.",
      std::string(72, 'W'),
  };
  write_file(tmux.work() / "TAGLINES.TXT", tagline_file(taglines));
  tmux.start_program({.read_a_line_after = true});

  ASSERT_TRUE(tmux.wait_for_screen(prompt_shown)) << tmux.capture_text();
  Screen shown = tmux.capture_screen();
  ScreenCheck check = check_tagline_picture(shown, "carpe-time-w72", 3);
  EXPECT_EQ(check.mismatches, "");
  EXPECT_FALSE(tmux.cursor_visible()) << "the cursor shows while the program waits";

  expect_esc_ends_the_run(tmux);

  // A line typed now is echoed by the terminal itself and read whole.
  tmux.send_text("typed-line");
  tmux.send_key("Enter");
  ASSERT_TRUE(tmux.wait_for_text("status=0")) << tmux.capture_text();
  Screen after = tmux.capture_screen();
  EXPECT_EQ(count_of(after.text(), "typed-line"), 1u) << after.text();
  EXPECT_EQ(read_file(tmux.harness() / "typed.txt"), "typed-line\n");
  EXPECT_TRUE(same_rows(after, shown, 1, 17)) << "the box or the prompt did not stay:\n"
                                              << after.text();
}

TEST(ScreenDisplay, EnterDrawsAnotherBoxEachTime) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  const std::vector<std::string> taglines = {"First of three", "Second of three, somewhat longer",
                                             "Third"};
  write_file(tmux.work() / "TAGLINES.TXT", tagline_file(taglines));
  tmux.start_output_log();
  tmux.start_program({});
  for (size_t pass = 1; pass <= 3; ++pass) {
    ASSERT_TRUE(tmux.wait_for_screen([&](const Screen& s) {
      return count_of(tmux.output_log(), PROMPT_END) == pass && prompt_shown(s) &&
             check_tagline_picture(s, "first-second-third", 3).mismatches.empty();
    })) << "pass "
        << pass << ": "
        << check_tagline_picture(tmux.capture_screen(), "first-second-third", 3).mismatches;
    if (pass < 3) {
      tmux.send_key("Enter");
    }
  }
  tmux.send_key("Escape");
  EXPECT_EQ(tmux.wait_for_exit(), 0);
}

TEST(Keys, OnlyEnterAndEscAct) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  const std::vector<std::string> taglines = {"The only line there is"};
  write_file(tmux.work() / "TAGLINES.TXT", tagline_file(taglines));
  tmux.start_output_log();
  tmux.start_program({});
  ASSERT_TRUE(tmux.wait_for_screen([&](const Screen& s) {
    return prompt_shown(s) && count_of(tmux.output_log(), PROMPT_END) == 1;
  })) << tmux.capture_text();
  const Screen first = tmux.capture_screen();
  ASSERT_EQ(check_tagline_picture(first, "only-line", 1).mismatches, "");

  // Keys that must be passed over. Had one acted as Enter, the prompt would
  // be written more often than the Enters sent; had one acted as Esc, the
  // program would be gone before the Enter and the last letter would land
  // on the shell's command line.
  auto send_ignored_keys = [&] {
    tmux.send_key("F1");
    tmux.send_key("Up");
    tmux.send_key("C-c");
    tmux.send_key("Space");
    tmux.send_key("Down");
    tmux.send_key("BTab");
    tmux.send_text("aQ7?");
  };
  send_ignored_keys();
  tmux.send_key("Enter");
  // One line: the redrawn screen is the same box again.
  ASSERT_TRUE(tmux.wait_for_screen([&](const Screen& s) {
    return count_of(tmux.output_log(), PROMPT_END) == 2 && s == first;
  })) << "no redraw after Enter, or a different screen:\n"
      << tmux.capture_text();

  send_ignored_keys();
  tmux.send_key("Escape");
  std::optional<int> status = tmux.wait_for_exit();
  ASSERT_TRUE(status) << tmux.capture_text();
  EXPECT_EQ(*status, 0);
  // The terminal echoes input in order: once this shows, any key left over
  // from the program's run would have shown before it.
  tmux.send_text("#end-of-keys");
  ASSERT_TRUE(tmux.wait_for_text("#end-of-keys")) << tmux.capture_text();
  std::string log = tmux.output_log();
  EXPECT_EQ(count_of(log, PROMPT_END), 2u);
  Screen last = tmux.capture_screen();
  EXPECT_TRUE(same_rows(last, first, 1, 17)) << last.text();
  EXPECT_EQ(last.text().find("aQ7"), std::string::npos) << "keys outlived the program:\n"
                                                        << last.text();
}

TEST(ScreenDisplay, EscapeSequencesInATaglineShowAsGlyphsAndDoNothing) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  // Clear the screen, move the cursor, turn the text red, set the window
  // title, and ask the terminal to answer with the cursor's position; each
  // with the letter after it, which the program's own output never has.
  const std::vector<std::string> sequences = {"\x1b[2JB", "\x1b[5;5HC", "\x1b[31mD",
                                              "\x1b]0;pwned\aE", "\x1b[6nF"};
  std::string tagline = "A";
  for (const std::string& sequence : sequences) {
    tagline += sequence;
  }
  write_file(tmux.work() / "TAGLINES.TXT", tagline_file({tagline}));
  const TreeState before = tree_state(tmux.work());
  const std::string title = tmux.display("#{pane_title}");
  tmux.start_output_log();
  tmux.start_program({});
  ASSERT_TRUE(tmux.wait_for_screen(prompt_shown)) << tmux.capture_text();
  // Every cell: the glyphs in the box, and nothing moved, cleared or
  // coloured anywhere else.
  EXPECT_EQ(check_tagline_picture(tmux.capture_screen(), "escape-sequences", 1).mismatches, "");
  EXPECT_EQ(tmux.display("#{pane_title}"), title);
  tmux.send_key("Escape");
  EXPECT_EQ(tmux.wait_for_exit(), 0);
  EXPECT_EQ(tmux.display("#{pane_title}"), title);
  // None of them ever reached the terminal, so it had nothing to answer.
  std::string log = tmux.output_log();
  for (const std::string& sequence : sequences) {
    EXPECT_EQ(log.find(sequence), std::string::npos) << testing::PrintToString(sequence);
  }
  expect_terminal_restored(tmux);
  EXPECT_EQ(unexpected_changes(before, tree_state(tmux.work()), {"quiplet.cfg"}), "");
}

}  // namespace
}  // namespace e2e
