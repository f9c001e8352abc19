// DOS-style paths on a POSIX file system: backslashes and drive letters.
#pragma once

#include <string>
#include <string_view>

namespace quiplet {

/// The POSIX form of a DOS-style path. Every backslash becomes "/", and a
/// leading drive letter is dropped, because the one POSIX tree stands in for
/// every drive: "c:\tags\a.txt" is "/tags/a.txt", "c:a.txt" is "a.txt" and a
/// bare "c:" is ".". Nothing else changes; an empty path stays empty.
std::string to_posix_path(std::string_view dos_path);

}  // namespace quiplet
