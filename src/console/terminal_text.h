// Text on its way to a standard stream that may be a terminal. What a
// terminal is sent is shown, not stored, so no byte the program did not
// mean as a command may reach it as one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_sink.h"

namespace quiplet {

/// What a reader of code-page-437 text gets for each character.
enum class Cp437Form {
  bytes,      // the bytes of the code page as they are
  glyphs,     // the glyph the PC screen shows, in UTF-8
  stand_ins,  // a printable ASCII look-alike
};

/// How `terminal` shows code-page-437 text: glyphs where it reads UTF-8,
/// stand-ins where it does not.
Cp437Form terminal_form(const TextSink& terminal);

/// How code-page-437 text meant for a Unix reader (--help, a box on
/// standard output) reaches `out`: on a terminal as that terminal shows it;
/// anywhere else (a pipe, a mail from cron) in UTF-8 when the user's locale
/// is UTF-8, and as the bytes of the code page when it is not.
Cp437Form unix_text_form(const StdStream& out);

/// Appends `byte` to `out` in `form`.
void append_cp437(std::string& out, uint8_t byte, Cp437Form form);

/// `cp437` in `form`: line feeds and printable ASCII as they are, every
/// other byte as `form` has it.
std::string cp437_in_form(std::string_view cp437, Cp437Form form);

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
