/*
 * Runs each test against its own tmux server. TmuxSession owns a TestDir and reaches the server
 * only through tmux(), which runs a tmux client on a socket name unique to the session. The
 * constructor checks that the pane is 80x25 and waits for the shell's prompt before ready() turns
 * true. start_program writes a launcher script into the harness directory and types its command
 * into the pane. The script leaves pid, status and stty files there, which program_pid,
 * wait_for_exit and the terminal_settings methods poll for or read. The destructor kills the
 * server, then waits for its processes before the directory is removed.
 */
#include "tmux_session.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include "child_process.h"

namespace e2e {
namespace {

// The pause between checks in every polling loop here, so a wait can overrun its limit by up to
// one interval plus one check.
constexpr std::chrono::milliseconds POLL_INTERVAL{20};
// The session's name, which every command gives after -t; the session has one window with one
// pane, so it picks out that pane.
constexpr const char* TARGET = "e2e";

// Strips only trailing CR and LF, so that display("#{pane_width}x#{pane_height}") yields "80x25"
// to compare, while any spaces are kept.
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.pop_back();
  }
  return text;
}

// The process id plus a per-process atomic counter: the second session in process 4242 is
// "quiplet-e2e-4242-1". Sessions in parallel test processes or threads never share a server.
std::string unique_socket_name() {
  static std::atomic<int> counter{0};
  return "quiplet-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

/// The script that runs the program in the pane. The program runs under a
/// shell without job control, so the terminal settings it leaves behind are
/// recorded before the interactive shell could put its own back; nor does
/// the interactive shell run again to redraw or reset anything.
std::string launcher_script(const std::filesystem::path& harness, const ProgramRun& run) {
  std::string h = single_quoted(harness.string());
  // No core files from a crashing program are left in the test's directory.
  std::string script = "ulimit -c 0\n";
  script += "stty -g > " + h + "/stty-before.txt\n";
  // Only the program ignores the hang-up: were this shell to ignore it too,
  // its last command would outlive a killed pane.
  std::string ignore = run.ignore_hangup ? "trap \"\" HUP && " : "";
  // Builds the program's words in order (optional env settings, wrapper, program), each
  // single-quoted so that blanks and quotes survive.
  std::string command;
  if (!run.env.empty()) {
    command = "env ";
    for (const std::string& setting : run.env) {
      command += single_quoted(setting) + " ";
    }
  }
  for (const std::string& word : run.wrapper) {
    command += single_quoted(word) + " ";
  }
  for (const std::string& word : quiplet_command()) {
    command += single_quoted(word) + " ";
  }
  // The limit comes last, so that it holds for the program alone.
  std::string limit =
      run.address_space_kib ? "ulimit -v " + std::to_string(*run.address_space_kib) + " && " : "";
  // The inner sh gets the harness path as $0 and the command words, plus the outer script's own
  // arguments through "$@", as its $@. It writes its own $$, which exec then hands to the program,
  // through a temporary file and mv, so pid.txt never holds half a number. The redirect applies to
  // this sh and so to the program it becomes.
  script += "sh -c '" + ignore +
            "echo $$ > \"$0/pid.tmp\" && mv \"$0/pid.tmp\" \"$0/pid.txt\" && " + limit +
            "exec \"$@\"' " + h + " " + command + "\"$@\" " + run.shell_words + " " + run.redirect +
            "\n";
  // Saved at once, because the stty commands that follow reset $?.
  script += "s=$?\n";
  script += "stty -g > " + h + "/stty-after.txt\n";
  script += "stty -a > " + h + "/stty-a.txt\n";
  // Written through a temporary file and mv, so wait_for_exit only ever finds a complete number.
  script += "echo \"$s\" > " + h + "/status.tmp && mv " + h + "/status.tmp " + h + "/status.txt\n";
  if (run.read_a_line_after) {
    // Reads the typed line from the terminal, in whatever mode the program left it.
    script += "head -n 1 > " + h + "/typed.txt\n";
  }
  script += "echo \"status=$s\"\n";
  // The interactive shell never gets the terminal back: what the test sees
  // afterwards is what the program left.
  script += "mkfifo " + h + "/hold && exec cat " + h + "/hold > /dev/null\n";
  return script;
}

}  // namespace

// Each single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
// 'it'\''s'.
std::string single_quoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// A process that has ended but is not yet reaped by its parent (the
// server's parent is whatever adopted it) counts as gone.
bool process_running(int pid) {
  // The command name in parentheses may hold ')' or blanks, so the state letter is found two
  // characters after the last ')'. An unreadable file gives an empty string, and then kill with
  // signal 0 decides.
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) {
    return kill(pid, 0) == 0;
  }
  return stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

