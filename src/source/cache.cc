#include "source/cache.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/file_names.h"

namespace quiplet {
namespace {

constexpr const char* CACHE_VARIABLE = "QUIPLET";
constexpr size_t SIZE_DIGITS = 8;
constexpr size_t COUNT_DIGITS = 7;
constexpr size_t RECORD_LENGTH = SIZE_DIGITS + COUNT_DIGITS;

bool ends_with_separator(const std::string& path) {
  return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

/// `value` without the pair of double quotes around it, if it has one: cmd
/// users quote a directory with blanks in `set QUIPLET="C:\My Tags"`, and
/// cmd keeps the quotes in the value. Quotes inside stay.
std::string without_surrounding_quotes(const std::string& value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

/// A field of fixed width, all digits, taken modulo 65,536.
std::optional<uint16_t> read_field(std::string_view digits) {
  uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return static_cast<uint16_t>(value & 0xFFFF);
}

/// The record as the cache file holds it, read through the open file.
/// Nothing when the file holds none; nothing and `failed` set when it could
/// not be read.
std::optional<CountCache> read_cached_record(DataFile& cache, bool& failed) {
  char bytes[RECORD_LENGTH];
  const ReadResult got = cache.read_start(bytes, RECORD_LENGTH);
  failed = got.failed();
  return failed ? std::nullopt : read_record(std::string_view(bytes, got.size));
}

/// A failed write is not reported: the run goes on with the count it has.
void write_record(DataFile& cache, const CountCache& record) {
  cache.write_start(format_record(record));
}

/// A file of 65,536 bytes or more never matches its record, which holds the
/// size modulo 65,536, and so is counted on every run.
bool is_current(const std::optional<CountCache>& record, uint32_t tag_size) {
  return record && uint32_t{record->stored_size} == tag_size;
}

/// True when the cache opened is the tagline file itself (named by /T, a
/// link to the cache, or QUIPLET pointing at its folder): a record would be
/// written over the taglines being read. Told by the open files, so no name
/// swapped in between can mislead it.
bool is_tagline_file(const DataFile& cache, const TaglineFile& file) {
  return cache.id() == file.stream->id();
}

/// Counts the tagline file and writes the record of its size and count;
/// a count that failed is not recorded.
LineCount count_and_record(TaglineFile& file, DataFile& cache) {
  LineCount counted = count_without_cache(file);
  if (counted.status == CacheStatus::ok) {
    write_record(cache, record_for(file.tag_size, counted.line_count));
  }
  return counted;
}

}  // namespace

std::optional<CountCache> read_record(std::string_view first_bytes) {
  if (first_bytes.size() < RECORD_LENGTH) {
    return std::nullopt;
  }
  std::optional<uint16_t> size = read_field(first_bytes.substr(0, SIZE_DIGITS));
  std::optional<uint16_t> count = read_field(first_bytes.substr(SIZE_DIGITS, COUNT_DIGITS));
  if (!size || !count) {
    return std::nullopt;
  }
  return CountCache{*size, *count};
}

CountCache record_for(uint64_t tag_size, uint16_t count) {
  return CountCache{static_cast<uint16_t>(tag_size & 0xFFFF), count};
}

std::string format_record(const CountCache& record) {
  char bytes[RECORD_LENGTH + 1];
  std::snprintf(bytes, sizeof bytes, "%08u%07u", unsigned{record.stored_size},
                unsigned{record.stored_count});
  return std::string(bytes, RECORD_LENGTH);
}

std::string cache_path(const Environment& environment) {
  std::string path;
  if (std::optional<std::string> directory = environment.get(CACHE_VARIABLE)) {
    path = without_surrounding_quotes(*directory);
    // An empty value gets the separator too: the root of the current drive.
    if (!ends_with_separator(path)) {
      path += '\\';
    }
  }
  return path + std::string(CACHE_FILE_NAME);
}

bool cache_directory_chosen(const Environment& environment) {
  return environment.get(CACHE_VARIABLE).has_value();
}

LineCount obtain_line_count(TaglineFile& file, FileSystem& files, const std::string& cache_file) {
  // The cache file is opened or created before anything is counted, so a
  // cache that cannot be kept ends the run without reading the tagline file.
  DataOpening cache = files.open_data(cache_file);
  switch (cache.failure) {
    case DataOpenFailure::cannot_open:
      return LineCount{CacheStatus::open_failed, 0};
    case DataOpenFailure::cannot_create:
      return LineCount{CacheStatus::create_failed, 0};
    case DataOpenFailure::not_permitted:
      return LineCount{CacheStatus::not_permitted, 0};
    case DataOpenFailure::none:
      break;
  }
  // Such a file holds taglines, not a record: counted, and left as it is.
  if (is_tagline_file(*cache.file, file)) {
    return count_without_cache(file);
  }
  // An empty file counts as missing: it holds no record.
  std::optional<CountCache> record;
  if (cache.size > 0) {
    bool failed = false;
    record = read_cached_record(*cache.file, failed);
    // A record that could not be read is not rewritten: the file's first
    // bytes are unknown, and may be fine.
    if (failed) {
      return LineCount{CacheStatus::cache_read_failed, 0};
    }
  }
  if (is_current(record, file.tag_size)) {
    return LineCount{CacheStatus::ok, record->stored_count, CountSource::record};
  }
  return count_and_record(file, *cache.file);
}

LineCount recount_line_count(TaglineFile& file, FileSystem& files, const std::string& cache_file) {
  DataOpening cache = files.open_data(cache_file);
  if (cache.file && !is_tagline_file(*cache.file, file)) {
    return count_and_record(file, *cache.file);
  }
  return count_without_cache(file);
}

LineCount count_without_cache(TaglineFile& file) {
  if (std::optional<uint16_t> count = count_lines(file)) {
    return LineCount{CacheStatus::ok, *count, CountSource::count};
  }
  return LineCount{CacheStatus::tagline_read_failed, 0};
}

}  // namespace quiplet
