// Text on its way to a standard stream that may be a terminal. What a
// terminal is sent is shown, not stored, so no byte the program did not
// mean as a command may reach it as one.
#pragma once

#include <string>
#include <string_view>

#include "platform/text_sink.h"

namespace quiplet {

/// Code-page-437 text as `terminal` must get it: line feeds and printable
/// ASCII as they are, every other byte as its glyph, or as a plain
/// stand-in where the terminal lacks UTF-8.
std::string terminal_text(std::string_view cp437, const TextSink& terminal);

/// Passes the program's own code-page-437 text (the usage screen, a box on
/// standard output) to `out`: on a terminal as terminal_text(), anywhere
/// else as the raw bytes.
class OwnTextSink : public TextSink {
 public:
  explicit OwnTextSink(TextSink& out) : out_(out) {}
  void write(std::string_view text) override;

 private:
  TextSink& out_;
};

/// Passes words the user gave (a path, a colour name) inside a message to
/// `out`: on a terminal every control byte but the line feed is shown as
/// its glyph or stand-in, so that no word can act as a terminal command;
/// anywhere else the bytes go as they are.
class UserTextSink : public TextSink {
 public:
  explicit UserTextSink(TextSink& out) : out_(out) {}
  void write(std::string_view text) override;

 private:
  TextSink& out_;
};

}  // namespace quiplet
