// quiplet --check: which lines of the tagline file can never be shown whole.
#pragma once

#include <string>

#include "driver/run_settings.h"
#include "platform/default_places.h"
#include "platform/file_system.h"
#include "platform/text_sink.h"
#include "source/line_check.h"

namespace quiplet {

/// How a character the PC has no glyph for is named in the report.
enum class CharacterNaming {
  code_only,           // U+20AC
  code_and_character,  // U+20AC (€), where the locale can show it
};

/// The reason a line cannot be shown whole, or not as written, in plain
/// words.
std::string fault_reason(const LineFault& fault,
                         CharacterNaming naming = CharacterNaming::code_only);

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
int run_check(const TypedPath& tag_path, FileSystem& files, DefaultPlaces* places, StdStream& out,
              StdStream& err);

}  // namespace quiplet
