#include "full_fifo.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <thread>

namespace e2e {

namespace {

/// Filling bytes: none of them is in a box.
constexpr char FILLING = '.';

/// Where the kernel has process `pid` wait, by the name of its function.
std::string waiting_in(int pid) {
  std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
  std::string name;
  std::getline(wchan, name);
  return name;
}

}  // namespace

bool wait_for_blocked_write(int pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (waiting_in(pid).find("pipe_write") == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

FullFifo::FullFifo(const std::filesystem::path& path) {
  if (mkfifo(path.c_str(), 0600) != 0) {
    return;
  }
  // Open for reading and writing, so that the open neither waits for a
  // writer nor makes the program's open wait for a reader.
  fd_ = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    return;
  }
  const std::string filling(4096, FILLING);
  for (;;) {
    const ssize_t count = write(fd_, filling.data(), filling.size());
    if (count > 0) {
      filling_left_ += static_cast<size_t>(count);
    } else {
      ready_ = count < 0 && errno == EAGAIN && filling_left_ > 0;
      return;
    }
  }
}

FullFifo::~FullFifo() {
  close();
}

void FullFifo::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

std::string FullFifo::drain() {
  std::string after;
  char buffer[4096];
  // A moment's quiet after the last byte: the writer may still be busy.
  struct pollfd watched = {fd_, POLLIN, 0};
  while (poll(&watched, 1, 200) > 0) {
    const ssize_t count = read(fd_, buffer, sizeof buffer);
    if (count <= 0) {
      break;
    }
    size_t skip = std::min(filling_left_, static_cast<size_t>(count));
    filling_left_ -= skip;
    after.append(buffer + skip, static_cast<size_t>(count) - skip);
  }
  return after;
}

}  // namespace e2e
