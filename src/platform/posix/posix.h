// The real platform on POSIX: files with DOS-style paths, the system clock,
// the process environment and the standard streams.
#pragma once

#include <memory>

#include "platform/system.h"

namespace quiplet {

std::unique_ptr<FileSystem> make_posix_file_system();

}  // namespace quiplet
