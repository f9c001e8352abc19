#include "source/line_check.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/utf8.h"
#include "source/character_look.h"
#include "source/line_feed_count.h"
#include "source/line_reads.h"
#include "source/random.h"
#include "source/text_decoder.h"
#include "source/text_scanner.h"

namespace quiplet {
namespace {

using FaultReport = std::function<ReportNext(const LineFault&)>;

/// Lines from here on cannot hold a line read a pick reaches (every line
/// takes one read at least), so their characters are not looked at.
constexpr uint64_t LOOKED_LINES = RANDOM_MAX;

/// What the raw bytes say, apart from the line reads: the lines as an
/// editor counts them, the Ctrl-Z that ends the text (an editor shows the
/// lines after it, which the program never reads), and how the characters
/// of the lines within reach look.
struct RawSurvey {
  uint64_t lines = 0;
  uint64_t text_lines = 0;        // lines up to the Ctrl-Z, or all of them
  uint64_t end_of_text_line = 0;  // 0 when the file holds no Ctrl-Z
  /// Something follows the Ctrl-Z that is more than line ends and further
  /// Ctrl-Z bytes, as DOS tools padded their files with.
  bool matters_after_end = false;
  /// The first and last line after the Ctrl-Z's own that hold something
  /// that matters; 0 when none does.
  uint64_t after_first = 0;
  uint64_t after_last = 0;
  /// The lines within reach that will not show as written, in order.
  std::vector<std::pair<uint64_t, CharacterLook>> looks;
  EncodingHint hint = EncodingHint::none;
  uint64_t utf8_line = 0;
  uint64_t utf8_lines = 0;
  bool read_failed = false;
};

bool matters(char c) {
  return c != CARRIAGE_RETURN && c != '\n' && c != END_OF_TEXT;
}

bool is_lower_letter(uint8_t byte) {
  return byte >= 'a' && byte <= 'z';
}

bool is_letter(uint8_t byte) {
  return is_lower_letter(byte) || (byte >= 'A' && byte <= 'Z');
}

bool is_digit(uint8_t byte) {
  return byte >= '0' && byte <= '9';
}

/// Where a word starts or ends: the line's ends, a blank, punctuation.
bool is_word_edge(uint8_t byte) {
  return byte == 0 || byte == ' ' || byte == '\n' || byte == '\r' || byte == '.' || byte == ',' ||
         byte == ';' || byte == ':' || byte == '!' || byte == '?' || byte == '(' || byte == ')';
}

/// Watches the text of a file read as code page 437 for signs of another
/// encoding: well-formed UTF-8 throughout (the encoding was judged from a
/// head of plain ASCII), or the punctuation of Windows-1252 where code page
/// 437's letters in those bytes never stand: the apostrophe between two
/// lowercase letters (a capital Æ there), a dash between blanks (û or ù
/// alone), a euro sign beside a digit (Ç), and quotes opened at a word's
/// start and closed at a later word's end in one line (ô ... ö). It is
/// handed the lines within reach and, while the text may still be UTF-8,
/// the rest. Past the reach, once the text cannot be UTF-8, these signs are
/// no longer looked for: they would cost another look at every byte, and a
/// file saved from Windows shows them early. Lines within reach are also
/// judged one by one: UTF-8 lines among others tell of files joined.
class EncodingWatch {
 public:
  /// Whether the text is still well-formed UTF-8 so far.
  bool may_be_utf8() const { return !ill_formed_; }

  void take_byte(char c) {
    const auto value = static_cast<uint8_t>(c);
    note_windows_1252(value);
    before_that_ = before_;
    before_ = value;
    // A line found not to be UTF-8 needs no further look: the text is not
    // UTF-8 either.
    if (!line_ill_formed_) {
      step(value);
    }
  }

