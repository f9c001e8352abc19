// Finding a file by a DOS-style path in a POSIX tree whose names have case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quiplet {

/// The path naming what `posix_path` would name on a file system that
/// ignores case, or nothing when that is not clear. Component by component:
/// one that exists as written is kept; otherwise it becomes the one entry of
/// its directory that matches it without regard to ASCII case. When several
/// entries match and none as written, the path names nothing: guessing could
/// hand the user's data to the wrong one of two files. From the first
/// component with no match on, the rest is lowered, so that a file about to
/// be created takes its name in lower case. "." and ".." are kept; a
/// trailing "/" stays.
std::optional<std::string> match_path_case(const std::string& posix_path);

/// The POSIX path for a DOS-style path, its names matched as above; nothing
/// for an empty path, which names no file, and for an unclear one.
std::optional<std::string> resolve_dos_path(std::string_view dos_path);

}  // namespace quiplet
