// What tells one open file from every other on Windows.
#pragma once

#include <windows.h>

#include <optional>

#include "platform/file_id.h"

namespace quiplet {

/// The identity of the file an open handle refers to: its volume and file
/// index, taken the same way for a handle the program opened and for a
/// standard stream the caller redirected, so that the two compare. Nothing
/// for a console, pipe or device, or when the system will not say.
std::optional<FileId> identity_of(HANDLE handle);

}  // namespace quiplet
