#include "driver/check_run.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "console/terminal_text.h"
#include "driver/messages.h"
#include "driver/open_tagline.h"
#include "platform/advice.h"
#include "platform/cp437.h"
#include "platform/utf8.h"
#include "source/line_check.h"
#include "source/line_reads.h"
#include "source/random.h"

namespace quiplet {
namespace {

/// Hands text on as Unix text: the report is read by people at a terminal
/// and by editors and scripts, as a compiler's is.
class UnixLines : public TextSink {
 public:
  explicit UnixLines(StdStream& out) : out_(out) {}
  void write(std::string_view text) override { out_.write_unix(text); }
  bool is_terminal() const override { return out_.is_terminal(); }
  bool shows_glyphs() const override { return out_.shows_glyphs(); }

 private:
  StdStream& out_;
};

std::string counted(uint64_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

/// A count as prose writes it: 4,998.
std::string grouped(uint64_t count) {
  const std::string digits = std::to_string(count);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) {
      text += ',';
    }
    text += digits[i];
  }
  return text;
}

std::string characters(const LineFault& fault) {
  return counted(fault.characters, "character");
}

std::string hex_byte(char32_t byte) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "0x%02X", static_cast<unsigned>(byte));
  return text.data();
}

/// U+20AC, as character tables name it.
std::string code_point_name(char32_t code) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "U+%04X", static_cast<unsigned>(code));
  return text.data();
}

/// Whether a mark joins the character before it (here the report's
/// parenthesis) rather than standing alone: combining marks and variation
/// selectors.
bool joins_the_one_before(char32_t code) {
  return (code >= 0x0300 && code <= 0x036F) || (code >= 0x1AB0 && code <= 0x1AFF) ||
         (code >= 0x1DC0 && code <= 0x1DFF) || (code >= 0x20D0 && code <= 0x20FF) ||
         (code >= 0xFE00 && code <= 0xFE0F) || (code >= 0xFE20 && code <= 0xFE2F) ||
         (code >= 0xE0100 && code <= 0xE01EF);
}

/// Whether a character can stand in the report as itself without acting on
/// a terminal or hiding: no control, no format or direction mark, no
/// separator that breaks the line, no noncharacter, no mark that would sit
/// on the parenthesis before it.
bool shows_safely(char32_t code) {
  return code >= 0xA0 && code != 0xAD && !joins_the_one_before(code) &&
         !(code >= 0x200B && code <= 0x200F) && !(code >= 0x2028 && code <= 0x202E) &&
         !(code >= 0x2060 && code <= 0x206F) && code != 0xFEFF &&
         !(code >= 0xFFF0 && code <= 0xFFFF) && !(code >= 0xE0000 && code <= 0xE007F) &&
         (code & 0xFFFE) != 0xFFFE && code <= 0x10FFFF;
}

std::string utf8_of(char32_t code) {
  std::string text;
  append_utf8(text, code);
  return text;
}

std::string control_name(char32_t code) {
  switch (code) {
    case 0x07:
      return "a bell";
    case 0x08:
      return "a backspace";
    case 0x09:
      return "a tab";
    case 0x0B:
      return "a vertical tab";
    case 0x0C:
      return "a form feed";
    case 0x1B:
      return "an escape";
    default:
      return "a control character (" + hex_byte(code) + ")";
  }
}

std::string at_character(const LineFault& fault) {
  return " at character " + std::to_string(fault.column);
}

/// The groups the counts before the summary speak of.
enum class FaultGroup {
  not_whole,
  never_drawn,
  never_read,
  not_utf8,
  not_utf16,
  no_glyph,
  control,
  blank
};

FaultGroup group_of(LineFaultKind kind) {
  switch (kind) {
    case LineFaultKind::beyond_reach:
      return FaultGroup::never_drawn;
    case LineFaultKind::after_end_of_text:
      return FaultGroup::never_read;
    case LineFaultKind::not_utf8:
      return FaultGroup::not_utf8;
    case LineFaultKind::not_utf16:
      return FaultGroup::not_utf16;
    case LineFaultKind::no_glyph:
      return FaultGroup::no_glyph;
    case LineFaultKind::control:
      return FaultGroup::control;
    case LineFaultKind::blank:
      return FaultGroup::blank;
    default:
      return FaultGroup::not_whole;
  }
}

/// Each group's count line, for one line and for several.
struct GroupWords {
  FaultGroup group;
  std::string_view one;
  std::string_view many;
};