// Returns true without sleeping when the process is already gone.
bool wait_for_process_gone(int pid, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (process_running(pid)) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(POLL_INTERVAL);
  }
  return true;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // An empty string when the file cannot be opened.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> quiplet_command() {
  std::vector<std::string> words;
  // One word per line, empty lines skipped: "valgrind\n--quiet\n" gives valgrind, --quiet, then
  // the program.
  if (const char* wrapper = std::getenv("QUIPLET_E2E_WRAPPER")) {
    // One word a line, so that a word may hold blanks.
    std::istringstream in(wrapper);
    for (std::string word; std::getline(in, word);) {
      if (!word.empty()) {
        words.push_back(word);
      }
    }
  }
  words.push_back(quiplet_path());
  return words;
}

std::filesystem::path fixture_path(std::string_view name) {
  return std::filesystem::path(FIXTURE_DIR) / name;
}

TestDir::TestDir() {
  // mkdtemp fills in the X's in place. On failure root_ stays empty, which TmuxSession's
  // constructor takes as its first failure.
  std::string name = (std::filesystem::temp_directory_path() / "quiplet-e2e-XXXXXX").string();
  if (mkdtemp(name.data()) == nullptr) {
    return;
  }
  root_ = name;
  work_ = root_ / "work";
  harness_ = root_ / "harness";
  std::filesystem::create_directory(work_);
  std::filesystem::create_directory(harness_);
}

TestDir::~TestDir() {
  std::error_code ignored;
  if (!root_.empty()) {
    // The error_code form, so that the destructor never throws.
    std::filesystem::remove_all(root_, ignored);
  }
}

TmuxSession::TmuxSession(SessionOptions options) : socket_(unique_socket_name()) {
  if (dir_.root().empty()) {
    failure_ = "no temporary directory";
    return;
  }
  // env_ goes to every tmux client run, so the server started by the first one gets the socket
  // directory and HOME inside the test's directory.
  env_ = base_environment();
  // The socket lives in the test's own directory and goes with it.
  env_.push_back("TMUX_TMPDIR=" + dir_.root().string());
  env_.push_back("HOME=" + dir_.root().string());
  // Nothing may be written into the directory once the test is over.
  env_.push_back("HISTFILE=/dev/null");
  std::vector<std::string> words = {
      "new-session",        "-d", "-s",          TARGET, "-x", "80", "-y", "25", "-c",
      dir_.work().string(), "-e", "LANG=C.UTF-8"};
  if (options.no_color) {
    words.insert(words.end(), {"-e", "NO_COLOR=1"});
  }
  // No status line: the pane is the whole 80x25 window.
  words.insert(words.end(), {"bash --norc --noprofile", ";", "set", "-g", "status", "off"});
  bool ok = false;
  std::string said = tmux(words, &ok);
  if (!ok) {
    failure_ = "tmux did not start: " + said;
    return;
  }
  // atoi gives 0 for output that is not a number; the destructor then kills the server without
  // waiting for any process.
  server_pid_ = std::atoi(display("#{pid}").c_str());
  shell_pid_ = std::atoi(display("#{pane_pid}").c_str());
  if (display("#{pane_width}x#{pane_height}") != "80x25") {
    failure_ = "the pane is not 80x25";
    return;
  }
  // The shell is ready once it has written its prompt.
  if (!wait_for_screen(
          [](const Screen& s) { return s.text().find_first_not_of(" \n") != std::string::npos; })) {
    failure_ = "the shell wrote no prompt";
    return;
  }
  ready_ = true;
}

