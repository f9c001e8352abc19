// For tests and fuzz targets only: a deliberately plain model of how the
// tagline file is read. The rules are applied a byte at a time and line reads
// behave like fgets into an 80-byte buffer. A UTF-8 or UTF-16 file is first
// turned into code-page-437 text as a whole, one byte per character (and
// '?' for each piece that is not a well-formed character), and then read
// the same way. The block scanner, with its shortcuts, must agree with it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/utf8.h"
#include "source/text_encoding.h"

namespace quiplet {

class ReferenceText {
 public:
  explicit ReferenceText(const std::string& raw)
      : ReferenceText(raw,
                      recognise_encoding(std::string_view(raw).substr(0, ENCODING_WIDER_SAMPLE))) {}

  /// The model of `raw` read as `verdict` says, which a test may take from
  /// a longer text that `raw` ends: the model then reads only that slice.
  ReferenceText(const std::string& raw, EncodingVerdict verdict) {
    encoding_ = verdict.encoding;
    if (encoding_ == TextEncoding::utf16_le || encoding_ == TextEncoding::utf16_be) {
      text_ = utf16_as_cp437(raw.substr(verdict.text_start), encoding_ == TextEncoding::utf16_le);
      return;
    }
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
  /// Whether `piece` is one well-formed character, or the start of one that
  /// continuation bytes could finish (the second byte is the only one whose
  /// range is narrower than 80h to BFh, so 80h bytes finish any such start).
  static bool could_be_character(const std::string& piece) {
    for (size_t length = piece.size(); length <= 4; ++length) {
      if (decode_utf8(piece + std::string(length - piece.size(), '\x80'))) {
        return true;
      }
    }
    return false;
  }

  /// One byte per character; where the bytes are not a character, the
  /// longest start of one, or else a single byte, becomes one '?'.
  static std::string as_cp437(const std::string& bytes) {
    std::string text;
    size_t at = 0;
    while (at < bytes.size()) {
      size_t taken = 1;
      for (size_t length = 2; length <= 4 && at + length <= bytes.size(); ++length) {
        if (could_be_character(bytes.substr(at, length))) {
          taken = length;
        }
      }
      std::optional<char32_t> code = decode_utf8(bytes.substr(at, taken));
      text += code ? static_cast<char>(cp437_from_code_point(*code)) : '?';
      at += taken;
    }
    return text;
  }

  /// Code units two bytes each, the unit rules applied to them: U+000D
  /// dropped, U+001A the end; a surrogate pair is one character, a lone
  /// surrogate and a last odd byte each a '?'.
  static std::string utf16_as_cp437(const std::string& raw, bool low_first) {
    std::vector<uint32_t> units;  // 0x10000 stands for the odd byte
    for (size_t at = 0; at < raw.size(); at += 2) {
      if (at + 1 == raw.size()) {
        units.push_back(0x10000);
        break;
      }
      auto first = static_cast<uint8_t>(raw[at]);
      auto second = static_cast<uint8_t>(raw[at + 1]);
      uint32_t unit = low_first ? first | second << 8 : first << 8 | second;
      if (unit == 0x1A) {
        break;
      }
      if (unit != 0x0D) {
        units.push_back(unit);
      }
    }
    std::string text;
    for (size_t i = 0; i < units.size(); ++i) {
      uint32_t unit = units[i];
      if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
          units[i + 1] < 0xE000) {
        char32_t code = 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00);
        text += static_cast<char>(cp437_from_code_point(code));
        ++i;
      } else if (unit >= 0xD800 && unit < 0xE000) {
        text += '?';
      } else if (unit == 0x10000) {
        text += '?';
      } else {
        text += static_cast<char>(cp437_from_code_point(unit));
      }
    }
    return text;
  }

  TextEncoding encoding_ = TextEncoding::cp437;
  std::string text_;
  size_t position_ = 0;
  bool reached_end_ = false;
};

}  // namespace quiplet
