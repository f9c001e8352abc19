// Writing bytes to a file descriptor without losing any on the way.
#pragma once

#include <string_view>

#include "platform/crlf_writer.h"

namespace quiplet {

/// Writes all of `bytes` to `fd`, retrying after interruptions and waiting
/// while a non-blocking descriptor is full. False on any other error.
bool write_all(int fd, std::string_view bytes);

/// The raw write of a CrlfWriter for `fd`.
inline RawWrite fd_output(int fd) {
  return [fd](std::string_view bytes) { return write_all(fd, bytes); };
}

}  // namespace quiplet
