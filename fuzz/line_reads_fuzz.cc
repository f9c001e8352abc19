// The text rules, the count and the draw on arbitrary bytes, against the
// byte-at-a-time reference model.
//
// Input: one byte of settings (bits 0-2 the scanner's block size, bit 3 take
// the line count from the input rather than the count, as an out-of-date
// cache record would, bit 4 write the text's bytes as UTF-8 characters,
// bits 5-6 put a byte order mark in front: none, UTF-8, UTF-16 LE or
// UTF-16 BE; bit 7 with no mark puts a head of plain ASCII of about the
// first look's size in front instead, its end moved by bits 0-1), four bytes
// of the clock's start (little-endian), two bytes of that line count, then
// the tagline file's bytes (at most 1 KB: enough for every boundary of
// line reads, chunks and groups, and small enough for thousands of runs a
// second).
//
// Bit 4 makes texts that are mostly well-formed UTF-8, so that the file is
// read as UTF-8 at all; the UTF-8 mark lets stray bytes and cut characters
// be read as UTF-8 too, and the UTF-16 marks make any bytes code units. The
// ASCII head makes the encoding be decided from the bytes after it, up to
// the wider look. Inputs stay small, so that thousands run a second.
//
// An out-of-date count can leave one short line among 32,767 picks; the
// draw then works out the picks of the seconds to come until one can be
// shown. Such runs take the larger blocks only, as before.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "source/draw.h"
#include "source/line_reads.h"
#include "source/random.h"
#include "source/tagline_file.h"
#include "source/text_encoding.h"
#include "source/text_scanner.h"
#include "testing/platform/memory_file_system.h"
#include "testing/platform/memory_platform.h"
#include "testing/source/reference_text.h"

namespace quiplet {
namespace {

constexpr size_t TEXT_LIMIT = 1024;
// Small blocks put every boundary case of the scanner within a short input.
constexpr size_t BLOCK_SIZES[] = {1, 2, 3, 7, 64, 79, 80, BLOCK_SIZE};

/// Plain ASCII ending two bytes short of the first look's end or up to one
/// past it: lines of 70 characters, which can all be drawn, so that a draw
/// seldom waits, and a last line ending exactly there.
std::string ascii_head(int shift) {
  std::string head;
  size_t size = ENCODING_SAMPLE - 2 + static_cast<size_t>(shift);
  while (head.size() < size) {
    head += head.size() % 71 == 70 || head.size() + 1 == size ? '\n' : 'h';
  }
  return head;
}

/// The model of a text made of a head of plain ASCII lines and a tail:
/// the head's line reads are its lines, so only the tail goes through the
/// byte-at-a-time model (decoded as the whole file's start decides), which
/// keeps a run with a head of 16 KiB quick.
class SlicedModel {
 public:
  SlicedModel(const std::string& head, const std::string& text)
      : tail_(text.substr(head.size()), verdict_of(head, text)) {
    for (size_t start = 0; start < head.size();) {
      size_t end = head.find('\n', start) + 1;
      head_reads_.push_back(head.substr(start, end - start));
      start = end;
    }
  }

  TextEncoding encoding() const { return tail_.encoding(); }

  std::vector<std::string> all_reads() {
    std::vector<std::string> reads = head_reads_;
    for (std::string& read : tail_.all_reads()) {
      reads.push_back(std::move(read));
    }
    return reads;
  }

  uint16_t count() {
    return static_cast<uint16_t>(std::min<uint64_t>(head_reads_.size() + tail_.count(), 65535));
  }

  std::string buffer_after(uint32_t pick) {
    if (pick <= head_reads_.size()) {
      return pick == 0 ? "" : head_reads_[pick - 1];
    }
    std::string buffer = tail_.buffer_after(pick - static_cast<uint32_t>(head_reads_.size()));
    if (tail_.all_reads().empty() && !head_reads_.empty()) {
      return head_reads_.back();  // a read that finds nothing leaves the buffer as it was
    }
    return buffer;
  }

 private:
  static EncodingVerdict verdict_of(const std::string& head, const std::string& text) {
    if (head.empty()) {
      return recognise_encoding(std::string_view(text).substr(0, ENCODING_WIDER_SAMPLE));
    }
    // The head holds no mark, so the tail starts straight with text.
    return EncodingVerdict{
        recognise_encoding(std::string_view(text).substr(0, ENCODING_WIDER_SAMPLE)).encoding, 0};
  }

