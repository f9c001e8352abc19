// For tests and fuzz targets only: a deliberately plain model of how the
// tagline file is read. The rules are applied a byte at a time and line reads
// behave like fgets into an 80-byte buffer. A UTF-8 file is first turned
// into code-page-437 text as a whole, one byte per character, and then read
// the same way. The block scanner, with its shortcuts, must agree with it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/utf8.h"
#include "source/text_encoding.h"

namespace quiplet {

class ReferenceText {
 public:
  explicit ReferenceText(const std::string& raw) {
    EncodingVerdict verdict = recognise_encoding(std::string_view(raw).substr(0, ENCODING_SAMPLE));
    encoding_ = verdict.encoding;
    std::string bytes;
    for (char c : raw.substr(verdict.text_start)) {
      if (c == '\x1A') {
        break;
      }
      if (c != '\r') {
        bytes += c;
      }
    }
    text_ = encoding_ == TextEncoding::utf8 ? as_cp437(bytes) : bytes;
  }

  TextEncoding encoding() const { return encoding_; }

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
      // Once a read finds nothing, so does every later one.
      if (!read(buffer)) {
        break;
      }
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
  /// One byte per character: a byte that is not a continuation byte and
  /// those after it. Continuation bytes at the start or after a line feed
  /// belong to no character and are dropped.
  static std::string as_cp437(const std::string& bytes) {
    std::string text;
    std::string character;
    auto close = [&] {
      if (!character.empty()) {
        text += static_cast<char>(cp437_from_utf8(character));
        character.clear();
      }
    };
    for (char c : bytes) {
      if (!is_utf8_continuation(static_cast<uint8_t>(c))) {
        close();
        character = c;
      } else if (!character.empty() && character != "\n") {
        character += c;
      }
    }
    close();
    return text;
  }

  TextEncoding encoding_ = TextEncoding::cp437;
  std::string text_;
  size_t position_ = 0;
  bool reached_end_ = false;
};

}  // namespace quiplet