constexpr GroupWords GROUP_WORDS[] = {
    {FaultGroup::not_whole, "line cannot be shown whole", "lines cannot be shown whole"},
    {FaultGroup::never_drawn, "line is never drawn", "lines are never drawn"},
    {FaultGroup::never_read, "line after the Ctrl-Z is never read",
     "lines after the Ctrl-Z are never read"},
    {FaultGroup::not_utf8, "line holds bytes that are not UTF-8",
     "lines hold bytes that are not UTF-8"},
    {FaultGroup::not_utf16, "line holds code units that are not UTF-16",
     "lines hold code units that are not UTF-16"},
    {FaultGroup::no_glyph, "line holds characters with no PC glyph",
     "lines hold characters with no PC glyph"},
    {FaultGroup::control, "line holds control characters", "lines hold control characters"},
    {FaultGroup::blank, "line shows an empty box", "lines show an empty box"},
};
constexpr size_t GROUPS = std::size(GROUP_WORDS);

std::string hint_words(const LineCheckSummary& summary) {
  switch (summary.hint) {
    case EncodingHint::utf8_later:
      return "; " + std::string(message_text(Message::utf8_later));
    case EncodingHint::windows_1252:
      return "; " + std::string(message_text(Message::windows_1252)) +
             std::string(CONVERT_FROM_WINDOWS_1252);
    case EncodingHint::utf8_lines: {
      const uint64_t others = summary.utf8_lines - 1;
      std::string words = "; line ";
      words += std::to_string(summary.utf8_line);
      words += others == 0
                   ? " looks"
                   : " and " + grouped(others) + (others == 1 ? " other look" : " others look");
      words += " like UTF-8: save the whole file as UTF-8 and start it with a byte order mark";
      return words;
    }
    case EncodingHint::none:
      break;
  }
  return "";
}

/// How a character the PC has no glyph for is named in the report.
enum class CharacterNaming {
  code_only,           // U+20AC
  code_and_character,  // U+20AC (€), where the locale can show it
};

/// The reason a line cannot be shown whole, or not as written, in plain
/// words.
std::string fault_reason(const LineFault& fault, CharacterNaming naming);

/// Writes the report: a run of lines with the same reason as one line, the
/// counts by group, the summary last.
class CheckReport {
 public:
  CheckReport(StdStream& out, std::string name) : out_(out), name_(std::move(name)) {}

  /// False once the report cannot reach anyone any more.
  bool add(const LineFault& fault) {
    counts_[static_cast<size_t>(group_of(fault.kind))] += 1 + fault.more;
    const CharacterNaming naming =
        out_.locale_utf8() ? CharacterNaming::code_and_character : CharacterNaming::code_only;
    std::string reason = fault_reason(fault, naming);
    if (pending_ && reason == pending_->reason &&
        fault.line == pending_->line + pending_->more + 1) {
      pending_->more += 1 + fault.more;
      return true;
    }
    write_pending();
    pending_ = Pending{fault.line, fault.more, std::move(reason)};
    return out_.fate() == WriteFate::arrived;
  }

  void finish(const LineCheckSummary& summary) {
    write_pending();
    for (size_t group = 0; group < GROUPS; ++group) {
      if (counts_[group] > 0) {
        const GroupWords& words = GROUP_WORDS[group];
        write_line(": " + grouped(counts_[group]) + " " +
                   std::string(counts_[group] == 1 ? words.one : words.many));
      }
    }
    write_line(": " + counted(summary.lines, "line") + ", " + counted(summary.taglines, "tagline") +
               " can show, read as " + std::string(encoding_name(summary.encoding)) +
               hint_words(summary));
  }

 private:
  struct Pending {
    uint64_t line;
    uint64_t more;
    std::string reason;
  };

  void write_pending() {
    if (!pending_) {
      return;
    }
    // Appended piece by piece: GCC 12 warns of an overlap that cannot be
    // in the string the operators would build from ":" on.
    std::string text = ":";
    text += std::to_string(pending_->line);
    text += ": ";
    text += pending_->reason;
    if (pending_->more == 1) {
      text += " (and the line after it)";
    } else if (pending_->more > 1) {
      text += " (and the " + grouped(pending_->more) + " lines after it)";
    }
    write_line(text);
    pending_.reset();
  }

  /// A line of the report: the file's name as the user gave it (its control
  /// bytes shown, never obeyed, on a terminal), then the text.
  void write_line(const std::string& text) {
    UnixLines lines(out_);
    UserTextSink(lines).write(name_);
    out_.write_unix(text + "\n");
  }

  StdStream& out_;
  std::string name_;
  std::optional<Pending> pending_;
  std::array<uint64_t, GROUPS> counts_{};
};

/// True when standard output is the tagline file itself, under whatever
/// name or link: the report would feed on the file it reads.
bool writes_into(const StdStream& stream, const TaglineFile& file) {
  const std::optional<FileId> id = stream.id();
  return id && *id == file.stream->id();
}