  std::vector<std::string> head_reads_;
  ReferenceText tail_;
};

constexpr std::string_view MARKS[] = {"", BYTE_ORDER_MARK, UTF16_LE_MARK, UTF16_BE_MARK};

/// What the draw shows for a line read: up to its first NUL, less one byte.
std::string trimmed(const std::string& buffer) {
  return buffer.empty() ? buffer : buffer.substr(0, buffer.size() - 1);
}

/// Whether some pick the generator can make yields a short enough tagline.
/// Picks past the last line read all show the same buffer as the one just
/// past it, so no more than reads + 1 picks need looking at.
bool model_drawable(SlicedModel& model, size_t reads, uint16_t line_count) {
  uint32_t last = std::min<uint32_t>({line_count, RANDOM_MAX, static_cast<uint32_t>(reads + 1)});
  for (uint32_t pick = 1; pick <= last; ++pick) {
    if (trimmed(model.buffer_after(pick)).size() <= TAGLINE_LIMIT) {
      return true;
    }
  }
  return false;
}

void check_line_reads(TaglineFile& file, const std::vector<std::string>& reads) {
  std::vector<std::string> scanned;
  LineBuffer line{};
  while (size_t length = take_line_read(file, line)) {
    expect(length <= LINE_READ_LIMIT, "a line read holds at most 79 characters");
    expect_equal(line[length], '\0', "a line read is terminated");
    scanned.emplace_back(line.data(), length);
    if (scanned.size() > reads.size()) {
      break;
    }
  }
  expect(scanned == reads, "the line reads after a count are the model's",
         "  scanned " + shown(scanned.size()) + " reads, model " + shown(reads.size()));
}

/// Whether the model shows pick `pick` as a tagline: picks past the last
/// line read land on it, and a text without any leaves an empty buffer.
bool model_fits(const std::vector<std::string>& reads, uint32_t pick) {
  std::string buffer;
  if (!reads.empty()) {
    buffer = reads[std::min<size_t>(pick, reads.size()) - 1];
  }
  return trimmed(buffer.substr(0, buffer.find('\0'))).size() <= TAGLINE_LIMIT;
}

void check_draw(TaglineFile& file, SlicedModel& model, const std::vector<std::string>& reads,
                uint16_t line_count, uint32_t start) {
  ManualClock clock(start);
  const std::optional<DrawnTagline> drawn = draw_tagline(file, line_count, clock).drawn;
  if (!drawn) {
    expect(line_count == 0 || !model_drawable(model, reads.size(), line_count),
           "nothing is drawn only when no pick can ever yield a tagline",
           "  line count " + shown(line_count));
    return;
  }
  expect(drawn->tagline.size() <= TAGLINE_LIMIT, "a drawn tagline has at most 72 bytes",
         "  tagline " + shown(drawn->tagline));
  expect(drawn->pick >= 1 && drawn->pick <= std::min<uint16_t>(line_count, RANDOM_MAX),
         "the pick lies from 1 to the line count and never above 32,767",
         "  pick " + shown(drawn->pick) + " of " + shown(line_count));
  expect_equal(drawn->tagline, trimmed(model.buffer_after(drawn->pick)),
               "the tagline is the model's line read, trimmed");
  // Waiting for the clock would draw in the first second from the start
  // whose pick can be shown.
  uint16_t waited_pick = 0;
  for (uint32_t later = 0; later < 0x10000; ++later) {
    uint16_t pick = pick_line(static_cast<uint16_t>(start + later), line_count);
    if (model_fits(reads, pick)) {
      waited_pick = pick;
      break;
    }
  }
  expect_equal(drawn->pick, waited_pick, "the pick is the one waiting would come to");
}

}  // namespace
}  // namespace quiplet

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quiplet;
  FuzzInput input{data, size};
  uint8_t settings = input.take_byte();
  uint32_t start = input.take_u32();
  uint16_t given_count = input.take_u16();
  std::string text = input.rest(TEXT_LIMIT);
  if ((settings & 16) != 0) {
    text = utf8_text(text);
  }
  const std::string_view mark = MARKS[(settings >> 5) & 3];
  bool long_head = mark.empty() && (settings & 128) != 0;
  const std::string head = long_head ? ascii_head(settings & 3) : "";
  text.insert(0, head);
  text.insert(0, mark);

  MemoryFileSystem files;
  files.add_file("taglines.txt", text);
  // A stale count over a long text would re-read it for every second.
  bool stale = (settings & 8) != 0 && !long_head;
  size_t block = BLOCK_SIZES[stale || long_head ? 4 + (settings & 3) : settings & 7];
  std::optional<TaglineFile> file;
  if (block == BLOCK_SIZE) {
    file = open_tagline_file(files, "taglines.txt");
    expect(file.has_value(), "a file in place opens");
    expect_equal(file->tag_size, text.size(), "tag_size is the raw size");
  } else {
    // A block of 64 KB for every run would cost more than the run itself.
    file = TaglineFile{files.open_input("taglines.txt"), static_cast<uint32_t>(text.size()),
                       TextScanner(block)};
  }

  SlicedModel model(head, text);
  std::vector<std::string> reads = model.all_reads();
  uint16_t counted = count_lines(*file).value_or(0);
  expect_equal(counted, model.count(), "count_lines agrees with the model");
  check_line_reads(*file, reads);

  uint16_t line_count = stale ? given_count : counted;
  check_draw(*file, model, reads, line_count, start);
  return 0;
}