TmuxSession::~TmuxSession() {
  // Also reached when the constructor failed early: a server may exist even when its pid was never
  // read.
  if (server_pid_ <= 0) {
    tmux({"kill-server"});
    return;
  }
  tmux({"kill-server"});
  // The directory goes only once the server and its shell are gone.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
  // One 2-second deadline shared by both processes; the destructor returns when it passes, gone or
  // not, and only then is dir_ destroyed.
  for (int pid : {server_pid_, shell_pid_}) {
    while (pid > 0 && process_running(pid) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
}

std::string TmuxSession::tmux(const std::vector<std::string>& words, bool* ok) {
  ProcessLaunch launch;
  // -L selects this session's own server; -f /dev/null keeps any user configuration out.
  launch.argv = {"tmux", "-L", socket_, "-f", "/dev/null"};
  launch.argv.insert(launch.argv.end(), words.begin(), words.end());
  launch.env = env_;
  launch.cwd = dir_.root();
  ProcessResult result = run_process(launch);
  if (ok != nullptr) {
    *ok = result.status == 0 && !result.timed_out;
  }
  // Standard error is added only on failure, so that the constructor's message says why tmux did
  // not start.
  return result.status == 0 ? result.out : result.out + result.err;
}

void TmuxSession::send_text(std::string_view text) {
  // -l sends the text as literal keys, not key names; "--" keeps text beginning with '-' from
  // being read as an option.
  tmux({"send-keys", "-t", TARGET, "-l", "--", std::string(text)});
}

void TmuxSession::send_key(std::string_view key) {
  tmux({"send-keys", "-t", TARGET, std::string(key)});
}

std::string TmuxSession::capture_text() {
  return tmux({"capture-pane", "-p", "-t", TARGET});
}

Screen TmuxSession::capture_screen() {
  // -e keeps the escape sequences for colours and attributes, which parse_capture turns into cells
  // of the current size.
  return parse_capture(tmux({"capture-pane", "-p", "-e", "-t", TARGET}), columns_, rows_);
}

bool TmuxSession::resize(int columns, int rows) {
  // columns_ and rows_ change only when tmux reports the new size, so a failed resize leaves
  // capture_screen parsing at the old one.
  tmux({"resize-window", "-t", TARGET, "-x", std::to_string(columns), "-y", std::to_string(rows)});
  if (display("#{pane_width}x#{pane_height}") !=
      std::to_string(columns) + "x" + std::to_string(rows)) {
    return false;
  }
  columns_ = columns;
  rows_ = rows;
  return true;
}

void TmuxSession::kill_pane() {
  tmux({"kill-pane", "-t", TARGET});
}

std::string TmuxSession::display(std::string_view format) {
  return trimmed(tmux({"display-message", "-p", "-t", TARGET, std::string(format)}));
}

bool TmuxSession::wait_for_screen(const std::function<bool(const Screen&)>& condition,
                                  std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // The condition is checked before the deadline, so even a zero limit gives one capture.
    if (condition(capture_screen())) {
      return true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(POLL_INTERVAL);
  }
}

bool TmuxSession::wait_for_cursor_visible(std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!cursor_visible()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(POLL_INTERVAL);
  }
  return true;
}

bool TmuxSession::wait_for_text(std::string_view text, std::chrono::milliseconds limit) {
  return wait_for_screen(
      [text](const Screen& s) { return s.text().find(text) != std::string::npos; }, limit);
}

bool TmuxSession::wait_for_file(const std::filesystem::path& path,
                                std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(POLL_INTERVAL);
  }
  return true;
}

void TmuxSession::start_output_log() {
  // With -o a pipe opens only when none is open; a second call closes it instead. The log is
  // appended to, never truncated.
  tmux({"pipe-pane", "-t", TARGET, "-o",
        "cat >> " + single_quoted((harness() / "pane.log").string())});
}

std::string TmuxSession::output_log() {
  return read_file(harness() / "pane.log");
}

void TmuxSession::start_program(const ProgramRun& run) {
  std::filesystem::path script = harness() / "run.sh";
  write_file(script, launcher_script(harness(), run));
  // The script's own arguments, which its "$@" passes on to the program after the command words.
  std::string command = "bash --norc --noprofile " + single_quoted(script.string());
  for (const std::string& arg : run.args) {
    command += ' ';
    command += single_quoted(arg);
  }
  send_text(command);
  send_key("Enter");
}

std::optional<int> TmuxSession::program_pid(std::chrono::milliseconds limit) {
  if (!wait_for_file(harness() / "pid.txt", limit)) {
    return std::nullopt;
  }
  return std::stoi(read_file(harness() / "pid.txt"));
}

std::optional<int> TmuxSession::wait_for_exit(std::chrono::milliseconds limit) {
  if (!wait_for_file(harness() / "status.txt", limit)) {
    return std::nullopt;
  }
  // The inner sh's status as the outer script saw it, so 128 plus the signal number after a
  // signal.
  return std::stoi(read_file(harness() / "status.txt"));
}

std::string TmuxSession::terminal_settings_before() const {
  return trimmed(read_file(harness() / "stty-before.txt"));
}

std::string TmuxSession::terminal_settings_after() const {
  return trimmed(read_file(harness() / "stty-after.txt"));
}

std::string TmuxSession::terminal_description_after() const {
  return read_file(harness() / "stty-a.txt");
}

std::string terminal_left_changed(const TmuxSession& tmux) {
  std::string problems;
  if (tmux.terminal_settings_after() != tmux.terminal_settings_before()) {
    problems += "settings before: " + tmux.terminal_settings_before() +
                "\nsettings after:  " + tmux.terminal_settings_after() + "\n";
  }
  // stty -a ends some fields with ';', and a flag that is off shows as "-icanon", so only the
  // exact word counts as on.
  std::istringstream words(tmux.terminal_description_after());
  std::set<std::string> flags;
  for (std::string word; words >> word;) {
    if (!word.empty() && word.back() == ';') {
      word.pop_back();
    }
    flags.insert(word);
  }
  for (const char* flag : {"icanon", "echo", "isig"}) {
    if (!flags.contains(flag)) {
      problems += std::string(flag) + " is off\n";
    }
  }
  if (!problems.empty()) {
    // The full description is appended so that a failure shows the whole terminal state.
    problems += tmux.terminal_description_after();
  }
  return problems;
}

}  // namespace e2e
