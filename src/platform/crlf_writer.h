// Buffered text output to a file descriptor with DOS line ends.
#pragma once

#include <string>
#include <string_view>

namespace quiplet {

/// Collects text for `fd`, writing each line feed as CR LF, and hands it to
/// the descriptor when the buffer fills, on flush() and on destruction.
/// A write error drops the pending text and is remembered, for the callers
/// that must tell a stored text from a lost one. The descriptor is not
/// closed here.
class CrlfWriter {
 public:
  explicit CrlfWriter(int fd);
  ~CrlfWriter();
  CrlfWriter(const CrlfWriter&) = delete;
  CrlfWriter& operator=(const CrlfWriter&) = delete;

  void write(std::string_view text);
  /// Collects `bytes` without turning line feeds into CR LF.
  void write_as_is(std::string_view bytes);
  void flush();
  /// True once any text handed over has failed to reach the descriptor.
  bool failed() const { return failed_; }

 private:
  int fd_;
  std::string pending_;
  bool failed_ = false;
};

/// Writes all of `bytes` to `fd`, retrying after interruptions and waiting
/// while a non-blocking descriptor is full. False on any other error.
bool write_all(int fd, std::string_view bytes);

}  // namespace quiplet
