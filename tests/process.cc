/*
 * Runs a command as a child process with chosen standard streams and limits, collects its output
 * and error until it ends or a deadline passes, and reports how it ended. run_process makes the
 * pipes, forks, and hands the child to become_child, which rewires the streams and applies limits
 * before exec. The parent closes its copies of the write ends, reads both pipes in drain, kills
 * the child on timeout and reaps it. base_environment supplies the small environment the tests
 * start from.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace e2e {
namespace {

struct Pipe {
  int read_end = -1;
  int write_end = -1;
};

Pipe make_pipe() {
  int fds[2];
  // O_CLOEXEC keeps stray pipe ends out of the exec'd program; the copies that dup2 puts on 0, 1
  // and 2 do not carry the flag and survive. On failure both ends stay -1.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    return {};
  }
  return {fds[0], fds[1]};
}

void close_fd(int& fd) {
  if (fd >= 0) {
    close(fd);
    // Setting fd to -1 makes a second call do nothing, so run_process may close any end whether or
    // not it was ever opened.
    fd = -1;
  }
}

std::vector<char*> c_strings(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const std::string& text : texts) {
    pointers.push_back(const_cast<char*>(text.c_str()));
  }
  // execvpe needs the list ended by a null pointer; the pointers stay valid only while `texts`
  // lives unchanged.
  pointers.push_back(nullptr);
  return pointers;
}

/// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void become_child(const ProcessLaunch& launch, char* const* argv, char* const* envp,
                               const Pipe& out, const Pipe& err, const Pipe& unread) {
  if (launch.detach) {
    // A new session makes the child leader of its own process group, so a timeout can kill the
    // whole group through -pid.
    setsid();
  }
  if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0) {
    // Exit status 127 marks every setup failure; run_process takes it as a failed start when
    // nothing was written.
    _exit(127);
  }
  int input = open(launch.stdin_path.c_str(), O_RDONLY);
  const int output =
      launch.stdout_kind == StandardOutput::broken_pipe ? unread.write_end : out.write_end;
  if (input < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 || dup2(err.write_end, 2) < 0) {
    _exit(127);
  }
  if (launch.stdout_kind == StandardOutput::closed) {
    // Closed after the dup2 above, so fd 1 is absent when the program starts.
    close(1);
  }
  if (launch.stdout_kind == StandardOutput::full_device) {
    const int full = open("/dev/full", O_WRONLY);
    if (full < 0 || dup2(full, 1) < 0) {
      _exit(127);
    }
  }
  if (launch.open_files_limit) {
    rlimit limit{*launch.open_files_limit, *launch.open_files_limit};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
      _exit(127);
    }
  }
  if (launch.file_size_limit) {
    rlimit limit{*launch.file_size_limit, *launch.file_size_limit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      _exit(127);
    }
  }
  // The parent may have blocked or ignored signals; the child starts clean.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, launch.ignore_file_size_signal ? SIG_IGN : SIG_DFL);
  // Last, so that nothing the child does before the program starts counts.
  if (launch.address_space_limit) {
    rlimit limit{*launch.address_space_limit, *launch.address_space_limit};
    if (setrlimit(RLIMIT_AS, &limit) != 0) {
      _exit(127);
    }
  }
  execvpe(argv[0], argv, envp);
  _exit(127);
}

/// Reads both pipes until they close or the deadline passes.
bool drain(int out_fd, int err_fd, std::string& out, std::string& err,
           std::chrono::steady_clock::time_point deadline) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = 2;
  char buffer[4096];
  while (open_count > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Less than one millisecond left counts as zero, so the run is treated as timed out.
    if (left.count() <= 0) {
      return false;
    }
    int ready = poll(fds, 2, static_cast<int>(left.count()));
    // A signal interrupting poll is retried, with the time left recomputed.
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      return ready == 0 ? false : true;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        // A negative fd makes poll skip that slot; end of file or a read error stops that stream
        // only.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  return true;
}

}  // namespace

ProcessResult run_process(const ProcessLaunch& launch) {
  ProcessResult result;
  std::vector<char*> argv = c_strings(launch.argv);
  std::vector<char*> envp = c_strings(launch.env);
  Pipe out = make_pipe();
  Pipe err = make_pipe();
  // Its reading end is gone before the child exists, so no write can slip
  // into the pipe before it breaks.
  Pipe unread;
  if (launch.stdout_kind == StandardOutput::broken_pipe) {
    unread = make_pipe();
    close_fd(unread.read_end);
  }
  if (launch.argv.empty() || out.read_end < 0 || err.read_end < 0 ||
      (launch.stdout_kind == StandardOutput::broken_pipe && unread.write_end < 0)) {
    result.start_failed = true;
    return result;
  }
  // The deadline is taken before fork, so it covers the child's whole run, including its start.
  auto deadline = std::chrono::steady_clock::now() + launch.timeout;
  pid_t pid = fork();
  if (pid == 0) {
    become_child(launch, argv.data(), envp.data(), out, err, unread);
  }
  // The parent must drop its write ends, or drain would never see end of file after the child
  // exits.
  close_fd(out.write_end);
  close_fd(err.write_end);
  close_fd(unread.write_end);
  if (pid < 0) {
    close_fd(out.read_end);
    close_fd(err.read_end);
    result.start_failed = true;
    return result;
  }
  if (!drain(out.read_end, err.read_end, result.out, result.err, deadline)) {
    result.timed_out = true;
    kill(launch.detach ? -pid : pid, SIGKILL);
  }
  close_fd(out.read_end);
  close_fd(err.read_end);
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(wait_status)) {
    result.status = WEXITSTATUS(wait_status);
    result.start_failed = result.status == 127 && result.out.empty() && result.err.empty();
  } else if (WIFSIGNALED(wait_status)) {
    result.signal = WTERMSIG(wait_status);
    // As shells report it: a child killed by SIGKILL (9) gives 137.
    result.status = 128 + result.signal;
  }
  return result;
}

std::vector<std::string> base_environment() {
  const char* path = std::getenv("PATH");
  std::vector<std::string> env = {
      std::string("PATH=") + (path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin"),
      "LANG=C.UTF-8",
  };
  // Sanitizer settings are passed on, so sanitized builds of the program keep them.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) {
      env.push_back(std::string(name) + "=" + value);
    }
  }
  return env;
}

}  // namespace e2e
