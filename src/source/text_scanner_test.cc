#include "source/text_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/memory_file_system.h"
#include "source/line_reads.h"
#include "source/tagline_file.h"

namespace quiplet {
namespace {

const std::string CTRL_Z = "\x1A";

// A deliberately plain model of how the tagline file is read: the rules are
// applied a byte at a time and line reads behave like fgets into an 80-byte
// buffer. The block scanner, with its shortcuts, must agree with it.
class ModelText {
 public:
  explicit ModelText(const std::string& raw) {
    for (char c : raw) {
      if (c == '\x1A') {
        break;
      }
      if (c != '\r') {
        text_ += c;
      }
    }
  }

  void rewind() {
    position_ = 0;
    reached_end_ = false;
  }

  /// One line read; false, with `buffer` untouched, when nothing was left.
  bool read(std::string& buffer) {
    std::string got;
    while (got.size() < 79) {
      if (position_ == text_.size()) {
        reached_end_ = true;
        break;
      }
      char c = text_[position_++];
      got += c;
      if (c == '\n') {
        break;
      }
    }
    if (got.empty()) {
      return false;
    }
    buffer = got;
    return true;
  }

  bool reached_end() const { return reached_end_; }

  std::vector<std::string> all_reads() {
    rewind();
    std::vector<std::string> reads;
    std::string buffer;
    while (read(buffer)) {
      reads.push_back(buffer);
    }
    return reads;
  }

  uint16_t count() {
    rewind();
    uint64_t counter = 0;
    std::string buffer;
    do {
      read(buffer);
      ++counter;
    } while (!reached_end());
    rewind();
    return static_cast<uint16_t>(std::min<uint64_t>(counter - 1, 65535));
  }

  /// The buffer, as a C string, after `pick` reads from the start.
  std::string buffer_after(uint32_t pick) {
    rewind();
    std::string buffer;
    for (uint32_t i = 0; i < pick; ++i) {
      read(buffer);
    }
    return buffer.substr(0, buffer.find('\0'));
  }

  bool drawable(uint16_t line_count) {
    for (uint32_t pick = 1; pick <= std::min<uint32_t>(line_count, 32767); ++pick) {
      std::string shown = buffer_after(pick);
      if (shown.size() <= 73) {
        return true;
      }
    }
    return false;
  }

 private:
  std::string text_;
  size_t position_ = 0;
  bool reached_end_ = false;
};

TaglineFile file_of(MemoryFileSystem& files, const std::string& bytes, size_t block_size) {
  files.add_file("t", bytes);
  return TaglineFile{files.open_input("t"), 0, TextScanner{std::vector<char>(block_size)}};
}

std::string c_string(const LineBuffer& line) {
  return std::string(line.data(), std::find(line.begin(), line.end(), '\0'));
}

/// Every operation of the scanner against the model, on one text.
void expect_agreement(const std::string& raw, size_t block_size) {
  SCOPED_TRACE(testing::Message() << "block size " << block_size << ", text "
                                  << testing::PrintToString(raw));
  ModelText model(raw);
  std::vector<std::string> reads = model.all_reads();
  MemoryFileSystem files;
  TaglineFile file = file_of(files, raw, block_size);

  ASSERT_EQ(count_lines(file), model.count());

  // count_lines leaves the file at its start: the reads follow from there.
  std::vector<std::string> scanned;
  LineBuffer line{};
  while (size_t length = take_line_read(file, line)) {
    scanned.emplace_back(line.data(), length);
  }
  ASSERT_EQ(scanned, reads);

  for (uint64_t skip = 0; skip <= reads.size() + 1; ++skip) {
    restart_text(file);
    SkippedReads skipped = skip_line_reads(file, skip);
    EXPECT_EQ(skipped.reads, std::min<uint64_t>(skip, reads.size())) << "skip " << skip;
    bool tail = !reads.empty() && reads.back().back() != '\n' && reads.back().size() < 79;
    EXPECT_EQ(skipped.ended_partial, skip >= reads.size() && tail) << "skip " << skip;
    LineBuffer next{};
    size_t length = take_line_read(file, next);
    std::string expected = skip < reads.size() ? reads[skip] : "";
    EXPECT_EQ(std::string(next.data(), length), expected) << "read after skipping " << skip;
  }

  for (uint32_t pick = 1; pick <= reads.size() + 2; ++pick) {
    EXPECT_EQ(c_string(line_read_at(file, pick)), model.buffer_after(pick)) << "pick " << pick;
  }

  uint16_t count = model.count();
  for (uint16_t line_count : {uint16_t{0}, uint16_t{1}, count, uint16_t(reads.size() + 2)}) {
    EXPECT_EQ(offers_drawable_line(file, line_count), model.drawable(line_count))
        << "line count " << line_count;
  }
}

const std::vector<size_t> BLOCK_SIZES = {1, 2, 3, 7, 64, 79, 80, BLOCK_SIZE};

TEST(TextScannerTest, AgreesWithTheModelOnTrickyTexts) {
  const std::string a78(78, 'a');
  const std::string a79(79, 'a');
  const std::string texts[] = {
      "",
      "\r",
      "\r\r\r",
      "\x1A",
      CTRL_Z + "abc\n",
      "one\ntwo\n",
      "one\ntwo",
      "\n",
      "\n\n\n",
      "one\r\ntwo\r\n",
      "o\rne\r\r\ntwo\r",
      a78 + "\r" + "b\n",  // the CR must not count towards the 79
      a78 + "\r\n",        // CR LF right at the boundary
      a79 + "\r\n",
      a78 + "\n",
      a79 + "\n",
      a79 + "a\n",       // 80
      a79 + a79 + "\n",  // 158
      a79 + a79,         // 158, no line feed
      a79,
      a78,
      a79 + "tail",
      "a\nb\n" + CTRL_Z + "c\n",
      "abc" + CTRL_Z + "def\n",  // Ctrl-Z in the middle of a line
      "abcdef\x1A",              // at a boundary of 7-byte blocks
      "abcdefg" + CTRL_Z + "h\n",
      "abcdef\n\x1A\n",
      std::string("ab\0cd\n", 6),
      std::string("\0\n\0", 3),
      a78 + std::string(1, '\0') + a79 + "\n",
      "a\n" + std::string(20, '\r') + "b\n",  // whole blocks of nothing but CR
      std::string(20, '\r') + "\x1A" + "b\n",
  };
  for (const std::string& text : texts) {
    for (size_t block_size : BLOCK_SIZES) {
      expect_agreement(text, block_size);
    }
  }
}

TEST(TextScannerTest, AgreesWithTheModelOnRandomTexts) {
  std::mt19937 random(20240611);
  // Mostly plain characters, so that lines reach and pass 79 characters.
  std::discrete_distribution<int> pick_char({88, 5, 3, 1, 3});
  const char alphabet[] = {'a', '\n', '\r', '\x1A', '\0'};
  std::uniform_int_distribution<size_t> length(0, 260);
  std::uniform_int_distribution<size_t> block(1, 9);
  for (int i = 0; i < 2000; ++i) {
    std::string text;
    size_t size = length(random);
    for (size_t j = 0; j < size; ++j) {
      text += alphabet[pick_char(random)];
    }
    expect_agreement(text, i % 8 == 0 ? BLOCK_SIZE : block(random));
    if (HasFailure()) {
      return;
    }
  }
}

}  // namespace
}  // namespace quiplet
