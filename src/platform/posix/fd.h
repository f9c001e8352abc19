// A file descriptor with one owner, closed when its owner goes.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace quiplet {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { close(); }
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      close();
      fd_ = other.release();
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  /// Hands the descriptor over without closing it.
  int release() { return std::exchange(fd_, -1); }
  /// Closes the descriptor now. False when the close reports an error: a
  /// file system may report a failed write only then. The descriptor is
  /// gone either way, also after EINTR, as on Linux.
  bool close() {
    if (fd_ < 0) {
      return true;
    }
    return ::close(std::exchange(fd_, -1)) == 0 || errno == EINTR;
  }

 private:
  int fd_ = -1;
};

}  // namespace quiplet
