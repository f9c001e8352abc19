// Runs a program as a plain process, with no terminal, and collects what it
// wrote and how it ended.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

/// Where the process's standard output goes.
enum class StandardOutput {
  /// A pipe the test reads into `ProcessResult::out`.
  pipe,
  /// No descriptor 1 at all.
  closed,
  /// A pipe whose reading end is closed before the process starts: every
  /// write fails with a broken pipe.
  broken_pipe,
  /// /dev/full: every write fails with "no space left".
  full_device,
  /// The pseudo-terminal of `ProcessLaunch::pseudo_terminal`.
  terminal,
  /// One end of a connected pair of stream sockets, as a service manager
  /// or inetd hands a program; the test reads the other end into
  /// `ProcessResult::out`.
  socket,
  /// `ProcessLaunch::stdout_file`, opened for appending, as `>>` opens it.
  appended_file,
};

struct ProcessLaunch {
  /// argv[0] is looked up on PATH when it holds no slash.
  std::vector<std::string> argv = {};
  /// The whole environment, "NAME=value" each; nothing is inherited.
  std::vector<std::string> env = {};
  std::filesystem::path cwd = {};
  std::string stdin_path = "/dev/null";
  /// A new session, so the process has no controlling terminal even when
  /// the test runner has one.
  bool detach = true;
  /// A new session whose controlling terminal is a fresh pseudo-terminal;
  /// what the process sends it lands in `ProcessResult::terminal`. Standard
  /// input and output are still set as above.
  bool pseudo_terminal = false;
  std::chrono::milliseconds timeout{10000};
  StandardOutput stdout_kind = StandardOutput::pipe;
  /// The file of StandardOutput::appended_file.
  std::filesystem::path stdout_file = {};
  /// When set, standard error is this file, opened for appending (`2>>`),
  /// instead of a pipe the test reads.
  std::filesystem::path stderr_file = {};
  /// A lower limit on open files for the process, when set.
  std::optional<unsigned> open_files_limit = {};
  /// A limit in bytes on the size of the files the process writes, when set.
  std::optional<unsigned> file_size_limit = {};
  /// A limit in bytes on the process's address space (as `ulimit -v`), when
  /// set; it holds from the start of the program, its loading included.
  std::optional<uint64_t> address_space_limit = {};
  /// The process starts with SIGXFSZ ignored, as a shell may leave it;
  /// otherwise the signal has its default action, which ends the process.
  bool ignore_file_size_signal = false;
};

struct ProcessResult {
  /// The exit code, or 128 + the signal number when a signal ended it.
  int status = -1;
  int signal = 0;
  /// The process did not end in time and was killed.
  bool timed_out = false;
  /// The process could not be started at all.
  bool start_failed = false;
  std::string out;
  std::string err;
  /// Everything sent to the pseudo-terminal, when the process had one.
  std::string terminal;
};

ProcessResult run_process(const ProcessLaunch& launch);

/// The environment every run of the program starts from: a search path, a
/// UTF-8 locale and the sanitizer settings of the test run, nothing else.
std::vector<std::string> base_environment();

}  // namespace e2e
