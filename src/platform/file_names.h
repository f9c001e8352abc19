// The names of the program's own files, wherever they are looked for.
#pragma once

#include <string_view>

namespace quiplet {

/// The tagline file a run without /T reads: in the current directory, the
/// user's data folder or beside the installed program.
inline constexpr std::string_view TAGLINE_FILE_NAME = "TAGLINES.TXT";

/// The file that keeps the count of lines of a tagline file.
inline constexpr std::string_view CACHE_FILE_NAME = "quiplet.cfg";

}  // namespace quiplet
