// Writing bytes to a Windows file handle.
#pragma once

#include <windows.h>

#include <string_view>

#include "platform/crlf_writer.h"

namespace quiplet {

/// Writes all of `bytes` to `handle`. False on any error.
bool write_handle(HANDLE handle, std::string_view bytes);

/// The raw write of a CrlfWriter for `handle`.
inline RawWrite handle_output(HANDLE handle) {
  return [handle](std::string_view bytes) { return write_handle(handle, bytes); };
}

}  // namespace quiplet
