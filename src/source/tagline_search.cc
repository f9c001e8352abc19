#include "source/tagline_search.h"

#include <utility>

namespace quiplet {
namespace {

/// The file at `path` when there is one that can be opened.
std::optional<FoundTagline> open_at(const std::optional<std::string>& path, TaglinePlace place,
                                    FileSystem& files) {
  if (!path) {
    return std::nullopt;
  }
  std::optional<TaglineFile> file = open_tagline_file(files, *path);
  if (!file) {
    return std::nullopt;
  }
  return FoundTagline{std::move(file), place, *path};
}

}  // namespace

FoundTagline find_default_tagline(const std::string& name, FileSystem& files,
                                  DefaultPlaces& places) {
  FoundTagline found{open_tagline_file(files, name), TaglinePlace::given, name};
  // A file of that name that cannot be read is the user's to mend: it is
  // reported, never replaced by another.
  if (found.file || places.working_directory_holds(name)) {
    return found;
  }
  // The user's own file, like the one here, is reported when it is there
  // but cannot be read (or is a link to nothing), never passed over.
  if (std::optional<std::string> own = places.user_tagline_path(); own && places.holds(*own)) {
    return FoundTagline{open_tagline_file(files, *own), TaglinePlace::user_data, *own};
  }
  if (std::optional<FoundTagline> sample =
          open_at(places.installed_tagline_path(), TaglinePlace::installed, files)) {
    return std::move(*sample);
  }
  return found;
}

}  // namespace quiplet
