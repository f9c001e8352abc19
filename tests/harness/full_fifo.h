// A named pipe that is full: a program that opens it to write finds a
// reader and then blocks in its first write, until the test drains it.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace e2e {

class FullFifo {
 public:
  /// Makes the pipe at `path`, holds it open for reading and fills it.
  explicit FullFifo(const std::filesystem::path& path);
  ~FullFifo();
  FullFifo(const FullFifo&) = delete;
  FullFifo& operator=(const FullFifo&) = delete;

  /// False when the pipe could not be made, opened or filled.
  bool ready() const { return ready_; }
  /// Reads what is in the pipe now, the filling included, and returns the
  /// bytes that came after it.
  std::string drain();
  /// Closes the test's end: with no reader left, a write fails with a
  /// broken pipe.
  void close();

 private:
  int fd_ = -1;
  size_t filling_left_ = 0;
  bool ready_ = false;
};

/// Polls until process `pid` waits in a write to a full pipe; false after
/// `limit`.
bool wait_for_blocked_write(int pid, std::chrono::milliseconds limit);

}  // namespace e2e