  /// Any bytes of the text, in order. Runs of ASCII go eight bytes at a
  /// time; only the bytes around those above 0x7F are decoded.
  void take_range(std::string_view bytes) {
    constexpr uint64_t HIGH_BITS = 0x8080808080808080ull;
    size_t at = 0;
    while (at < bytes.size()) {
      // The byte after one above 0x7F is looked at on its own: it tells
      // what that one was.
      if (needed_ == 0 && before_ < 0x80) {
        size_t run = at;
        uint64_t word = 0;
        while (bytes.size() - run >= 8) {
          std::memcpy(&word, bytes.data() + run, 8);
          if ((word & HIGH_BITS) != 0) {
            break;
          }
          run += 8;
        }
        if (run > at) {
          before_that_ = static_cast<uint8_t>(bytes[run - 2]);
          before_ = static_cast<uint8_t>(bytes[run - 1]);
          at = run;
          continue;
        }
      }
      take_byte(bytes[at++]);
    }
  }

  /// A line within reach ends (its line feed taken): whether it was UTF-8
  /// of its own is noted, and the next one is judged afresh.
  void end_line(uint64_t line) {
    if (!line_ill_formed_ && needed_ == 0 && line_multibyte_) {
      first_utf8_line_ = first_utf8_line_ == 0 ? line : first_utf8_line_;
      ++utf8_lines_;
    }
    ill_formed_ = ill_formed_ || needed_ > 0;
    line_ill_formed_ = false;
    line_multibyte_ = false;
    needed_ = 0;
  }

  uint64_t first_utf8_line() const { return first_utf8_line_; }
  uint64_t utf8_lines() const { return utf8_lines_; }

  /// What the text suggests, once all of it has been taken.
  EncodingHint hint() const {
    if (!ill_formed_ && needed_ == 0 && beyond_ascii_) {
      return EncodingHint::utf8_later;
    }
    if (windows_1252_) {
      return EncodingHint::windows_1252;
    }
    return utf8_lines_ > 0 ? EncodingHint::utf8_lines : EncodingHint::none;
  }

 private:
  static constexpr uint8_t EURO_1252 = 0x80;
  static constexpr uint8_t APOSTROPHE_1252 = 0x92;
  static constexpr uint8_t OPENING_QUOTE_1252 = 0x93;
  static constexpr uint8_t CLOSING_QUOTE_1252 = 0x94;
  static constexpr uint8_t EN_DASH_1252 = 0x96;
  static constexpr uint8_t EM_DASH_1252 = 0x97;

  /// Looks at the byte taken last (`before_`) between its neighbours.
  void note_windows_1252(uint8_t next) {
    switch (before_) {
      case APOSTROPHE_1252:
        windows_1252_ = windows_1252_ || (is_lower_letter(before_that_) && is_lower_letter(next));
        break;
      case EN_DASH_1252:
      case EM_DASH_1252:
        windows_1252_ = windows_1252_ || (before_that_ == ' ' && next == ' ');
        break;
      case EURO_1252:
        // Not the last byte of a UTF-8 character before a digit, as in ─5.
        windows_1252_ = windows_1252_ || (is_word_edge(before_that_) && is_digit(next)) ||
                        (is_digit(before_that_) && is_word_edge(next));
        break;
      case OPENING_QUOTE_1252:
        quote_open_ = quote_open_ || (is_word_edge(before_that_) && is_letter(next));
        break;
      case CLOSING_QUOTE_1252:
        windows_1252_ = windows_1252_ || (quote_open_ && before_that_ > ' ' && is_word_edge(next));
        break;
      default:
        break;
    }
    if (next == '\n') {
      quote_open_ = false;
    }
  }

  void note_ill_formed() {
    ill_formed_ = true;
    line_ill_formed_ = true;
    needed_ = 0;
  }

  /// One byte of a UTF-8 decoder that only tells well-formed from not, for
  /// the whole text and for the line in progress.
  void step(uint8_t value) {
    if (value == static_cast<uint8_t>(CARRIAGE_RETURN)) {
      return;  // dropped wherever it stands, even inside a character
    }
    if (needed_ > 0) {
      if (value >= lower_ && value <= upper_) {
        lower_ = 0x80;
        upper_ = 0xBF;
        if (--needed_ == 0) {
          beyond_ascii_ = true;
          line_multibyte_ = true;
        }
        return;
      }
      note_ill_formed();
      return;
    }
    if (value < 0x80) {
      return;
    }
    lower_ = value == 0xE0 ? 0xA0 : value == 0xF0 ? 0x90 : 0x80;
    upper_ = value == 0xED ? 0x9F : value == 0xF4 ? 0x8F : 0xBF;
    needed_ = value >= 0xC2 && value <= 0xDF   ? 1
              : value >= 0xE0 && value <= 0xEF ? 2
              : value >= 0xF0 && value <= 0xF4 ? 3
                                               : 0;
    if (needed_ == 0) {
      note_ill_formed();
    }
  }

