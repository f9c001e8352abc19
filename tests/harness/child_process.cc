#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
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
  if (pipe2(fds, O_CLOEXEC) != 0) {
    return {};
  }
  return {fds[0], fds[1]};
}

/// A pair of connected stream sockets, read and written like a pipe.
Pipe make_socket_pair() {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    return {};
  }
  return {fds[0], fds[1]};
}

/// In the child: `path` opened for appending, as the shell's `>>` opens it,
/// put in place of descriptor `fd`. False on failure.
bool append_to(const std::filesystem::path& path, int fd) {
  const int file = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0666);
  return file >= 0 && dup2(file, fd) >= 0 && (file == fd || close(file) == 0);
}

void close_fd(int& fd) {
  if (fd >= 0) {
    close(fd);
    fd = -1;
  }
}

/// A pseudo-terminal of 80x25 for a child to take as its controlling
/// terminal. The parent keeps a descriptor of the terminal side open too,
/// so that what the child sent stays readable after it has ended.
struct PseudoTerminal {
  int master = -1;
  int slave = -1;
  char slave_name[128] = {};
};

PseudoTerminal open_pseudo_terminal() {
  PseudoTerminal pty;
  pty.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.master < 0 || grantpt(pty.master) != 0 || unlockpt(pty.master) != 0 ||
      ptsname_r(pty.master, pty.slave_name, sizeof pty.slave_name) != 0) {
    close_fd(pty.master);
    return pty;
  }
  const winsize size{25, 80, 0, 0};
  ioctl(pty.master, TIOCSWINSZ, &size);
  fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK);
  pty.slave = open(pty.slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.slave < 0) {
    close_fd(pty.master);
  }
  return pty;
}

/// In the child, after setsid: the pseudo-terminal becomes the controlling
/// terminal. Returns its descriptor, or -1.
int take_controlling_terminal(const PseudoTerminal& pty) {
  int fd = open(pty.slave_name, O_RDWR);
  if (fd >= 0 && ioctl(fd, TIOCSCTTY, 0) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

std::vector<char*> c_strings(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const std::string& text : texts) {
    pointers.push_back(const_cast<char*>(text.c_str()));
  }
  pointers.push_back(nullptr);
  return pointers;
}

/// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void become_child(const ProcessLaunch& launch, char* const* argv, char* const* envp,
                               const Pipe& out, const Pipe& err, const Pipe& unread,
                               const PseudoTerminal& pty) {
  if (launch.detach || launch.pseudo_terminal) {
    setsid();
  }
  int terminal = -1;
  if (launch.pseudo_terminal && (terminal = take_controlling_terminal(pty)) < 0) {
    _exit(127);
  }
  if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0) {
    _exit(127);
  }
  int input = open(launch.stdin_path.c_str(), O_RDONLY);
  const int output =
      launch.stdout_kind == StandardOutput::broken_pipe ? unread.write_end : out.write_end;
  if (input < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 || dup2(err.write_end, 2) < 0) {
    _exit(127);
  }
  if (launch.stdout_kind == StandardOutput::closed) {
    close(1);
  }
  if (launch.stdout_kind == StandardOutput::terminal && dup2(terminal, 1) < 0) {
    _exit(127);
  }
  if (terminal > 2) {
    close(terminal);
  }
  if (launch.stdout_kind == StandardOutput::appended_file && !append_to(launch.stdout_file, 1)) {
    _exit(127);
  }
  if (!launch.stderr_file.empty() && !append_to(launch.stderr_file, 2)) {
    _exit(127);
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

/// Reads what is waiting on a pseudo-terminal's master side.
void read_available(int master, std::string& sink) {
  char buffer[4096];
  ssize_t got;
  while ((got = read(master, buffer, sizeof buffer)) > 0) {
    sink.append(buffer, static_cast<size_t>(got));
  }
}

/// Reads both pipes until they close or the deadline passes, and the
/// pseudo-terminal (`master`, or -1) meanwhile, so that it never fills.
bool drain(int out_fd, int err_fd, int master, ProcessResult& result,
           std::chrono::steady_clock::time_point deadline) {
  pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {master, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  char buffer[4096];
  while (open_count > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return false;
    }
    int ready = poll(fds, master >= 0 ? 3 : 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      return ready == 0 ? false : true;
    }
    if (master >= 0 && fds[2].revents != 0) {
      read_available(master, result.terminal);
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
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
  Pipe out = launch.stdout_kind == StandardOutput::socket ? make_socket_pair() : make_pipe();
  Pipe err = make_pipe();
  PseudoTerminal pty;
  if (launch.pseudo_terminal && (pty = open_pseudo_terminal()).master < 0) {
    result.start_failed = true;
    return result;
  }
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
  auto deadline = std::chrono::steady_clock::now() + launch.timeout;
  pid_t pid = fork();
  if (pid == 0) {
    become_child(launch, argv.data(), envp.data(), out, err, unread, pty);
  }
  close_fd(out.write_end);
  close_fd(err.write_end);
  close_fd(unread.write_end);
  if (pid < 0) {
    close_fd(out.read_end);
    close_fd(err.read_end);
    close_fd(pty.master);
    close_fd(pty.slave);
    result.start_failed = true;
    return result;
  }
  if (!drain(out.read_end, err.read_end, pty.master, result, deadline)) {
    result.timed_out = true;
    kill(launch.detach || launch.pseudo_terminal ? -pid : pid, SIGKILL);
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
    result.status = 128 + result.signal;
  }
  if (pty.master >= 0) {
    // Bytes written to a terminal reach its master side a moment later:
    // read until it has been quiet for a while.
    pollfd master{pty.master, POLLIN, 0};
    while (poll(&master, 1, 200) > 0) {
      size_t before = result.terminal.size();
      read_available(pty.master, result.terminal);
      if (result.terminal.size() == before) {
        break;
      }
    }
    close_fd(pty.master);
    close_fd(pty.slave);
  }
  return result;
}

std::vector<std::string> base_environment() {
  const char* path = std::getenv("PATH");
  std::vector<std::string> env = {
      std::string("PATH=") + (path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin"),
      "LANG=C.UTF-8",
  };
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) {
      env.push_back(std::string(name) + "=" + value);
    }
  }
  return env;
}

}  // namespace e2e
