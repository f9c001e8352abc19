// Buffered text output with DOS line ends, over whatever writes the bytes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quiplet {

/// Hands all of `bytes` to the destination (a descriptor, a handle); false
/// once any of them is lost.
using RawWrite = std::function<bool(std::string_view bytes)>;

/// Collects text, writing each line feed as CR LF, and hands it to `raw`
/// when the buffer fills, on flush() and on destruction. A write error
/// drops the pending text and is remembered, for the callers that must tell
/// a stored text from a lost one. Whatever `raw` writes to stays open.
class CrlfWriter {
 public:
  explicit CrlfWriter(RawWrite raw);
  ~CrlfWriter();
  CrlfWriter(const CrlfWriter&) = delete;
  CrlfWriter& operator=(const CrlfWriter&) = delete;

  void write(std::string_view text);
  /// Collects `bytes` without turning line feeds into CR LF.
  void write_as_is(std::string_view bytes);
  void flush();
  /// True once any text handed over has failed to reach the destination.
  bool failed() const { return failed_; }

 private:
  void flush_if_full();

  RawWrite raw_;
  std::string pending_;
  bool failed_ = false;
};

/// Appends `text` to `out` with every line feed turned into CR LF.
void append_crlf(std::string& out, std::string_view text);

}  // namespace quiplet
