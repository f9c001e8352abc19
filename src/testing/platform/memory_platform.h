// In-memory stand-ins for the clock, the environment and the standard
// streams, for tests.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/crlf_writer.h"
#include "platform/environment.h"
#include "platform/text_sink.h"
#include "platform/utf8.h"

namespace quiplet {

/// A clock that stands still until told to move.
class ManualClock : public Clock {
 public:
  explicit ManualClock(uint32_t seconds = 0) : seconds_(seconds) {}
  uint32_t now_seconds() override { return seconds_; }
  void set(uint32_t seconds) { seconds_ = seconds; }
  void advance(uint32_t by = 1) { seconds_ += by; }

 private:
  uint32_t seconds_;
};

class MemoryEnvironment : public Environment {
 public:
  std::optional<std::string> get(const std::string& name) const override {
    auto it = variables.find(name);
    if (it == variables.end()) {
      return std::nullopt;
    }
    return it->second;
  }
  std::map<std::string, std::string> variables;
};

/// The character sets a MemoryStream's system text may take.
enum class MemoryCharset { utf8, latin1, ascii };

/// Collects what is written, with CR LF line ends, as a file would hold it.
class MemoryStream : public StdStream {
 public:
  /// A file or pipe by default; a terminal, with or without UTF-8, on
  /// request. A terminal that shows glyphs implies a UTF-8 locale.
  explicit MemoryStream(bool glyphs = false, bool terminal = false, bool utf8_locale = false)
      : glyphs_(glyphs), terminal_(terminal || glyphs), utf8_locale_(utf8_locale || glyphs) {}
  void write(std::string_view text) override { append_crlf(bytes, text); }
  bool is_terminal() const override { return terminal_; }
  bool shows_glyphs() const override { return glyphs_; }
  bool locale_utf8() const override { return utf8_locale_; }
  std::optional<uint64_t> terminal_id() const override {
    return terminal_ ? std::optional<uint64_t>(terminal_number) : std::nullopt;
  }
  void write_unix(std::string_view text) override { bytes += text; }
  bool system_text_holds(std::string_view character) const override {
    std::optional<char32_t> code = decode_utf8(character);
    return code && *code <= highest_code();
  }
  /// In `charset`, with line feeds alone, as on POSIX.
  void write_system_text(std::string_view utf8) override {
    for (size_t at = 0; at < utf8.size();) {
      size_t length = 1;
      while (at + length < utf8.size() && is_utf8_continuation(utf8[at + length])) {
        ++length;
      }
      const std::string_view character = utf8.substr(at, length);
      std::optional<char32_t> code = decode_utf8(character);
      if (!code || *code > highest_code()) {
        bytes += '?';
      } else if (charset == MemoryCharset::utf8) {
        bytes += character;
      } else {
        bytes += static_cast<char>(*code);
      }
      at += length;
    }
  }
  /// Stands for a stream whose writes fail (a full disk): the text is kept
  /// for the test to see, and flush() reports the loss.
  bool flush() override { return fate() == WriteFate::arrived; }
  WriteFate fate() const override {
    if (reader_leaves_after && bytes.size() > *reader_leaves_after) {
      return WriteFate::reader_gone;
    }
    return writes_fail ? WriteFate::lost : WriteFate::arrived;
  }
  std::optional<FileId> id() const override { return file; }
  std::string bytes;
  bool writes_fail = false;
  /// Stands for a pipe whose reader leaves once it has read this many
  /// bytes: the writes past them find it gone (the text is kept for the
  /// test to see).
  std::optional<size_t> reader_leaves_after;
  /// Which terminal a terminal stream shows on: streams of one number are
  /// one terminal, as standard output and error at a prompt are.
  uint64_t terminal_number = 1;
  /// The character set of system text: UTF-8 unless told otherwise.
  MemoryCharset charset = MemoryCharset::utf8;
  /// The file the stream stands for, as a redirection to it would make it;
  /// none for a pipe or a terminal.
  std::optional<FileId> file;

 private:
  char32_t highest_code() const {
    switch (charset) {
      case MemoryCharset::utf8:
        return 0x10FFFF;
      case MemoryCharset::latin1:
        return 0xFF;
      case MemoryCharset::ascii:
        return 0x7F;
    }
    return 0x7F;
  }

  bool glyphs_;
  bool terminal_;
  bool utf8_locale_;
};

}  // namespace quiplet
