// What can happen to the terminal around a waiting program: no standard
// input, a window resized under it, the pane killed. It keeps waiting,
// ends on Esc with the terminal as it found it, or ends when the terminal
// is gone.
#include <gtest/gtest.h>

#include <cstdlib>

#include "expected.h"
#include "file_state.h"
#include "picture.h"
#include "tmux_session.h"
#include "waiting_program.h"

namespace e2e {
namespace {

/// Where a process stands, as the kernel tells it.
std::string process_report(int pid) {
  std::string report;
  const std::string proc = "/proc/" + std::to_string(pid) + "/";
  for (const char* name : {"stat", "wchan", "syscall", "stack"}) {
    report += std::string(name) + ": " + read_file(proc + name) + "\n";
  }
  return report;
}

const std::vector<std::string> TAGLINES = {"Keys come from the terminal itself"};

class StandardInput : public testing::TestWithParam<const char*> {};

// Keys are read from the terminal, not from standard input, so a run
// without one behaves as any other.
TEST_P(StandardInput, ElsewhereTheRunIsAsUsual) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  write_file(tmux.work() / "TAGLINES.TXT", tagline_file(TAGLINES));
  const TreeState before = tree_state(tmux.work());
  tmux.start_program({.redirect = GetParam()});
  ASSERT_TRUE(tmux.wait_for_screen(prompt_shown)) << tmux.capture_text();
  EXPECT_EQ(check_tagline_picture(tmux.capture_screen(), "keys-from-terminal", 1).mismatches, "");
  expect_esc_ends_the_run(tmux);
  EXPECT_EQ(unexpected_changes(before, tree_state(tmux.work()), {"quiplet.cfg"}), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, StandardInput, testing::Values("<&-", "< /dev/null"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return info.index == 0 ? std::string("Closed") : std::string("DevNull");
                         });

TEST(TerminalEvents, ResizedWhileWaitingItRedrawsAndStillWaits) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  write_file(tmux.work() / "TAGLINES.TXT", tagline_file(TAGLINES));
  const TreeState before = tree_state(tmux.work());
  tmux.start_output_log();
  tmux.start_program({});
  ASSERT_TRUE(tmux.wait_for_screen(prompt_shown)) << tmux.capture_text();
  std::optional<int> pid = tmux.program_pid();
  ASSERT_TRUE(pid);

  // Each resize makes the program draw the prompt again, as much of it as
  // the window holds; that it did shows it took the resize and lived.
  const std::string prompt_start = "Press";
  for (auto [columns, rows] : {std::pair{40, 20}, std::pair{120, 50}}) {
    size_t drawn = count_of(tmux.output_log(), prompt_start);
    ASSERT_TRUE(tmux.resize(columns, rows)) << columns << "x" << rows;
    ASSERT_TRUE(tmux.wait_for_screen([&](const Screen&) {
      return count_of(tmux.output_log(), prompt_start) > drawn;
    })) << "no redraw at "
        << columns << "x" << rows << ":\n"
        << tmux.capture_text();
    EXPECT_TRUE(process_running(*pid)) << "the program ended at " << columns << "x" << rows;
    EXPECT_FALSE(tmux.wait_for_exit(std::chrono::milliseconds(0)));
  }
  // With room enough, the whole screen is back where it was.
  EXPECT_TRUE(tmux.wait_for_screen([](const Screen& s) {
    return prompt_shown(s) && s.row_text(7).find(TAGLINES.front()) != std::string::npos;
  })) << tmux.capture_text();

  expect_esc_ends_the_run(tmux);
  EXPECT_EQ(unexpected_changes(before, tree_state(tmux.work()), {"quiplet.cfg"}), "");
}

class PaneKilled : public testing::TestWithParam<bool> {};

// The terminal hangs up: the program ends, by the signal or, when that is
// ignored, because no key can come any more. What the terminal is left in
// no longer matters.
TEST_P(PaneKilled, TheProgramEndsAndLeavesNoProcess) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  write_file(tmux.work() / "TAGLINES.TXT", tagline_file(TAGLINES));
  const TreeState before = tree_state(tmux.work());
  // A leak check at the exit stops the process by ptrace; the SIGCONT that
  // comes with a hang-up can cancel that stop and leave the checker waiting
  // for ever. Every other run is checked for leaks.
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string no_leak_check =
      "ASAN_OPTIONS=" + (asan ? std::string(asan) + ":" : std::string()) + "detect_leaks=0";
  tmux.start_program({.ignore_hangup = GetParam(), .env = {no_leak_check}});
  ASSERT_TRUE(tmux.wait_for_screen(prompt_shown)) << tmux.capture_text();
  std::optional<int> pid = tmux.program_pid();
  ASSERT_TRUE(pid);
  ASSERT_TRUE(process_running(*pid));
  tmux.kill_pane();
  EXPECT_TRUE(wait_for_process_gone(*pid)) << "the program outlived its terminal:\n"
                                           << process_report(*pid);
  EXPECT_EQ(unexpected_changes(before, tree_state(tmux.work()), {"quiplet.cfg"}), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, PaneKilled, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("HangUpIgnored") : std::string("HangUp");
                         });

}  // namespace
}  // namespace e2e
