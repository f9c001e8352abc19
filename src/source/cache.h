// The line-count cache file, quiplet.cfg.
#pragma once

#include <cstdint>
#include <string>

#include "platform/environment.h"
#include "platform/file_system.h"
#include "source/tagline_file.h"

namespace quiplet {

/// "quiplet.cfg" in the directory named by QUIPLET, else in the current one.
std::string cache_path(const Environment& environment);

enum class CacheStatus { ok, open_failed, create_failed };

struct LineCount {
  CacheStatus status = CacheStatus::ok;
  uint16_t line_count = 0;
};

/// The tagline file's line count, from the cache while the file's size is
/// unchanged, else counted and recorded.
LineCount obtain_line_count(TaglineFile& file, FileSystem& files, const Environment& environment);

}  // namespace quiplet
