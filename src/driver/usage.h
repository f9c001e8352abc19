// The usage screen.
#pragma once

#include <string_view>

#include "console/console.h"
#include "platform/text_sink.h"

namespace quiplet {

/// The usage text, code page 437, with "\n" for each line end.
std::string_view usage_text();

/// Writes the usage text to standard output and sets the console back to
/// the normal attribute and cursor: the last thing a run does on its way
/// out through an error.
void show_usage(StdStream& out, Console& console);

/// Writes code-page-437 text: on a terminal as glyphs (or plain stand-ins
/// where it lacks UTF-8), as the raw bytes anywhere else.
void put_own_text(StdStream& out, std::string_view text);

}  // namespace quiplet
