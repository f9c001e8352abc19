// The one-line messages a run writes on standard error, each text kept once.
#pragma once

#include <string_view>

#include "platform/text_sink.h"

namespace quiplet {

/// How a write error names standard output, which has no path.
inline constexpr std::string_view STANDARD_OUTPUT = "standard output";

/// How a read error names the cache file, as its other messages do.
inline constexpr std::string_view CACHE_FILE = "QUIPLET.CFG";

/// The messages; each is followed by the name it is about, if any.
enum class Message {
  cannot_open,
  error_writing,
  error_reading,
  cache_open_failed,
  cache_create_failed,
  nothing_to_draw,
};

/// Writes `message`, then `name` (on a terminal its control bytes are
/// shown, never obeyed), as one line on `err`. Flushed at once, so that it
/// shows before the usage text when both go to one terminal.
void report(StdStream& err, Message message, std::string_view name = {});

}  // namespace quiplet