  bool ill_formed_ = false;
  bool line_ill_formed_ = false;
  bool line_multibyte_ = false;
  uint64_t first_utf8_line_ = 0;
  uint64_t utf8_lines_ = 0;
  bool beyond_ascii_ = false;
  bool windows_1252_ = false;
  bool quote_open_ = false;  // an opening quote at a word's start in this line
  int needed_ = 0;
  uint8_t lower_ = 0x80;
  uint8_t upper_ = 0xBF;
  uint8_t before_ = 0;       // the last byte taken
  uint8_t before_that_ = 0;  // and the one before it
};

/// The one pass over the whole file's bytes. The lines within reach are
/// read a byte at a time for their looks; the rest are counted by the
/// kernel, which stops only in front of a chunk that holds a Ctrl-Z (or,
/// while the encoding is watched, a byte above 0x7F).
class Surveyor {
 public:
  Surveyor(TextEncoding encoding, size_t text_start, TallyKernel kernel)
      : looker_(encoding), to_skip_(text_start), kernel_(kernel) {
    if (encoding == TextEncoding::cp437) {
      watch_.emplace();
    }
  }

  void take(const char* bytes, size_t size) {
    // The byte order mark is no text: a file of it alone holds no line.
    const size_t mark = std::min(size, to_skip_);
    to_skip_ -= mark;
    bytes += mark;
    size -= mark;
    if (size > 0) {
      last_byte_ = static_cast<unsigned char>(bytes[size - 1]);
    }
    const size_t text = text_ended_ ? 0 : take_text(bytes, size);
    if (text < size) {
      take_after_end(bytes + text, size - text);
    }
  }

  RawSurvey finish() {
    if (!text_ended_) {
      end_text();
    }
    survey_.lines = feeds_ + (last_byte_ != '\n' && last_byte_ != NO_BYTE ? 1 : 0);
    if (watch_) {
      survey_.hint = watch_->hint();
      survey_.utf8_line = watch_->first_utf8_line();
      survey_.utf8_lines = watch_->utf8_lines();
    }
    return std::move(survey_);
  }

 private:
  static constexpr int NO_BYTE = -1;

  uint64_t line() const { return feeds_ + 1; }

  /// Line feeds in any range, the whole chunks through the kernel.
  uint64_t feeds_in(const char* bytes, size_t size) const {
    uint64_t feeds = 0;
    size_t at = 0;
    while (at < size) {
      const FeedCount count = count_line_feeds(bytes + at, size - at, kernel_);
      feeds += count.feeds;
      at += count.consumed;
      for (const size_t stop = std::min(size, at + TALLY_CHUNK); at < stop; ++at) {
        feeds += bytes[at] == '\n' ? 1 : 0;
      }
    }
    return feeds;
  }

  /// Takes the text's bytes up to its Ctrl-Z; returns how many bytes were
  /// the text's, the Ctrl-Z included.
  size_t take_text(const char* bytes, size_t size) {
    size_t at = 0;
    while (at < size) {
      if (line() <= LOOKED_LINES) {
        if (take_looked_piece(bytes, size, at)) {
          return at;
        }
        continue;
      }
      // Past the reach the lines are only counted; the kernel stops in
      // front of a chunk with a Ctrl-Z, which is then looked at a byte at a
      // time.
      const size_t start = at;
      bool ended = false;
      while (at < size && !ended) {
        const FeedCount counted = count_line_feeds(bytes + at, size - at, kernel_);
        feeds_ += counted.feeds;
        at += counted.consumed;
        for (const size_t stop = std::min(size, at + TALLY_CHUNK); at < stop && !ended; ++at) {
          ended = bytes[at] == END_OF_TEXT;
          feeds_ += bytes[at] == '\n' ? 1 : 0;
        }
      }
      const size_t text_end = ended ? at - 1 : at;
      note_last_line(bytes + start, text_end - start);
      if (watch_ && watch_->may_be_utf8()) {
        watch_->take_range(std::string_view(bytes + start, text_end - start));
      }
      if (ended) {
        end_text_at_ctrl_z();
        return at;
      }
    }
    return size;
  }