std::string fault_reason(const LineFault& fault, CharacterNaming naming) {
  const std::string shown = std::to_string(fault.shown);
  switch (fault.kind) {
    case LineFaultKind::beyond_reach:
      // The message names the last line read a pick can reach.
      static_assert(RANDOM_MAX == 32767);
      return std::string(message_text(Message::beyond_reach));
    case LineFaultKind::no_line_end:
      return std::string(message_text(Message::no_line_end));
    case LineFaultKind::too_long:
      return characters(fault) + "; at most " + std::to_string(TAGLINE_LIMIT) + " can be shown";
    case LineFaultKind::nul_cut:
      // Cut to nothing, the line is still drawn: as the box with nothing in it.
      return "a NUL at character " + std::to_string(fault.nul_at) + "; " +
             (fault.shown == 0 ? "none of it can show, only an empty box"
                               : "only its first " + shown + " can show");
    case LineFaultKind::split_tail:
      if (fault.shown > 0) {
        return characters(fault) + "; only its last " + shown + " can ever show";
      }
      // The second line read holds the line feed alone: a draw of it shows
      // the box with nothing in it.
      return characters(fault) + "; none of it can ever show, only an empty box";
    case LineFaultKind::split_none:
      return characters(fault) + (fault.line_end ? "" : " and no line end") +
             "; none of it can ever show";
    case LineFaultKind::split_pieces:
      return characters(fault) + " and a NUL; only pieces of it can ever show";
    case LineFaultKind::end_of_text:
      return std::string(message_text(Message::end_of_text));
    case LineFaultKind::after_end_of_text:
      return "after the Ctrl-Z on line " + std::to_string(fault.end_of_text_line) + "; never read";
    case LineFaultKind::not_utf8:
      return "a byte that is not UTF-8 (" + hex_byte(fault.code) + ")" + at_character(fault) +
             "; shows as ?";
    case LineFaultKind::not_utf16:
      return "a code unit that is no character (a lone surrogate)" + at_character(fault) +
             "; shows as ?";
    case LineFaultKind::no_glyph: {
      std::string name = code_point_name(fault.code);
      if (naming == CharacterNaming::code_and_character && shows_safely(fault.code)) {
        name += " (" + utf8_of(fault.code) + ")";
      }
      return name + at_character(fault) + " has no PC glyph; shows as ?";
    }
    case LineFaultKind::control: {
      // The screen obeys these two, as the PC's console did: no symbol.
      if (fault.code == 0x08) {
        return control_name(fault.code) + at_character(fault) +
               "; shows nothing and steps back a column";
      }
      if (fault.code == 0x07) {
        return control_name(fault.code) + at_character(fault) + "; shows nothing and rings";
      }
      std::string reason = control_name(fault.code) + at_character(fault) + "; shows as ";
      if (naming == CharacterNaming::code_and_character) {
        return reason + std::string(cp437_glyph(static_cast<uint8_t>(fault.code)));
      }
      return reason + "a symbol";
    }
    case LineFaultKind::blank:
      return std::string(
          message_text(fault.characters == 0 ? Message::empty_line : Message::blank_line));
  }
  return "";
}

}  // namespace

int run_check(const TypedPath& tag_path, FileSystem& files, DefaultPlaces& places, StdStream& out,
              StdStream& err) {
  FoundTagline found = open_tagline(tag_path, files, places);
  if (!found.file) {
    // The user's own file, there but unreadable, is named by its path.
    report(err, Message::cannot_open,
           found.place == TaglinePlace::given ? tag_path.shown : found.path);
    return 2;
  }
  // The report names the file as the user gave it, or where it was found.
  const std::string name = tag_path.source == TagPathSource::named ? tag_path.as_typed : found.path;
  if (writes_into(out, *found.file)) {
    // Said on standard error only when that is not the tagline file too.
    if (!writes_into(err, *found.file)) {
      report(err, Message::cannot_open,
             tag_path.source == TagPathSource::named ? tag_path.shown : found.path);
    }
    return 2;
  }
  // A failure is not said into the tagline file (`2>> tags.txt`).
  const bool err_is_tagline_file = writes_into(err, *found.file);
  CheckReport lines(out, name);
  const LineCheckSummary summary = check_lines(*found.file, [&](const LineFault& fault) {
    return lines.add(fault) ? ReportNext::go_on : ReportNext::stop;
  });
  if (summary.read_failed) {
    // What was found before the failure stands; no summary is made up of
    // the part read.
    out.flush();
    if (!err_is_tagline_file) {
      report(err, Message::error_reading, name);
    }
    return 2;
  }
  if (!summary.stopped) {
    lines.finish(summary);
  }
  if (!out.flush() || summary.stopped) {
    // A reader that went away (`| head`) has what it wanted.
    if (out.fate() != WriteFate::reader_gone && !err_is_tagline_file) {
      report(err, Message::error_writing, message_text(Message::standard_output));
    }
    return 2;
  }
  const bool clean =
      summary.faults == 0 && summary.taglines > 0 && summary.hint == EncodingHint::none;
  return clean ? 0 : 1;
}

}  // namespace quiplet
