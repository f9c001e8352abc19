// The tagline file a run or a check reads.
#pragma once

#include "driver/run_settings.h"
#include "platform/default_places.h"
#include "platform/file_system.h"
#include "source/tagline_search.h"

namespace quiplet {

/// Opens the file `tag_path` names; without /T, the default one, looked
/// for in `places` too when the current directory has none. A name longer
/// than a path can be names no file. A failure is the caller's to report,
/// in its own turn.
FoundTagline open_tagline(const TypedPath& tag_path, FileSystem& files, DefaultPlaces& places);

}  // namespace quiplet