  /// The bytes of a line within reach from `at` up to its line feed (taken
  /// too), the block's end or a Ctrl-Z. True when the text ended there;
  /// `at` is then past the Ctrl-Z.
  bool take_looked_piece(const char* bytes, size_t size, size_t& at) {
    const char* start = bytes + at;
    const void* feed = std::memchr(start, '\n', size - at);
    size_t length = feed ? static_cast<size_t>(static_cast<const char*>(feed) - start) : size - at;
    const void* stop = std::memchr(start, END_OF_TEXT, length);
    if (stop) {
      length = static_cast<size_t>(static_cast<const char*>(stop) - start);
    }
    const std::string_view piece(start, length);
    looker_.take(piece);
    if (watch_) {
      watch_->take_range(piece);
    }
    line_has_text_ = line_has_text_ || piece.find_first_not_of(CARRIAGE_RETURN) != piece.npos;
    at += length;
    if (stop) {
      end_text_at_ctrl_z();
      ++at;
      return true;
    }
    if (feed) {
      if (watch_) {
        watch_->take_byte('\n');
      }
      end_looked_line();
      ++feeds_;
      line_has_text_ = false;
      ++at;
    }
    return false;
  }

  void end_text_at_ctrl_z() {
    survey_.end_of_text_line = line();
    end_text();
  }

  /// Whether the line that counted bytes end in holds more than carriage
  /// returns, from their end back to its line feed.
  void note_last_line(const char* bytes, size_t size) {
    for (size_t i = size; i > 0; --i) {
      if (bytes[i - 1] == '\n') {
        line_has_text_ = false;
        return;
      }
      if (bytes[i - 1] != CARRIAGE_RETURN) {
        line_has_text_ = true;
        return;
      }
    }
  }

  void end_looked_line() {
    if (watch_) {
      watch_->end_line(line());
    }
    const CharacterLook look = looker_.finish();
    if (look.kind != LookKind::none) {
      survey_.looks.emplace_back(line(), look);
    }
  }

  /// The text ends here, at a Ctrl-Z or at the end of the file.
  void end_text() {
    text_ended_ = true;
    if (line_has_text_ && line() <= LOOKED_LINES) {
      end_looked_line();
    }
    survey_.text_lines = feeds_ + (line_has_text_ ? 1 : 0);
  }

  void take_after_end(const char* bytes, size_t size) {
    size_t at = 0;
    // The rest of the Ctrl-Z's own line.
    for (; at < size && on_end_line_; ++at) {
      if (bytes[at] == '\n') {
        on_end_line_ = false;
        ++feeds_;
      } else if (matters(bytes[at])) {
        survey_.matters_after_end = true;
      }
    }
    if (survey_.after_first == 0) {
      for (; at < size; ++at) {
        if (bytes[at] == '\n') {
          ++feeds_;
        } else if (matters(bytes[at])) {
          survey_.matters_after_end = true;
          survey_.after_first = survey_.after_last = line();
          break;
        }
      }
    }
    if (at == size) {
      return;
    }
    feeds_ += feeds_in(bytes + at, size - at);
    // The last byte that matters, looked for from the end: padding is short.
    uint64_t feeds_after = 0;
    for (size_t i = size; i > at; --i) {
      if (matters(bytes[i - 1])) {
        survey_.after_last = std::max(survey_.after_last, line() - feeds_after);
        return;
      }
      feeds_after += bytes[i - 1] == '\n' ? 1 : 0;
    }
  }

