// The tagline file: opened once per run, counted, and read again from its
// start for every draw.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "source/text_scanner.h"

namespace quiplet {

struct TaglineFile {
  std::unique_ptr<InputFile> stream;
  uint32_t tag_size = 0;  // the raw size in bytes, modulo 2^32
  TextScanner scanner;    // where counting and drawing stand in the text
};

/// Opens the tagline file for the run and takes its size from the open
/// file, so that the size and the text read are those of one file even if
/// another is renamed over its name meanwhile. Nothing when it cannot be
/// opened (missing, unreadable, not a regular file).
std::optional<TaglineFile> open_tagline_file(FileSystem& files, const std::string& tag_path);

/// The number of line reads that end with a line feed or hold 79
/// characters; saturates at 65,535. Leaves the file rewound. Nothing when
/// a read of the file failed: a count of the part read would pass for the
/// file's.
std::optional<uint16_t> count_lines(TaglineFile& file);

}  // namespace quiplet
