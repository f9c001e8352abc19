// The settings a run assembles before its first draw.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_names.h"
#include "platform/file_system.h"
#include "present/colors.h"

namespace quiplet {

/// The longest path the platform accepts (PATH_MAX less its terminator);
/// a longer one is refused as a file that cannot be opened.
inline constexpr size_t PATH_CAPACITY = 4095;

/// A path in both its forms: as shown in messages (lowered, when it came
/// from the command line) and as typed. A file is looked up by the name as
/// typed, so that of two names differing only in case the one meant is
/// found.
enum class TagPathSource {
  default_name,  // no /T: TAGLINE_FILE_NAME, or a file found in its stead
  named,         // a word: /T, or /O or /A for an output path
};

struct TypedPath {
  std::string as_typed{TAGLINE_FILE_NAME};
  std::string shown{TAGLINE_FILE_NAME};
  TagPathSource source = TagPathSource::default_name;
};

struct RunSettings {
  TypedPath tag_path;
  /// The last output path taken; it names the file only while out_file is
  /// open, or the one that could not be opened.
  TypedPath out_path{"", "", TagPathSource::named};
  std::string bg_name;
  std::string fg_name;
  /// The table rows the check found for the two names; the screen's
  /// attribute and an /A file's colour codes come from these.
  ColorChoice colors;
  /// The output file opened last; the box goes here.
  std::unique_ptr<OutputFile> out_file;
  /// Files opened by earlier /O or /A words: emptied once the box is about
  /// to be written; a run that fails first leaves them as they were.
  std::vector<std::unique_ptr<OutputFile>> earlier_out_files;
  bool ansi_mode = false;
};

}  // namespace quiplet
