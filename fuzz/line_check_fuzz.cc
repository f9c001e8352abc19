// The line check on arbitrary bytes, against the byte-at-a-time reference
// model: the taglines it says can show are the model's line reads a pick can
// reach that are short enough once trimmed; its faults (a line, or a run of
// lines) name lines of the file, each once, in order; and a file with no
// fault and something to show is one whose every reachable line read can be
// shown.
//
// Input: one byte of settings (bit 0 write the text's bytes as UTF-8
// characters, by the rules of utf8_text; bits 1-3 the scanner's block
// size; bits 4-5 a byte order mark in front: none, UTF-8, UTF-16 LE or
// UTF-16 BE), then the tagline file's bytes (at most 4 KB).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "source/line_check.h"
#include "source/line_reads.h"
#include "source/random.h"
#include "source/tagline_file.h"
#include "source/text_encoding.h"
#include "testing/platform/memory_file_system.h"
#include "testing/source/reference_text.h"

namespace quiplet {
namespace {

constexpr size_t TEXT_LIMIT = 4096;
constexpr size_t BLOCK_SIZES[] = {1, 2, 3, 7, 64, 79, 80, 1024};

/// What the draw shows for a line read: up to its first NUL, less one byte.
size_t trimmed_size(const std::string& read) {
  size_t length = std::min(read.find('\0'), read.size());
  return length == 0 ? 0 : length - 1;
}

constexpr std::string_view MARKS[] = {"", BYTE_ORDER_MARK, UTF16_LE_MARK, UTF16_BE_MARK};

/// Lines as an editor counts them: in UTF-16 by code units, where a line of
/// nothing but carriage returns (dropped) is no line, nor is the mark.
uint64_t editor_lines(std::string_view text, TextEncoding encoding) {
  if (encoding != TextEncoding::utf16_le && encoding != TextEncoding::utf16_be) {
    if (encoding == TextEncoding::utf8 &&
        text.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) {
      text.remove_prefix(BYTE_ORDER_MARK.size());  // a file of the mark alone holds no line
    }
    auto feeds = static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n'));
    return feeds + (!text.empty() && text.back() != '\n' ? 1 : 0);
  }
  uint64_t lines = 0;
  bool open = false;
  for (size_t at = 2; at < text.size(); at += 2) {
    if (at + 1 == text.size()) {
      open = true;  // an odd last byte
      break;
    }
    auto first = static_cast<uint8_t>(text[at]);
    auto second = static_cast<uint8_t>(text[at + 1]);
    uint32_t unit = encoding == TextEncoding::utf16_le ? first | second << 8 : first << 8 | second;
    if (unit == '\n') {
      ++lines;
      open = false;
    } else if (unit != '\r') {
      open = true;
    }
  }
  return lines + (open ? 1 : 0);
}

}  // namespace
}  // namespace quiplet

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quiplet;
  FuzzInput input{data, size};
  uint8_t settings = input.take_byte();
  std::string text = input.rest(TEXT_LIMIT);
  if ((settings & 1) != 0) {
    text = utf8_text(text);
  }
  text.insert(0, MARKS[(settings >> 4) & 3]);
  MemoryFileSystem files;
  files.add_file("taglines.txt", text);
  TaglineFile file{files.open_input("taglines.txt"), static_cast<uint32_t>(text.size()),
                   TextScanner(BLOCK_SIZES[(settings >> 1) & 7])};

  std::vector<uint64_t> fault_lines;  // the first and last line of each fault
  std::vector<uint64_t> fault_ends;
  LineCheckSummary summary = check_lines(file, [&](const LineFault& fault) {
    fault_lines.push_back(fault.line);
    fault_ends.push_back(fault.line + fault.more);
    return ReportNext::go_on;
  });

  ReferenceText model(text);
  std::vector<std::string> reads = model.all_reads();
  uint32_t reachable = std::min<uint32_t>(model.count(), RANDOM_MAX);
  uint64_t taglines = 0;
  for (uint32_t pick = 1; pick <= reachable; ++pick) {
    taglines += trimmed_size(reads[pick - 1]) <= TAGLINE_LIMIT ? 1 : 0;
  }
  expect_equal(summary.taglines, taglines, "the taglines that can show are the model's");
  expect(summary.encoding == model.encoding(), "the encoding is the model's");
  expect_equal(summary.lines, editor_lines(text, model.encoding()),
               "the lines are those an editor counts");
  uint64_t lines_reported = 0;
  for (size_t i = 0; i < fault_lines.size(); ++i) {
    lines_reported += fault_ends[i] - fault_lines[i] + 1;
    expect(fault_lines[i] >= 1 && fault_ends[i] <= summary.lines, "a fault names lines of the file",
           "  lines " + shown(fault_lines[i]) + " to " + shown(fault_ends[i]) + " of " +
               shown(summary.lines));
    expect(i == 0 || fault_lines[i] > fault_ends[i - 1], "faults come once each, in order");
  }
  expect_equal(summary.faults, lines_reported, "every line reported is counted");
  if (fault_lines.empty() && summary.taglines > 0) {
    expect_equal(taglines, uint64_t{model.count()}, "a file without faults shows every read");
  }
  return 0;
}
