// quiplet --check: which lines of the tagline file can never be shown whole.
#pragma once

#include "driver/run_settings.h"
#include "platform/default_places.h"
#include "platform/file_system.h"
#include "platform/text_sink.h"

namespace quiplet {

/// Reads the tagline file at `tag_path` (without /T, the one a run would
/// find, looking in `places` too) and writes, as Unix text, one
/// "file:line: reason" line for each line that cannot be shown whole or will
/// not show as written (a run of lines with one reason as one line), the
/// count of each kind, then a summary line naming the encoding read. Opens
/// nothing else and writes no file. Returns 0 when every line shows as
/// written, 1 when some line does not, none can show or the bytes suggest
/// another encoding, 2 when the file cannot be read, is standard output
/// itself, or the report cannot be written (with a message on `err`, unless
/// the reader has gone).
int run_check(const TypedPath& tag_path, FileSystem& files, DefaultPlaces& places, StdStream& out,
              StdStream& err);

}  // namespace quiplet