  RawSurvey survey_;
  CharacterLooker looker_;
  std::optional<EncodingWatch> watch_;
  size_t to_skip_;
  TallyKernel kernel_;
  uint64_t feeds_ = 0;
  bool line_has_text_ = false;
  bool text_ended_ = false;
  bool on_end_line_ = true;
  int last_byte_ = NO_BYTE;
};

/// A UTF-16 text's characters, as UTF-8 bytes that the survey reads as it
/// reads a UTF-8 file's: the units 0Ah and 1Ah are line feeds and the
/// Ctrl-Z, while those bytes inside other characters are not. A unit that
/// is no character (a lone surrogate) comes as U+FFFD, which shows as '?'.
class WideText {
 public:
  explicit WideText(const EncodingVerdict& verdict)
      : decoder_(verdict.encoding), to_skip_(verdict.text_start) {}

  std::string_view take(const char* bytes, size_t size) {
    text_.clear();
    size_t i = 0;
    while (i < size) {
      if (to_skip_ > 0) {
        --to_skip_;  // the byte order mark
        ++i;
        continue;
      }
      // Most units of a tagline file are ASCII of their own: a run of them
      // goes past the decoder, so that a big file is checked at counting
      // speed.
      if (decoder_.idle()) {
        const size_t run_end = plain_run_end(bytes, i, size);
        if (run_end > i) {
          const size_t at = text_.size();
          text_.resize(at + (run_end - i) / 2);
          const size_t low = decoder_.encoding() == TextEncoding::utf16_le ? 0 : 1;
          for (size_t unit = i; unit < run_end; unit += 2) {
            text_[at + (unit - i) / 2] = bytes[unit + low];
          }
          i = run_end;
          continue;
        }
      }
      decoder_.feed(static_cast<uint8_t>(bytes[i]));
      take_decoded();
      ++i;
    }
    return text_;
  }

  std::string_view finish() {
    text_.clear();
    decoder_.finish();
    take_decoded();
    return text_;
  }

 private:
  void take_decoded() {
    DecodedCharacter decoded;
    while (decoder_.next(decoded)) {
      switch (decoded.kind) {
        case DecodedKind::end_of_text:
          text_ += END_OF_TEXT;
          break;
        case DecodedKind::ill_formed:
          // A byte no UTF-8 character holds: one character that is not
          // well-formed, as the screen's '?' is, and never a U+FFFD the
          // file might hold itself.
          text_ += '\xFF';
          break;
        case DecodedKind::character:
          append_utf8(text_, decoded.code);
          break;
      }
    }
  }

  /// The end of the run of whole units from `at` that are ASCII characters
  /// with no rule of their own (a carriage return is dropped, a Ctrl-Z ends
  /// the text). Whole blocks are judged without a branch per unit.
  size_t plain_run_end(const char* bytes, size_t at, size_t size) const {
    const bool little_end = decoder_.encoding() == TextEncoding::utf16_le;
    const size_t low = little_end ? 0 : 1;
    constexpr size_t BLOCK = 64;
    while (at + BLOCK <= size) {
      bool plain = true;
      for (size_t i = 0; i < BLOCK; i += 2) {
        const auto low_byte = static_cast<uint8_t>(bytes[at + i + low]);
        const auto high_byte = static_cast<uint8_t>(bytes[at + i + 1 - low]);
        plain &= high_byte == 0 && low_byte < 0x80 && low_byte != 0x0D && low_byte != 0x1A;
      }
      if (!plain) {
        break;
      }
      at += BLOCK;
    }
    for (; at + 1 < size; at += 2) {
      const auto low_byte = static_cast<uint8_t>(bytes[at + low]);
      const auto high_byte = static_cast<uint8_t>(bytes[at + 1 - low]);
      if (high_byte != 0 || low_byte >= 0x80 || low_byte == 0x0D || low_byte == 0x1A) {
        break;
      }
    }
    return at;
  }

