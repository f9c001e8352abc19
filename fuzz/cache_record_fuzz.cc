// The cache record reader and the rewrite of the cache file, on arbitrary
// cache contents of 0 to 40 bytes.
//
// Input: four bytes of the tagline file's size as the directory search
// reports it (little-endian; 0 keeps the real size), one byte choosing the
// tagline text (bits 0-1) and whether the cache file is missing (bit 7),
// then the cache file's bytes, cut to 40.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "source/cache.h"
#include "source/tagline_file.h"
#include "source/text_scanner.h"
#include "testing/platform/memory_file_system.h"
#include "testing/source/reference_text.h"

namespace quiplet {
namespace {

constexpr size_t CACHE_LIMIT = 40;
constexpr size_t SCAN_BLOCK = 256;
constexpr const char* TAGLINES = "taglines.txt";
constexpr const char* CACHE = "quiplet.cfg";
const std::string TEXTS[] = {"", "one\ntwo\n", "one\ntwo", std::string(100, 'x') + "\n\n"};

/// The record as the program must read it, written out plainly: 15 digits,
/// the first 8 the size and the next 7 the count, each modulo 65,536.
std::optional<CountCache> model_record(const std::string& bytes) {
  if (bytes.size() < 15) {
    return std::nullopt;
  }
  uint64_t fields[2] = {0, 0};
  for (size_t i = 0; i < 15; ++i) {
    if (bytes[i] < '0' || bytes[i] > '9') {
      return std::nullopt;
    }
    fields[i < 8 ? 0 : 1] = fields[i < 8 ? 0 : 1] * 10 + static_cast<uint64_t>(bytes[i] - '0');
  }
  return CountCache{static_cast<uint16_t>(fields[0] % 65536),
                    static_cast<uint16_t>(fields[1] % 65536)};
}

std::string shown(const std::optional<CountCache>& record) {
  if (!record) {
    return "no record";
  }
  return std::to_string(record->stored_size) + " / " + std::to_string(record->stored_count);
}

bool same_record(const std::optional<CountCache>& a, const std::optional<CountCache>& b) {
  if (!a || !b) {
    return !a && !b;
  }
  return a->stored_size == b->stored_size && a->stored_count == b->stored_count;
}

/// One run's part: open the tagline file and obtain its count.
/// The tagline file is opened as open_tagline_file does, but with a small
/// block: a block of 64 KB per run would cost more than all the rest.
LineCount obtain(MemoryFileSystem& files) {
  std::unique_ptr<InputFile> input = files.open_input(TAGLINES);
  expect(input != nullptr, "the tagline file is found");
  auto size = static_cast<uint32_t>(input->size());
  TaglineFile file{std::move(input), size, TextScanner(SCAN_BLOCK)};
  return obtain_line_count(file, files, CACHE);
}

/// The file afterwards: the record of this size and count at its head, and
/// whatever lay past the first 15 bytes still there.
void check_rewritten(const std::string& after, const std::string& before, uint32_t tag_size,
                     uint16_t line_count) {
  expect_equal(after.substr(0, 15), format_record(record_for(tag_size, line_count)),
               "the rewritten record holds the size modulo 65,536 and the count");
  std::string tail = before.size() > 15 ? before.substr(15) : "";
  expect_equal(after.substr(std::min<size_t>(after.size(), 15)), tail,
               "the bytes past the record are left as they were");
}

}  // namespace
}  // namespace quiplet

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quiplet;
  FuzzInput input{data, size};
  uint32_t reported_size = input.take_u32();
  uint8_t settings = input.take_byte();
  std::string cache = input.rest(CACHE_LIMIT);
  const std::string& text = TEXTS[settings & 3];
  bool cache_missing = (settings & 0x80) != 0;

  std::optional<CountCache> expected_record = model_record(cache);
  expect(same_record(read_record(cache), expected_record), "read_record agrees with the model",
         "  cache " + shown(cache) + "\n  got " + shown(read_record(cache)) + ", expected " +
             shown(expected_record));

  MemoryFileSystem files;
  MemoryFileSystem::Entry& taglines = files.add_file(TAGLINES, text);
  taglines.size_override = reported_size;
  uint32_t tag_size = reported_size != 0 ? reported_size : static_cast<uint32_t>(text.size());
  if (!cache_missing) {
    files.add_file(CACHE, cache);
  }
  uint16_t counted = ReferenceText(text).count();

  LineCount first = obtain(files);
  expect(first.status == CacheStatus::ok, "a writable cache is always obtained");
  std::string after = files.contents(CACHE);
  bool trusted = !cache_missing && !cache.empty() && expected_record &&
                 expected_record->stored_size == tag_size;
  if (trusted) {
    expect_equal(first.line_count, expected_record->stored_count, "a current record is trusted");
    expect_equal(taglines.bytes_read, size_t{0}, "a trusted record spares the count");
    expect_equal(after, cache, "a trusted record is not rewritten");
  } else {
    expect_equal(first.line_count, counted, "a missing, broken or stale record is recounted");
    check_rewritten(after, cache_missing ? "" : cache, tag_size, counted);
  }
  CountCache written{static_cast<uint16_t>(tag_size % 65536), first.line_count};
  expect(same_record(model_record(after), written),
         "the cache file then begins with a valid record of the size and count",
         "  cache file " + shown(after));

  // The next run with the same file trusts the record, unless no 16-bit
  // size can ever match.
  size_t read_before = taglines.bytes_read;
  LineCount second = obtain(files);
  expect(second.status == CacheStatus::ok, "the second run obtains its count");
  expect_equal(second.line_count, first.line_count, "the second run gets the same count");
  expect_equal(files.contents(CACHE), after, "the second run leaves the cache file as it was");
  if (tag_size < 65536) {
    expect_equal(taglines.bytes_read, read_before, "the second run reads no tagline");
  }
  return 0;
}
