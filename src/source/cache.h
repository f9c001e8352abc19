// The line-count cache file, quiplet.cfg.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/file_system.h"
#include "source/tagline_file.h"

namespace quiplet {

/// "quiplet.cfg" in the directory named by QUIPLET, else in the current one.
std::string cache_path(const Environment& environment);

/// The record at the head of the cache file: "%08u%07u" of the two.
struct CountCache {
  uint16_t stored_size = 0;   // the tagline file's size modulo 65,536
  uint16_t stored_count = 0;  // its line count
};

/// Reads the record from the file's first bytes; anything past the first 15
/// is ignored. Each field must be all digits and is taken modulo 65,536.
/// Nothing when there are fewer than 15 bytes or a field holds a non-digit;
/// such a record is then rewritten like a stale one, which repairs the file.
std::optional<CountCache> read_record(std::string_view first_bytes);

enum class CacheStatus { ok, open_failed, create_failed };

struct LineCount {
  CacheStatus status = CacheStatus::ok;
  uint16_t line_count = 0;
};

/// The tagline file's line count, from the cache while the file's size is
/// unchanged, else counted and recorded.
LineCount obtain_line_count(TaglineFile& file, FileSystem& files, const Environment& environment);

}  // namespace quiplet