  TextDecoder decoder_;
  size_t to_skip_;
  std::string text_;
};

RawSurvey survey_raw(TaglineFile& file) {
  const TextEncoding encoding = text_encoding(file);
  const bool wide = encoding == TextEncoding::utf16_le || encoding == TextEncoding::utf16_be;
  InputFile& stream = *file.stream;
  // UTF-16 is surveyed as the UTF-8 it decodes to: characters are counted
  // and looked at alike.
  Surveyor surveyor(wide ? TextEncoding::utf8 : encoding,
                    wide ? 0 : file.scanner.verdict.text_start, file.scanner.kernel);
  std::optional<WideText> wide_text;
  if (wide) {
    wide_text.emplace(file.scanner.verdict);
  }
  if (!stream.rewind()) {
    RawSurvey survey = surveyor.finish();
    survey.read_failed = true;
    return survey;
  }
  // The scanner's block size: tests take tiny ones to cross boundaries.
  const size_t block_size = file.scanner.block_size;
  const auto block = std::make_unique<char[]>(block_size);
  for (;;) {
    const ReadResult read = stream.read(block.get(), block_size);
    if (read.status != ReadStatus::data) {
      if (wide_text) {
        const std::string_view rest = wide_text->finish();
        surveyor.take(rest.data(), rest.size());
      }
      RawSurvey survey = surveyor.finish();
      survey.read_failed = read.failed();
      return survey;
    }
    if (wide_text) {
      const std::string_view text = wide_text->take(block.get(), read.size);
      surveyor.take(text.data(), text.size());
    } else {
      surveyor.take(block.get(), read.size);
    }
  }
}

/// The line being read, piece by piece: a line of 79 characters or more
/// takes several line reads.
struct OpenLine {
  uint64_t number = 1;
  uint64_t first_read = 0;
  uint64_t reads = 0;
  uint64_t characters = 0;
  uint64_t nul_at = 0;
  bool earlier_piece_shows = false;
  bool last_shows = false;
  bool last_has_nul = false;
  bool last_counted = true;
  uint64_t last_shown = 0;
};

/// Why a whole line cannot be shown, or nothing when it can.
std::optional<LineFault> diagnose(const OpenLine& line) {
  LineFault fault;
  fault.line = line.number;
  fault.characters = line.characters;
  fault.line_end = line.last_counted;
  if (line.first_read > RANDOM_MAX) {
    fault.kind = LineFaultKind::beyond_reach;
  } else if (line.reads == 1) {
    if (!line.last_counted) {
      fault.kind = LineFaultKind::no_line_end;
    } else if (line.last_shown > TAGLINE_LIMIT) {
      fault.kind = LineFaultKind::too_long;
    } else if (line.nul_at != 0) {
      fault.kind = LineFaultKind::nul_cut;
      fault.nul_at = line.nul_at;
      fault.shown = line.last_shown;
    } else {
      return std::nullopt;
    }
  } else if (!line.earlier_piece_shows && line.last_shows && !line.last_has_nul) {
    fault.kind = LineFaultKind::split_tail;
    fault.shown = line.last_shown;
  } else if (!line.earlier_piece_shows && !line.last_shows) {
    fault.kind = LineFaultKind::split_none;
  } else {
    fault.kind = LineFaultKind::split_pieces;
    fault.nul_at = line.nul_at;
  }
  return fault;
}

LineFaultKind fault_kind(LookKind kind) {
  switch (kind) {
    case LookKind::not_utf8:
      return LineFaultKind::not_utf8;
    case LookKind::no_glyph:
      return LineFaultKind::no_glyph;
    case LookKind::control:
      return LineFaultKind::control;
    default:
      return LineFaultKind::blank;
  }
}

/// Hands faults on in the order of the lines and keeps the tally.
class FaultSink {
 public:
  FaultSink(const FaultReport& report, LineCheckSummary& summary)
      : report_(report), summary_(summary) {}
  void emit(const LineFault& fault) {
    if (summary_.stopped) {
      return;
    }
    summary_.faults += 1 + fault.more;
    summary_.stopped = report_(fault) == ReportNext::stop;
  }
  /// A run of lines from `first` to `last` with the same fault.
  void emit_run(uint64_t first, uint64_t last, LineFault fault) {
    if (first > last) {
      return;
    }
    fault.line = first;
    fault.more = last - first;
    emit(fault);
  }
  bool stopped() const { return summary_.stopped; }

