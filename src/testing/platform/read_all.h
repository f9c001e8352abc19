// Reading an input file to its end, for tests of the file systems.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace quiplet {

/// What is left of `file`, read in blocks of a few bytes, so that a read
/// that loses or repeats bytes at a block's edge is found out.
inline std::string read_all(InputFile& file) {
  std::string text;
  char block[7];
  for (ReadResult got; (got = file.read(block, sizeof block)).status == ReadStatus::data;) {
    text.append(block, got.size);
  }
  return text;
}

}  // namespace quiplet
