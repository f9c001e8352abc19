#include "source/tagline_file.h"

namespace quiplet {
namespace {

constexpr uint16_t COUNT_CEILING = 0xFFFF;

}  // namespace

std::optional<TaglineFile> open_tagline_file(FileSystem& files, const std::string& tag_path) {
  TaglineFile file;
  file.stream = files.open_input(tag_path);
  if (!file.stream) {
    return std::nullopt;
  }
  file.tag_size = static_cast<uint32_t>(file.stream->size());
  return file;
}

std::optional<uint16_t> count_lines(TaglineFile& file) {
  restart_text(file);
  // One read past the ceiling settles saturation without reading the rest.
  SkippedReads skipped = skip_line_reads(file, uint64_t{COUNT_CEILING} + 1);
  // A last line without a line feed and under 79 characters is not counted.
  uint64_t counted = skipped.reads - (skipped.ended_partial ? 1 : 0);
  restart_text(file);
  if (file.scanner.read_failed) {
    return std::nullopt;
  }
  return counted >= COUNT_CEILING ? COUNT_CEILING : static_cast<uint16_t>(counted);
}

}  // namespace quiplet
