// Buffered text output to a Windows file handle with CR LF line ends.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace quiplet {

/// Collects text for `handle`, each line feed as CR LF, and hands it over
/// when the buffer fills, on flush() and on destruction. A failed write
/// drops the pending text and is remembered. The handle is not closed here.
class HandleWriter {
 public:
  explicit HandleWriter(HANDLE handle);
  ~HandleWriter();
  HandleWriter(const HandleWriter&) = delete;
  HandleWriter& operator=(const HandleWriter&) = delete;

  void write(std::string_view text);
  void flush();
  /// True once any write to the handle has failed.
  bool failed() const { return failed_; }

 private:
  HANDLE handle_;
  std::string pending_;
  bool failed_ = false;
};

/// Writes all of `bytes` to `handle`. False on any error.
bool write_handle(HANDLE handle, std::string_view bytes);

/// `text` with every line feed turned into CR LF.
std::string with_crlf(std::string_view text);

}  // namespace quiplet
