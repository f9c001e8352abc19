/*
 * Opens a run's tagline file: an over-long name fails at once, the default name is searched for in
 * the default places, and a named path is opened as typed.
 */
#include "driver/open_tagline.h"

namespace quiplet {

FoundTagline open_tagline(const TypedPath& tag_path, FileSystem& files, DefaultPlaces& places) {
  if (tag_path.shown.size() > PATH_CAPACITY) {
    return FoundTagline{std::nullopt, TaglinePlace::given, tag_path.shown};
  }
  if (tag_path.source == TagPathSource::default_name) {
    return find_default_tagline(tag_path.as_typed, files, places);
  }
  return FoundTagline{open_tagline_file(files, tag_path.as_typed), TaglinePlace::given,
                      tag_path.shown};
}

}  // namespace quiplet
