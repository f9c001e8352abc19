// Where text goes: standard output, standard error, an output file.
#pragma once

#include <string_view>

namespace quiplet {

/// A destination for text written as on a DOS system: every line feed
/// written becomes the two bytes CR LF; every other byte passes unchanged.
/// Write errors are not reported (nothing the program could do about them).
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void write(std::string_view text) = 0;
  /// True when the destination is a terminal: bytes written there are
  /// shown, not stored, and must never act as terminal commands.
  virtual bool is_terminal() const { return false; }
  /// True when the destination is a terminal whose charset is UTF-8, so
  /// that code-page-437 text should be shown as its glyphs.
  virtual bool shows_glyphs() const { return false; }
};

/// Standard output or standard error.
class StdStream : public TextSink {
 public:
  bool is_terminal() const override = 0;
  bool shows_glyphs() const override = 0;
  /// True when the user's locale encodes text in UTF-8, whatever the
  /// stream is.
  virtual bool locale_utf8() const { return shows_glyphs(); }
  /// Writes `text` with the platform's own line ends: on Unix byte for
  /// byte, its line feeds staying line feeds as Unix tools write them;
  /// where text files end their lines in CR LF (Windows), as write() does.
  virtual void write_verbatim(std::string_view text) { write(text); }
  virtual void flush() = 0;
};

}  // namespace quiplet
