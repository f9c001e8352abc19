// quiplet --check: which lines of the tagline file can never be shown whole.
#pragma once

#include <string>

#include "driver/run_settings.h"
#include "platform/default_places.h"
#include "platform/file_system.h"
#include "platform/text_sink.h"
#include "source/line_check.h"

namespace quiplet {

/// The reason a line cannot be shown whole, in plain words.
std::string fault_reason(const LineFault& fault);

/// Reads the tagline file at `tag_path` (without /T, the one a run would
/// find, looking in `places` too) and writes, as Unix text, one
/// "file:line: reason" line for each line that cannot be shown whole, then
/// a summary line. Opens nothing else and writes no file. Returns 0 when
/// every line can be shown, 1 when some cannot or none can, 2 when the file
/// cannot be read or the report cannot be written (with a message on `err`).
int run_check(const TypedPath& tag_path, FileSystem& files, DefaultPlaces* places, StdStream& out,
              StdStream& err);

}  // namespace quiplet
