// Buffered text output to a file descriptor with DOS line ends.
#pragma once

#include <string>
#include <string_view>

namespace quiplet {

/// Collects text for `fd`, writing each line feed as CR LF, and hands it to
/// the descriptor when the buffer fills, on flush() and on destruction.
/// Write errors drop the pending text and are otherwise ignored. The
/// descriptor is not closed here.
class CrlfWriter {
 public:
  explicit CrlfWriter(int fd);
  ~CrlfWriter();
  CrlfWriter(const CrlfWriter&) = delete;
  CrlfWriter& operator=(const CrlfWriter&) = delete;

  void write(std::string_view text);
  /// Collects `text` as it is: line feeds stay line feeds.
  void write_verbatim(std::string_view text);
  void flush();

 private:
  int fd_;
  std::string pending_;
};

/// Writes all of `bytes` to `fd`, retrying after interruptions and waiting
/// while a non-blocking descriptor is full. False on any other error.
bool write_all(int fd, std::string_view bytes);

}  // namespace quiplet
