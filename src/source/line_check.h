// Which lines of a tagline file can never be shown whole, and why: the
// rules of line reads, trimming and picks, turned round to speak of the
// lines a person edits rather than the line reads a draw makes.
#pragma once

#include <cstdint>
#include <functional>

#include "source/tagline_file.h"
#include "source/text_encoding.h"

namespace quiplet {

enum class LineFaultKind {
  /// Its line read comes after the last one a pick can reach.
  beyond_reach,
  /// The last line of the text, without a line end and too short to fill a
  /// line read: never counted.
  no_line_end,
  /// One line read, but more than 72 characters once its last is dropped.
  too_long,
  /// A NUL ends what can show of it early.
  nul_cut,
  /// Read in pieces; only the last piece can show, as a tagline of its own
  /// (`shown` characters, possibly none).
  split_tail,
  /// Read in pieces, none of which can show.
  split_none,
  /// Read in pieces, a NUL making some other piece than the last one show.
  split_pieces,
  /// It holds the Ctrl-Z that ends the text, and something that matters
  /// stands after it.
  end_of_text,
  /// After the line with the Ctrl-Z that ends the text: never read.
  after_end_of_text,
  // Lines that show, but not as written (CharacterLook):
  not_utf8,
  /// In a UTF-16 file: a code unit that is no character (a lone surrogate).
  not_utf16,
  no_glyph,
  control,
  blank,
};

struct LineFault {
  uint64_t line = 0;  // from 1, as an editor numbers lines
  LineFaultKind kind = LineFaultKind::too_long;
  uint64_t characters = 0;        // the line's characters, its line end not counted
  uint64_t shown = 0;             // how many of them can show
  uint64_t nul_at = 0;            // where its first NUL stands, from 1
  bool line_end = true;           // false when the text ends inside the line
  uint64_t end_of_text_line = 0;  // the line holding the Ctrl-Z
  uint64_t column = 0;            // not_utf8, no_glyph, control: the character, from 1
  char32_t code = 0;              // ... and its byte or code point
  /// How many lines after this one have the same fault and are reported
  /// with it: a run too long to list line by line.
  uint64_t more = 0;
};

/// What the bytes of a file read as code page 437 suggest it is instead.
enum class EncodingHint {
  none,
  /// Well-formed UTF-8 past the part the encoding is judged from.
  utf8_later,
  /// Windows-1252 punctuation where it cannot be anything else (a
  /// lowercase letter, 0x92, a lowercase letter: an apostrophe; a dash
  /// between blanks; a euro sign beside a digit; a pair of quotes).
  windows_1252,
  /// Lines within reach that are UTF-8 of their own among others that are
  /// not: files joined, or pasted from another editor, whose UTF-8 lines
  /// show as two or three PC glyphs for each accent.
  utf8_lines,
};

/// Whether the check goes on after a fault is reported.
enum class ReportNext { go_on, stop };

struct LineCheckSummary {
  uint64_t lines = 0;     // lines as an editor counts them, the text's end ignored
  uint64_t taglines = 0;  // line reads a pick can reach that can show
  TextEncoding encoding = TextEncoding::cp437;
  EncodingHint hint = EncodingHint::none;
  /// utf8_lines: the first of those lines and how many there are.
  uint64_t utf8_line = 0;
  uint64_t utf8_lines = 0;
  uint64_t faults = 0;   // lines reported, those of runs included
  bool stopped = false;  // `report` asked to stop; the figures are partial
  /// A read of the file failed: the check stopped there, and the figures
  /// above are not the file's.
  bool read_failed = false;
};

/// Reads the whole file and hands `report` one LineFault for each line that
/// cannot be shown whole or will not show as written (the most severe
/// fault of each), in the order of the lines; lines past the reach of
/// picks and after a Ctrl-Z come as one fault with a count of the lines
/// after it. Past the 32,767th line read the lines are only counted. Memory
/// stays bounded whatever the file's size. Leaves the file wherever the
/// last pass ended. A read that fails ends the check: no line is reported
/// after it.
LineCheckSummary check_lines(TaglineFile& file,
                             const std::function<ReportNext(const LineFault&)>& report);

}  // namespace quiplet
