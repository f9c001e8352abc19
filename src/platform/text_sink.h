// Where text goes: standard output, standard error, an output file.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/file_id.h"

namespace quiplet {

/// A destination for text written as on a DOS system: every line feed
/// written becomes the two bytes CR LF; every other byte passes unchanged.
/// write() returns nothing: whether the text arrived is asked of the
/// destination at the end (StdStream::flush(), OutputFile::finish()).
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

/// What became of the text handed on to a stream so far.
enum class WriteFate {
  arrived,
  /// Some of it was lost (a full disk, a stream closed when the program
  /// started).
  lost,
  /// The reader went away (a pipe to `head` that has read its fill):
  /// nothing more will be read, and nobody is left to tell.
  reader_gone,
};

/// Standard output or standard error.
class StdStream : public TextSink {
 public:
  bool is_terminal() const override = 0;
  bool shows_glyphs() const override = 0;
  /// Tells apart the terminals the stream may show on: two streams that
  /// show on one terminal give the same value. Nothing when the stream is
  /// not a terminal.
  virtual std::optional<uint64_t> terminal_id() const { return std::nullopt; }
  /// True when the user's locale encodes text in UTF-8, whether or not the
  /// stream is a terminal: a reader at the other end of a pipe or a mail
  /// from cron expects UTF-8 then. A stream that knows of no locale says
  /// no, and gets code-page-437 text.
  virtual bool locale_utf8() const { return false; }
  /// Writes `bytes` exactly as they are, line feeds as line feeds: text for
  /// a Unix reader rather than a DOS one (--help and --version, and text
  /// for a UTF-8 locale).
  virtual void write_unix(std::string_view bytes) { write(bytes); }
  /// True when the text of this system (on POSIX the locale's encoding, on
  /// Windows UTF-8) holds `character`, one UTF-8 character.
  virtual bool system_text_holds(std::string_view /*character*/) const { return true; }
  /// Writes UTF-8 text as a reader on this system takes text: on POSIX in
  /// the locale's encoding, a character it lacks as '?', with line feeds
  /// alone; on Windows in UTF-8 with CR LF, or as characters on the
  /// console.
  virtual void write_system_text(std::string_view utf8) { write_unix(utf8); }
  /// Hands on what was written. False when any text written to the stream
  /// so far did not arrive (a full disk, /dev/full): what the program was
  /// asked for is then lost, and it must not end as if it had succeeded.
  virtual bool flush() = 0;
  /// How the text handed on so far has fared, asked without handing on
  /// what waits in the buffer: a long report can stop as soon as its
  /// reader has gone.
  virtual WriteFate fate() const { return WriteFate::arrived; }
  /// The file the stream writes to, when it is one (a file, or a device
  /// with an identity); nothing for a stream with no file behind it. A run
  /// compares it with the files it reads and keeps, so that it never writes
  /// into one of them by way of a redirection.
  virtual std::optional<FileId> id() const { return std::nullopt; }
};

}  // namespace quiplet
