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

/// Writes the usage text as GNU tools write their help, followed by the
/// lines of --check and --print: line feeds alone,
/// and in a UTF-8 locale the code-page-437 characters as UTF-8. Then sets
/// the console back as show_usage() does. False when the text did not
/// arrive.
bool show_help(StdStream& out, Console& console);

}  // namespace quiplet
