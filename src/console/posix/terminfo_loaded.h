// Loading the terminal database's library at run time.
#pragma once

#include <optional>

#include "console/posix/terminfo_library.h"

namespace quiplet {

/// The library of the file `file_name` (a soname, as the loader searches
/// for it) with all its calls; nothing when it is missing or lacks one.
std::optional<TerminfoLibrary> load_terminfo_library(const char* file_name);

}  // namespace quiplet
