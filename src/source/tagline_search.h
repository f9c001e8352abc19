// Finding the tagline file of a run that names none.
#pragma once

#include <optional>
#include <string>

#include "platform/default_places.h"
#include "platform/file_system.h"
#include "source/tagline_file.h"

namespace quiplet {

enum class TaglinePlace {
  /// Named by the user (/T), or the default name in the current directory.
  given,
  /// The user's own file in the data directory.
  user_data,
  /// The sample installed with the program.
  installed,
};

struct FoundTagline {
  std::optional<TaglineFile> file;
  TaglinePlace place = TaglinePlace::given;
  /// The path it was opened by, for messages about it.
  std::string path;
};

/// The file `name` in the current directory. When the directory holds
/// nothing of that name in any case, the user's own file is taken when it
/// is there at all (a failure to open it is the user's to see, under its
/// path), else the sample installed with the program when it can be
/// opened. When neither is, the file is not found under `name`, as before
/// any search.
FoundTagline find_default_tagline(const std::string& name, FileSystem& files,
                                  DefaultPlaces& places);

}  // namespace quiplet
