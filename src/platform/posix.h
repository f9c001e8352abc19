// The real platform: POSIX files with DOS-style paths, the system clock,
// the process environment and the standard streams.
#pragma once

#include <memory>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/text_sink.h"

namespace quiplet {

std::unique_ptr<FileSystem> make_posix_file_system();
std::unique_ptr<Clock> make_system_clock();
std::unique_ptr<Environment> make_process_environment();
/// Standard output (fd 1) or standard error (fd 2), buffered; flushed by
/// flush() and on destruction.
std::unique_ptr<StdStream> make_std_stream(int fd);

}  // namespace quiplet
