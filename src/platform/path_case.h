// Finding a file by a DOS-style path in a POSIX tree whose names have case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quiplet {

/// The path naming what `posix_path` would name on a file system that
/// ignores case. Component by component: one that exists as written is kept;
/// otherwise it becomes the entry of its directory that matches it without
/// regard to ASCII case, the first in byte order when there are several.
/// From the first component with no match on, the rest stays as written, so
/// a file about to be created keeps the name it was given. "." and ".." are
/// kept; a trailing "/" stays.
std::string match_path_case(const std::string& posix_path);

/// The POSIX path for a DOS-style path, its names matched as above; nothing
/// for an empty path, which names no file.
std::optional<std::string> resolve_dos_path(std::string_view dos_path);

}  // namespace quiplet
