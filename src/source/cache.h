// The line-count cache file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/file_system.h"
#include "source/tagline_file.h"

namespace quiplet {

/// CACHE_FILE_NAME in the directory named by QUIPLET, else in the current
/// one.
std::string cache_path(const Environment& environment);

/// True when QUIPLET names the cache's directory, for every run.
bool cache_directory_chosen(const Environment& environment);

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

/// The record of a tagline file of `tag_size` bytes and `count` lines.
CountCache record_for(uint64_t tag_size, uint16_t count);

/// The record's 15 bytes as the cache file holds them.
std::string format_record(const CountCache& record);

enum class CacheStatus {
  ok,
  open_failed,
  create_failed,
  /// No cache file can be made where it belongs, for lack of permission
  /// (a read-only directory or file system): reported as create_failed,
  /// unless the caller keeps no count there.
  not_permitted,
  /// A read of the cache file failed: its record is not known.
  cache_read_failed,
  /// A read of the tagline file failed while it was counted.
  tagline_read_failed,
};

/// Where a line count came from: a count from the record may be wrong when
/// the file was edited without changing its size.
enum class CountSource { record, count };

struct LineCount {
  CacheStatus status = CacheStatus::ok;
  uint16_t line_count = 0;
  CountSource source = CountSource::count;
};

/// The tagline file's line count, counted with no cache to keep it.
LineCount count_without_cache(TaglineFile& file);

/// The tagline file's line count, from the cache while the file's size is
/// unchanged, else counted and recorded. A cache file that is a symbolic
/// link, has a second name or is no regular file is never written: it
/// gives open_failed, as does one that cannot be opened. A cache that is
/// the tagline file itself is counted and never written: no record is kept.
/// `cache_file` is where the run keeps its cache (cache_path, or a place of
/// the program's choosing), found once by the caller. A read that fails,
/// of either file, leaves the record as it was.
LineCount obtain_line_count(TaglineFile& file, FileSystem& files, const std::string& cache_file);

/// Counts the tagline file again and records the count, for a count taken
/// from the record that offered nothing to draw. A cache file that cannot be
/// opened now is not reported, as with any failed write of the record: the
/// fresh count holds for the run either way. A failed read of the tagline
/// file is not: it leaves the record as it was.
LineCount recount_line_count(TaglineFile& file, FileSystem& files, const std::string& cache_file);

}  // namespace quiplet