 private:
  const FaultReport& report_;
  LineCheckSummary& summary_;
};

}  // namespace

LineCheckSummary check_lines(TaglineFile& file, const FaultReport& report) {
  LineCheckSummary summary;
  if (!file.stream) {
    return summary;
  }
  const RawSurvey survey = survey_raw(file);
  summary.lines = survey.lines;
  summary.encoding = text_encoding(file);
  summary.hint = survey.hint;
  summary.utf8_line = survey.utf8_line;
  summary.utf8_lines = survey.utf8_lines;
  if (survey.read_failed || file.scanner.read_failed) {
    summary.read_failed = true;
    return summary;
  }
  FaultSink sink(report, summary);

  LineFault end_of_text;
  end_of_text.kind = LineFaultKind::end_of_text;
  end_of_text.line = end_of_text.end_of_text_line = survey.end_of_text_line;
  bool end_of_text_reported = false;
  size_t next_look = 0;
  auto finish = [&](const OpenLine& line) {
    if (survey.matters_after_end && line.number == survey.end_of_text_line) {
      sink.emit(end_of_text);
      end_of_text_reported = true;
      return;
    }
    if (std::optional<LineFault> fault = diagnose(line)) {
      sink.emit(*fault);
      return;
    }
    while (next_look < survey.looks.size() && survey.looks[next_look].first < line.number) {
      ++next_look;
    }
    if (next_look < survey.looks.size() && survey.looks[next_look].first == line.number) {
      const CharacterLook& look = survey.looks[next_look].second;
      LineFault fault;
      fault.line = line.number;
      fault.kind = fault_kind(look.kind);
      if (fault.kind == LineFaultKind::not_utf8 && (summary.encoding == TextEncoding::utf16_le ||
                                                    summary.encoding == TextEncoding::utf16_be)) {
        fault.kind = LineFaultKind::not_utf16;
      }
      fault.characters = line.characters;
      fault.column = look.column;
      fault.code = look.code;
      sink.emit(fault);
    }
  };

  restart_text(file);
  LineBuffer buffer{};
  uint64_t read_number = 0;
  OpenLine line;
  bool text_left = true;
  while (!sink.stopped()) {
    const size_t length = take_line_read(file, buffer);
    if (length == 0) {
      text_left = false;
      break;
    }
    ++read_number;
    const bool ends_line = buffer[length - 1] == '\n';
    const bool counted = ends_line || length == LINE_READ_LIMIT;
    const size_t shown = trimmed_tagline(buffer).size();
    const void* nul = std::memchr(buffer.data(), '\0', length);
    const bool shows = counted && read_number <= RANDOM_MAX && shown <= TAGLINE_LIMIT;
    summary.taglines += shows ? 1 : 0;

    if (line.reads == 0) {
      line.first_read = read_number;
    } else {
      line.earlier_piece_shows = line.earlier_piece_shows || line.last_shows;
    }
    if (nul && line.nul_at == 0) {
      line.nul_at = line.characters + 1 +
                    static_cast<uint64_t>(static_cast<const char*>(nul) - buffer.data());
    }
    line.characters += length - (ends_line ? 1 : 0);
    ++line.reads;
    line.last_shows = shows;
    line.last_has_nul = nul != nullptr;
    line.last_counted = counted;
    line.last_shown = shown;
    if (ends_line) {
      finish(line);
      line = OpenLine{.number = line.number + 1};
      // Every line from here on starts past the reach of picks: they are
      // counted, not read.
      if (read_number >= RANDOM_MAX) {
        break;
      }
    }
  }
  if (sink.stopped()) {
    return summary;
  }
  // The line the failure cut short would be reported for what it lacks.
  if (file.scanner.read_failed) {
    summary.read_failed = true;
    return summary;
  }
  if (text_left) {
    LineFault beyond;
    beyond.kind = LineFaultKind::beyond_reach;
    uint64_t last = survey.text_lines;
    if (survey.matters_after_end && last >= survey.end_of_text_line) {
      last = survey.end_of_text_line - 1;
    }
    sink.emit_run(line.number, last, beyond);
  } else if (line.reads > 0) {
    finish(line);
  }
  if (survey.matters_after_end && !end_of_text_reported) {
    sink.emit(end_of_text);  // the Ctrl-Z stands first on its line, or past the reach
  }
  if (survey.after_first != 0) {
    LineFault after;
    after.kind = LineFaultKind::after_end_of_text;
    after.end_of_text_line = survey.end_of_text_line;
    sink.emit_run(survey.after_first, survey.after_last, after);
  }
  return summary;
}

}  // namespace quiplet
