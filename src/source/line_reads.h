// The steps of a draw below the generator: the line read a pick lands on,
// its trimming to a tagline, and whether a file can yield a tagline at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "source/tagline_file.h"
#include "source/text_scanner.h"

namespace quiplet {

constexpr size_t TAGLINE_LIMIT = 72;

/// Rewinds the file and performs `pick` line reads into a buffer that starts
/// empty; returns what the buffer then holds. A pick past the end of the
/// text (from an out-of-date count) leaves the text's last line read there,
/// or nothing when the text has no line read at all.
LineBuffer line_read_at(TaglineFile& file, uint32_t pick);

/// The buffer's text up to its first NUL, less its last character.
std::string trimmed_tagline(const LineBuffer& line);

/// Whether some pick the generator can make for `line_count` yields a
/// tagline of at most 72 characters. One scan of at most 32,767 line reads;
/// the file is left wherever the scan stopped.
bool offers_drawable_line(TaglineFile& file, uint16_t line_count);

}  // namespace quiplet
