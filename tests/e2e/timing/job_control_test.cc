// Job control: runs started in the background, stopped and brought back to
// the foreground. Each waits for the kernel to stop the program, so these
// are timing tests.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "expected.h"
#include "full_fifo.h"
#include "picture.h"
#include "present/title.h"
#include "quiplet_process.h"
#include "tmux_session.h"

namespace e2e {
namespace {

const std::string TITLE(quiplet::TITLE_LINE);

/// The program's command line, for typing into the interactive shell.
std::string typed_command(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& word : quiplet_command()) {
    line += single_quoted(word) + " ";
  }
  for (const std::string& arg : args) {
    line += single_quoted(arg) + " ";
  }
  return line;
}

/// The state letter of a process, as /proc shows it: T when stopped.
char process_state(int pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

bool wait_for_stopped(int pid) {
  auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
  while (process_state(pid) != 'T') {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

/// The process the interactive shell started last: its only child.
std::optional<int> shell_child(TmuxSession& tmux) {
  const std::string shell = tmux.display("#{pane_pid}");
  auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
    int pid = 0;
    if (children >> pid) {
      return pid;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

bool wait_for_file_text(const std::filesystem::path& path, std::string_view text) {
  auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
  while (read_file(path).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TEST(JobControl, RunsThatWaitForNoKeyFinishInTheBackground) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  write_file(tmux.work() / "TAGLINES.TXT", "Thirty characters, all of them\n");
  const std::string results = single_quoted((tmux.harness() / "results.txt").string());
  tmux.send_text(typed_command({"/Obox.txt"}) + "& wait $!; echo \"box=$?\" >> " + results + "; " +
                 typed_command({"--version"}) + "> version.txt & wait $!; echo \"version=$?\" >> " +
                 results + "; " + typed_command({"/Bpurple"}) +
                 "> usage.txt & wait $!; echo \"usage=$?\" >> " + results);
  tmux.send_key("Enter");
  ASSERT_TRUE(wait_for_file_text(tmux.harness() / "results.txt", "usage=")) << tmux.capture_text();
  EXPECT_EQ(read_file(tmux.harness() / "results.txt"), "box=0\nversion=0\nusage=1\n");
  tmux.send_text("jobs");
  tmux.send_key("Enter");
  EXPECT_EQ(tmux.capture_text().find("Stopped"), std::string::npos) << tmux.capture_text();
  EXPECT_EQ(file_picture_mismatches(read_file(tmux.work() / "box.txt"), "thirty-plain"), "");
  EXPECT_EQ(read_file(tmux.work() / "version.txt"), std::string(TITLE) + "\n");
}

TEST(JobControl, AScreenRunStartedInTheBackgroundWaitsForTheForeground) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  write_file(tmux.work() / "TAGLINES.TXT", "Drawn once in front\n");
  tmux.send_text(typed_command({}) + "&");
  tmux.send_key("Enter");
  std::optional<int> pid = shell_child(tmux);
  ASSERT_TRUE(pid);
  ASSERT_TRUE(wait_for_stopped(*pid)) << tmux.capture_text();
  tmux.send_text("jobs");
  tmux.send_key("Enter");
  ASSERT_TRUE(tmux.wait_for_text("Stopped")) << tmux.capture_text();
  EXPECT_EQ(tmux.capture_text().find(PROMPT), std::string::npos) << "drew while in the background";
  EXPECT_TRUE(tmux.cursor_visible());
  tmux.send_text("fg; echo \"status=$?\"");
  tmux.send_key("Enter");
  ASSERT_TRUE(tmux.wait_for_text(PROMPT)) << tmux.capture_text();
  ASSERT_TRUE(tmux.wait_for_text("Drawn once in front"));
  tmux.send_key("Escape");
  ASSERT_TRUE(tmux.wait_for_text("status=0")) << tmux.capture_text();
  EXPECT_TRUE(tmux.wait_for_cursor_visible());
}

TEST(JobControl, StopThenForegroundRedrawsAndKeysWorkAgain) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  write_file(tmux.work() / "TAGLINES.TXT", "Stopped and continued\n");
  tmux.send_text(typed_command({}));
  tmux.send_key("Enter");
  ASSERT_TRUE(tmux.wait_for_text(PROMPT)) << tmux.capture_text();
  std::optional<int> pid = shell_child(tmux);
  ASSERT_TRUE(pid);
  ASSERT_EQ(kill(*pid, SIGTSTP), 0);
  ASSERT_TRUE(tmux.wait_for_text("Stopped")) << tmux.capture_text();
  // The shell has the terminal: cursor shown, line editing on.
  EXPECT_TRUE(tmux.wait_for_cursor_visible());
  tmux.send_text("clear; fg; echo \"status=$?\"");
  tmux.send_key("Enter");
  ASSERT_TRUE(tmux.wait_for_text(PROMPT)) << tmux.capture_text();
  ASSERT_TRUE(tmux.wait_for_text("Stopped and continued"));
  EXPECT_FALSE(tmux.cursor_visible());
  const Screen redrawn = tmux.capture_screen();
  // The box of this tagline, as wide as the title's, starts at column 26.
  EXPECT_EQ(redrawn.at(26, 5).text, "┌");
  EXPECT_TRUE(WHITE_ON_CYAN.shown_by(redrawn.at(26, 5))) << describe(redrawn.at(26, 5));
  // Raw keys again: Enter draws again and Esc alone ends the run (in line
  // mode Enter would come as a line feed and Esc would wait for a line).
  tmux.send_key("Enter");
  ASSERT_TRUE(tmux.wait_for_text(PROMPT)) << tmux.capture_text();
  tmux.send_key("Escape");
  ASSERT_TRUE(tmux.wait_for_text("status=0")) << tmux.capture_text();
  EXPECT_TRUE(tmux.wait_for_cursor_visible());
}

// Ctrl-Z while the box goes to a pipe nobody reads: the shell gets its
// cursor back while the job is stopped; brought to the foreground, the
// program hides it again and ends as usual once the pipe is read.
TEST(JobControl, StoppedWhileAWriteBlocksTheCursorComesBackAndGoesAgain) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.ready()) << tmux.failure();
  write_file(tmux.work() / "TAGLINES.TXT", "Thirty characters, all of them\n");
  FullFifo fifo(tmux.work() / "box.txt");
  ASSERT_TRUE(fifo.ready());
  tmux.send_text(typed_command({"/Obox.txt"}));
  tmux.send_key("Enter");
  std::optional<int> pid = shell_child(tmux);
  ASSERT_TRUE(pid);
  ASSERT_TRUE(wait_for_blocked_write(*pid, WAIT_LIMIT)) << tmux.capture_text();
  ASSERT_FALSE(tmux.cursor_visible());

  tmux.send_key("C-z");
  ASSERT_TRUE(wait_for_stopped(*pid)) << tmux.capture_text();
  ASSERT_TRUE(tmux.wait_for_text("Stopped")) << tmux.capture_text();
  EXPECT_TRUE(tmux.wait_for_cursor_visible());

  tmux.send_text("fg; echo \"status=$?\"");
  tmux.send_key("Enter");
  EXPECT_TRUE(tmux.wait_for_screen([&](const Screen&) { return !tmux.cursor_visible(); }))
      << "the cursor stayed shown after fg";
  ASSERT_TRUE(wait_for_blocked_write(*pid, WAIT_LIMIT)) << tmux.capture_text();
  const std::string box = fifo.drain();
  ASSERT_TRUE(tmux.wait_for_text("status=0")) << tmux.capture_text();
  EXPECT_TRUE(tmux.wait_for_cursor_visible());
  EXPECT_EQ(file_picture_mismatches(box, "thirty-plain"), "");
}

}  // namespace
}  // namespace e2e
