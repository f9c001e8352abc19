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
  while (size_t got = file.read(block, sizeof block)) {
    text.append(block, got);
  }
  return text;
}

}  // namespace quiplet
