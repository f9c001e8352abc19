// A private tmux server with one 80x25 pane running a plain bash, in which a
// test types commands and starts the program, and reads back the screen.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pane_screen.h"

namespace e2e {

/// Long enough for a loaded machine running a sanitized build; a wait that
/// succeeds returns as soon as its condition holds.
inline constexpr std::chrono::milliseconds WAIT_LIMIT{10000};

/// A fresh directory tree for one test: `work` is where the program runs,
/// `harness` holds the test's own files. Removed with everything in it.
class TestDir {
 public:
  TestDir();
  ~TestDir();
  TestDir(const TestDir&) = delete;
  TestDir& operator=(const TestDir&) = delete;

  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& work() const { return work_; }
  const std::filesystem::path& harness() const { return harness_; }

 private:
  std::filesystem::path root_;
  std::filesystem::path work_;
  std::filesystem::path harness_;
};

struct SessionOptions {
  bool no_color = false;
};

struct ProgramRun {
  std::vector<std::string> args = {};
  /// Shell redirections for the program, such as "> out.txt".
  std::string redirect = {};
  /// More words for the program in the shell's own syntax, after `args`,
  /// such as $'/B\e' for a word holding a control byte.
  std::string shell_words = {};
  /// After the program has ended, a line typed into the terminal is read by
  /// a plain line read, so a test can see whether the terminal echoes it.
  bool read_a_line_after = false;
  /// The program starts with the hang-up signal ignored, as under nohup.
  bool ignore_hangup = false;
  /// "NAME=value" settings for the program alone, over the session's.
  std::vector<std::string> env = {};
  /// A command that runs the program, such as a tracer, with its words:
  /// they come before the program's own.
  std::vector<std::string> wrapper = {};
  /// A limit on the program's address space in KiB (`ulimit -v`), when set.
  std::optional<uint64_t> address_space_kib = {};
};

class TmuxSession {
 public:
  explicit TmuxSession(SessionOptions options = {});
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  /// False when the server or the shell did not come up; `failure()` says why.
  bool ready() const { return ready_; }
  const std::string& failure() const { return failure_; }
  const std::filesystem::path& work() const { return dir_.work(); }
  const std::filesystem::path& harness() const { return dir_.harness(); }

  void send_text(std::string_view text);
  /// A tmux key name: Enter, Escape, Space, C-c, Up, F1...
  void send_key(std::string_view key);
  std::string capture_text();
  /// The pane as cells, at the size it has now.
  Screen capture_screen();
  /// Resizes the window, and with it the pane and its terminal.
  bool resize(int columns, int rows);
  /// Kills the pane: its terminal hangs up under whatever runs in it.
  void kill_pane();
  /// A tmux format, such as "#{cursor_flag}" or "#{pane_title}".
  std::string display(std::string_view format);
  bool cursor_visible() { return display("#{cursor_flag}") == "1"; }
  /// Polls until the cursor shows: the program's last output may still be on
  /// its way through the pane when its exit status is already known.
  bool wait_for_cursor_visible(std::chrono::milliseconds limit = WAIT_LIMIT);

  /// Polls the screen until `condition` holds; false after `limit`.
  bool wait_for_screen(const std::function<bool(const Screen&)>& condition,
                       std::chrono::milliseconds limit = WAIT_LIMIT);
  bool wait_for_text(std::string_view text, std::chrono::milliseconds limit = WAIT_LIMIT);

  /// Copies everything the pane's programs write to a log from now on.
  void start_output_log();
  std::string output_log();

  /// Types a command that runs the program in the pane. What the launcher
  /// records (status, terminal settings before and after, its process id)
  /// lands in the harness directory.
  void start_program(const ProgramRun& run);
  /// The program's process id, once it has started.
  std::optional<int> program_pid(std::chrono::milliseconds limit = WAIT_LIMIT);
  /// The exit status as the launcher's shell saw it (128 + signal after a
  /// signal), once the program has ended.
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit = WAIT_LIMIT);
  /// `stty -g` just before the program started and just after it ended.
  std::string terminal_settings_before() const;
  std::string terminal_settings_after() const;
  /// `stty -a` just after the program ended.
  std::string terminal_description_after() const;

 private:
  std::string tmux(const std::vector<std::string>& words, bool* ok = nullptr);
  bool wait_for_file(const std::filesystem::path& path, std::chrono::milliseconds limit);

  TestDir dir_;
  std::string socket_;
  std::vector<std::string> env_;
  int columns_ = 80;
  int rows_ = 25;
  int server_pid_ = 0;
  int shell_pid_ = 0;
  bool ready_ = false;
  std::string failure_;
};

/// What is wrong with the terminal the program left behind: empty when its
/// settings are exactly those from before the run and line editing, echo
/// and the signal keys are on.
std::string terminal_left_changed(const TmuxSession& tmux);

/// `text` as one word for a POSIX shell.
std::string single_quoted(std::string_view text);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);

/// The built program, as the build passes it in.
std::string quiplet_path();
/// The words that start the program: quiplet_path(), behind the words of
/// the environment variable QUIPLET_E2E_WRAPPER when it is set (a memory
/// checker, say), which holds one word a line.
std::vector<std::string> quiplet_command();

/// The process exists and has not yet ended; one that has ended but is not
/// yet reaped counts as gone.
bool process_running(int pid);
/// Polls until the process is gone; false after `limit`.
bool wait_for_process_gone(int pid, std::chrono::milliseconds limit = WAIT_LIMIT);
std::filesystem::path fixture_path(std::string_view name);

}  // namespace e2e
