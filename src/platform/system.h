// The real platform of the system the program was built for: its files,
// clock, environment and standard streams. Each system's folder
// (platform/posix, platform/win32) provides these.
#pragma once

#include <memory>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/text_sink.h"

namespace quiplet {

/// Files named by the paths the user writes: DOS-style paths emulated on
/// POSIX, native ones on Windows. `environment`, the process's, says
/// through its locale whether a terminal shows UTF-8; it must outlive the
/// file system, as it must the streams below.
std::unique_ptr<FileSystem> make_file_system(const Environment& environment);
std::unique_ptr<Clock> make_system_clock();
std::unique_ptr<Environment> make_process_environment();
/// Whether a standard stream was there when the program started.
enum class StreamStart {
  open,
  /// Closed by the caller (`>&-`) and filled with the null device by
  /// prepare_process(): text written there reaches nobody, so it counts as
  /// lost.
  closed,
};

/// Standard output (1) or standard error (2), buffered; flushed by flush()
/// and on destruction.
std::unique_ptr<StdStream> make_std_stream(int fd, const Environment& environment,
                                           StreamStart start = StreamStart::open);

}  // namespace quiplet
