#include "console/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quiplet {
namespace {

/// A standard stream that says whatever the case needs, such as a console
/// that shows glyphs while the process knows of no UTF-8 locale.
class SayingStream : public StdStream {
 public:
  SayingStream(bool terminal, bool glyphs, bool locale_utf8)
      : terminal_(terminal), glyphs_(glyphs), locale_utf8_(locale_utf8) {}
  void write(std::string_view text) override { written += text; }
  bool is_terminal() const override { return terminal_; }
  bool shows_glyphs() const override { return glyphs_; }
  bool locale_utf8() const override { return locale_utf8_; }
  bool flush() override { return true; }

  std::string written;

 private:
  bool terminal_;
  bool glyphs_;
  bool locale_utf8_;
};

// On a terminal only the terminal's own word counts; elsewhere the locale.
TEST(UnixTextForm, ATerminalSaysHowItShowsTextAndElsewhereTheLocaleDecides) {
  const struct {
    const char* name;
    SayingStream stream;
    Cp437Form form;
  } cases[] = {
      {"pipe, C locale", {false, false, false}, Cp437Form::bytes},
      {"pipe, UTF-8 locale", {false, false, true}, Cp437Form::glyphs},
      {"terminal, C locale", {true, false, false}, Cp437Form::stand_ins},
      {"terminal, UTF-8 locale", {true, true, true}, Cp437Form::glyphs},
      {"console with glyphs, no locale", {true, true, false}, Cp437Form::glyphs},
      {"terminal without glyphs, UTF-8 locale", {true, false, true}, Cp437Form::stand_ins},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unix_text_form(c.stream), c.form) << c.name;
  }
}

TEST(Cp437InForm, KeepsLineFeedsAndPrintableAsciiAndTurnsTheRest) {
  const std::string_view text = "A \x01\x7F\xC4~\n";
  const struct {
    Cp437Form form;
    std::string_view expected;
  } cases[] = {
      {Cp437Form::bytes, text},
      {Cp437Form::glyphs, "A ☺⌂─~\n"},
      {Cp437Form::stand_ins, "A o^-~\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp437_in_form(text, c.form), c.expected) << static_cast<int>(c.form);
  }
}

// A word the user gave cannot act on the terminal: every control byte but
// the line feed, DEL among them, and every C1 control is shown instead.
TEST(UserTextSink, ShowsControlBytesOnATerminalAndPassesThemElsewhere) {
  const struct {
    const char* name;
    bool terminal;
    bool glyphs;
    std::string_view word;
    std::string_view expected;
  } cases[] = {
      {"a UTF-8 terminal", true, true,
       "a\x1b[2J\x07\x7f\n\xc2\x9b"
       "b\xc3\xa9",
       "a←[2J•⌂\n?b\xc3\xa9"},
      {"an 8-bit terminal", true, false, "a\x7f\x9b\xe9\n", "a^c\xe9\n"},
      {"not a terminal", false, true, "a\x1b\x7f\xc2\x9b\n", "a\x1b\x7f\xc2\x9b\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SayingStream out(c.terminal, c.glyphs, c.glyphs);
    UserTextSink(out).write(c.word);
    EXPECT_EQ(out.written, c.expected);
  }
}

}  // namespace
}  // namespace quiplet
