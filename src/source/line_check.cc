#include "source/line_check.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/utf8.h"
#include "source/character_look.h"
#include "source/chunk_tally.h"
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
/// handed the lines within reach and, past them, each block read that
/// starts while the text may still be UTF-8 (and what a sign begun there
/// waits for: the byte after a high byte that ends a block, the rest of a
/// line a quote was opened in). From the first block read once the text
/// cannot be UTF-8, new signs are no longer looked for: they would cost
/// another look at every byte, and a file saved from Windows shows them
/// early. Lines within reach are also judged one by one: UTF-8 lines among
/// others tell of files joined.
class EncodingWatch {
 public:
  /// Whether the text is still well-formed UTF-8 so far.
  bool may_be_utf8() const { return !ill_formed_; }

  /// Whether the last byte taken is above 7Fh: a sign of Windows-1252 that
  /// it may start waits for the byte after it.
  bool awaits_next() const { return before_ >= 0x80; }

  /// Whether a quote opened at a word's start in this line waits for its
  /// closing one.
  bool quote_open() const { return quote_open_; }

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

  /// Any bytes of the text, in order. Runs of ASCII are passed over, eight
  /// bytes at a time; only the bytes around those above 0x7F are decoded.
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
        while (run < bytes.size() && static_cast<uint8_t>(bytes[run]) < 0x80) {
          ++run;
        }
        if (run > at) {
          skip_ascii(bytes.substr(at, run - at));
          at = run;
          continue;
        }
      }
      take_byte(bytes[at++]);
    }
  }

  /// A run of bytes below 80h, taken without a look at most of them: only
  /// the first can complete a pattern or cut a character (the first that
  /// is not a carriage return, when a character is open).
  void take_ascii(std::string_view run) {
    size_t at = 0;
    for (; at < run.size() && (at < 2 || (needed_ > 0 && !ill_formed_)); ++at) {
      take_byte(run[at]);
    }
    if (at < run.size()) {
      skip_ascii(run.substr(at - 2));  // the two taken last are ASCII too
    }
  }

  /// The whole chunks at the head of `bytes` that the UTF-8 tally kernel
  /// finds well-formed (as this watch's decoder would, a character running
  /// on from one chunk into the next) and free of Ctrl-Z: taken without a
  /// byte-by-byte decode. Returns how many bytes were taken. Such chunks
  /// hold no pattern of Windows-1252: its apostrophe after a letter is no
  /// UTF-8.
  size_t take_well_formed(std::string_view bytes, TallyKernel kernel) {
    if (ill_formed_) {
      return 0;
    }
    Utf8Expectation expect{static_cast<uint8_t>(needed_), lower_, upper_};
    ReadTally reads;  // not wanted: the kernel is asked only where the text stays well-formed
    const size_t taken = tally_chunks(bytes.data(), bytes.size(), UINT64_MAX, reads, expect,
                                      TextEncoding::utf8, kernel);
    if (taken == 0) {
      return 0;
    }
    needed_ = expect.remaining;
    lower_ = expect.low;
    upper_ = expect.high;
    // A chunk the kernel takes starts a character above ASCII or holds the
    // rest of one: the watch's first look stopped in front of its high byte.
    beyond_ascii_ = true;
    before_that_ = static_cast<uint8_t>(bytes[taken - 2]);
    before_ = static_cast<uint8_t>(bytes[taken - 1]);
    return taken;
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

  /// Bytes below 80h that follow one below 80h, with no character open:
  /// none of them starts or completes a sign, but a line feed among them
  /// ends the line a quote was opened in. `run` is not empty.
  void skip_ascii(std::string_view run) {
    if (quote_open_ && std::memchr(run.data(), '\n', run.size()) != nullptr) {
      quote_open_ = false;
    }
    before_that_ = run.size() >= 2 ? static_cast<uint8_t>(run[run.size() - 2]) : before_;
    before_ = static_cast<uint8_t>(run.back());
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
    // Counted at the lead byte: when the text ends well-formed, with no
    // character open, this character was completed.
    beyond_ascii_ = true;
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

/// A block's text as the counted part of the survey reads it, one byte a
/// unit: code page 437, UTF-8, and UTF-16 decoded to UTF-8.
class ByteUnits {
 public:
  static constexpr size_t CHUNK = TALLY_CHUNK;

  ByteUnits(const char* bytes, size_t size) : bytes_(bytes), size_(size) {}
  size_t size() const { return size_; }
  uint16_t operator[](size_t at) const { return static_cast<uint8_t>(bytes_[at]); }
  std::string_view text(size_t from, size_t to) const {
    return std::string_view(bytes_ + from, to - from);
  }
  /// No byte is dropped before the survey sees it.
  static bool dropped(uint16_t) { return false; }
  FeedCount count(size_t at, FeedStop stop, TallyKernel kernel) const {
    return count_line_feeds(bytes_ + at, size_ - at, stop, kernel);
  }

 private:
  const char* bytes_;
  size_t size_;
};

/// Raw UTF-16 text as the counted part of the survey reads it, one code
/// unit a unit: the rules that count (a line feed, a Ctrl-Z, what matters
/// after it) are those of single units, so the tail need not be decoded.
class WideUnits {
 public:
  static constexpr size_t CHUNK = TALLY_CHUNK / 2;

  WideUnits(const char* bytes, size_t units, TextEncoding encoding)
      : bytes_(bytes), size_(units), encoding_(encoding) {}
  size_t size() const { return size_; }
  uint16_t operator[](size_t at) const {
    const auto first = static_cast<uint8_t>(bytes_[2 * at]);
    const auto second = static_cast<uint8_t>(bytes_[2 * at + 1]);
    return encoding_ == TextEncoding::utf16_le ? static_cast<uint16_t>(first | second << 8)
                                               : static_cast<uint16_t>(first << 8 | second);
  }
  /// The decoder drops a carriage return wherever it stands, so it never
  /// ends the decoded text.
  static bool dropped(uint16_t unit) { return unit == CARRIAGE_RETURN; }
  FeedCount count(size_t at, FeedStop, TallyKernel kernel) const {
    FeedCount counted = count_wide_line_feeds(bytes_ + 2 * at, 2 * (size_ - at), encoding_, kernel);
    counted.consumed /= 2;
    return counted;
  }

 private:
  const char* bytes_;
  size_t size_;
  TextEncoding encoding_;
};

bool matters(uint16_t unit) {
  return unit != CARRIAGE_RETURN && unit != '\n' && unit != END_OF_TEXT;
}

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

  /// The next bytes of the text (a UTF-16 text's as decoded to UTF-8).
  void take(const char* bytes, size_t size) {
    // The byte order mark is no text: a file of it alone holds no line.
    const size_t mark = std::min(size, to_skip_);
    to_skip_ -= mark;
    bytes += mark;
    size -= mark;
    const ByteUnits units(bytes, size);
    note_last_unit(units);
    size_t at = 0;
    if (!text_ended_) {
      while (at < size && line() <= LOOKED_LINES && !take_looked_piece(bytes, size, at)) {
      }
    }
    take_counted(units, at);
  }

  /// Whether every line from here on is only counted: then a UTF-16 text
  /// may come as raw bytes, through take_wide.
  bool counting_only() const { return text_ended_ || line() > LOOKED_LINES; }

  /// The next raw bytes of a UTF-16 text, once counting_only.
  void take_wide(const char* bytes, size_t size, TextEncoding encoding) {
    size_t at = 0;
    if (odd_byte_ && size > 0) {
      // A unit split between two reads.
      const char unit[2] = {*odd_byte_, bytes[0]};
      odd_byte_.reset();
      take_wide_units(WideUnits(unit, 1, encoding));
      at = 1;
    }
    take_wide_units(WideUnits(bytes + at, (size - at) / 2, encoding));
    if ((size - at) % 2 != 0) {
      odd_byte_ = bytes[size - 1];
    }
  }

  RawSurvey finish() {
    if (odd_byte_) {
      // A lone byte at the end is not a character, as the decoder reads it.
      odd_byte_.reset();
      take(NOT_A_CHARACTER.data(), NOT_A_CHARACTER.size());
    }
    if (!text_ended_) {
      end_text();
    }
    survey_.lines = feeds_ + (last_unit_ != '\n' && last_unit_ != NO_UNIT ? 1 : 0);
    if (watch_) {
      survey_.hint = watch_->hint();
      survey_.utf8_line = watch_->first_utf8_line();
      survey_.utf8_lines = watch_->utf8_lines();
    }
    return std::move(survey_);
  }

  /// What a UTF-16 text's ill-formed units become in the UTF-8 the survey
  /// reads: one character that is not well-formed, as the screen's '?' is,
  /// and never a U+FFFD the file might hold itself.
  static constexpr std::string_view NOT_A_CHARACTER = "\xFF";

 private:
  static constexpr int NO_UNIT = -1;

  uint64_t line() const { return feeds_ + 1; }

  template <class Units>
  void note_last_unit(const Units& units) {
    for (size_t at = units.size(); at > 0; --at) {
      if (!Units::dropped(units[at - 1])) {
        last_unit_ = units[at - 1];
        return;
      }
    }
  }

  void take_wide_units(const WideUnits& units) {
    note_last_unit(units);
    take_counted(units, 0);
  }

  /// The units from `at` on, where every line is only counted.
  template <class Units>
  void take_counted(const Units& units, size_t at) {
    if (!text_ended_ && at < units.size()) {
      at = count_text(units, at);
    }
    if (at < units.size()) {
      take_after_end(units, at);
    }
  }

  /// Counts the text's lines from `at` on; returns where the text stopped:
  /// past its Ctrl-Z, or the end of the units. The kernel stops in front of
  /// a chunk with a Ctrl-Z, which is then looked at a unit at a time.
  template <class Units>
  size_t count_text(const Units& units, size_t at) {
    const size_t start = at;
    bool ended = false;
    // The watch takes the whole of a block that starts while the text may
    // still be UTF-8.
    bool watched = false;
    if constexpr (std::is_same_v<Units, ByteUnits>) {
      watched = watch_ && watch_->may_be_utf8();
      if (watch_ && !watched) {
        follow_sign(units, at);
      }
    }
    while (at < units.size() && !ended) {
      if constexpr (std::is_same_v<Units, ByteUnits>) {
        if (watched) {
          at = count_watched_chunks(units, at);
        }
      }
      if (!watched) {
        const FeedCount counted = units.count(at, FeedStop::end_of_text, kernel_);
        feeds_ += counted.feeds;
        at += counted.consumed;
      }
      const size_t chunk = at;
      for (const size_t stop = std::min(units.size(), at + Units::CHUNK); at < stop && !ended;
           ++at) {
        ended = units[at] == END_OF_TEXT;
        feeds_ += units[at] == '\n' ? 1 : 0;
      }
      if constexpr (std::is_same_v<Units, ByteUnits>) {
        if (watched) {
          watch_->take_range(units.text(chunk, ended ? at - 1 : at));
        }
      }
    }
    note_last_line(units, start, ended ? at - 1 : at);
    if (ended) {
      end_text_at_ctrl_z();
    }
    return at;
  }

  /// A block that starts once the text cannot be UTF-8 is not watched, but
  /// what a sign the watch has begun waits for is handed to it: the byte
  /// after a high byte that ended the last block, and the rest of a line a
  /// quote was opened in.
  void follow_sign(const ByteUnits& units, size_t at) {
    if (watch_->awaits_next()) {
      watch_->take_byte(units.text(at, at + 1)[0]);
      ++at;
    }
    if (!watch_->quote_open()) {
      return;
    }
    const std::string_view rest = units.text(at, units.size());
    const size_t feed = rest.find('\n');
    const size_t line_end = feed == rest.npos ? rest.size() : feed + 1;
    watch_->take_range(rest.substr(0, std::min(line_end, rest.find(END_OF_TEXT))));
  }

  /// While the text may be UTF-8, the chunks the watch can take whole:
  /// plain ASCII, which it need not look at, and runs of well-formed UTF-8,
  /// which the tally kernel checks. Counted, up to the first chunk that
  /// needs a look at each byte.
  size_t count_watched_chunks(const ByteUnits& units, size_t at) {
    for (;;) {
      const FeedCount plain = units.count(at, FeedStop::end_of_text_or_high, kernel_);
      feeds_ += plain.feeds;
      watch_->take_ascii(units.text(at, at + plain.consumed));
      at += plain.consumed;
      const size_t well_formed = watch_->take_well_formed(units.text(at, units.size()), kernel_);
      if (well_formed == 0) {
        return at;
      }
      // Such chunks hold no Ctrl-Z, so all of them are counted.
      feeds_ += ByteUnits(units.text(at, at + well_formed).data(), well_formed)
                    .count(0, FeedStop::end_of_text, kernel_)
                    .feeds;
      at += well_formed;
    }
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

  /// Whether the line that the counted units from `from` to `to` end in
  /// holds more than carriage returns, from their end back to its line
  /// feed.
  template <class Units>
  void note_last_line(const Units& units, size_t from, size_t to) {
    for (size_t at = to; at > from; --at) {
      if (units[at - 1] == '\n') {
        line_has_text_ = false;
        return;
      }
      if (units[at - 1] != CARRIAGE_RETURN) {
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

  /// The units from `at` on, after the Ctrl-Z: line feeds counted, and the
  /// first and last line that holds something that matters.
  template <class Units>
  void take_after_end(const Units& units, size_t at) {
    const size_t size = units.size();
    // The rest of the Ctrl-Z's own line.
    for (; at < size && on_end_line_; ++at) {
      if (units[at] == '\n') {
        on_end_line_ = false;
        ++feeds_;
      } else if (matters(units[at])) {
        survey_.matters_after_end = true;
      }
    }
    if (survey_.after_first == 0) {
      for (; at < size; ++at) {
        if (units[at] == '\n') {
          ++feeds_;
        } else if (matters(units[at])) {
          survey_.matters_after_end = true;
          survey_.after_first = survey_.after_last = line();
          break;
        }
      }
    }
    if (at == size) {
      return;
    }
    feeds_ += feeds_in(units, at);
    // The last unit that matters, looked for from the end: padding is short.
    uint64_t feeds_after = 0;
    for (size_t i = size; i > at; --i) {
      if (matters(units[i - 1])) {
        survey_.after_last = std::max(survey_.after_last, line() - feeds_after);
        return;
      }
      feeds_after += units[i - 1] == '\n' ? 1 : 0;
    }
  }

  /// Line feeds in the units from `at` on, the whole chunks through the
  /// kernel.
  template <class Units>
  uint64_t feeds_in(const Units& units, size_t at) const {
    uint64_t feeds = 0;
    while (at < units.size()) {
      const FeedCount count = units.count(at, FeedStop::end_of_text, kernel_);
      feeds += count.feeds;
      at += count.consumed;
      for (const size_t stop = std::min(units.size(), at + Units::CHUNK); at < stop; ++at) {
        feeds += units[at] == '\n' ? 1 : 0;
      }
    }
    return feeds;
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
  int last_unit_ = NO_UNIT;
  std::optional<char> odd_byte_;  // UTF-16: the first byte of a unit split between reads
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
        const size_t run_end = take_plain_run(bytes, i, size);
        if (run_end > i) {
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

  /// Nothing of a character open or waiting, and the byte order mark
  /// passed: the next byte starts a code unit.
  bool idle() const { return to_skip_ == 0 && decoder_.idle(); }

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
          text_ += Surveyor::NOT_A_CHARACTER;
          break;
        case DecodedKind::character:
          append_utf8(text_, decoded.code);
          break;
      }
    }
  }

  /// Whether the unit of these bytes is an ASCII character with no rule of
  /// its own (a carriage return is dropped, a Ctrl-Z ends the text).
  static bool plain(uint8_t low_byte, uint8_t high_byte) {
    return high_byte == 0 && low_byte < 0x80 && low_byte != 0x0D && low_byte != 0x1A;
  }

  /// Appends the characters of the run of plain units from `at`, and
  /// returns where it ends. Whole blocks are judged and copied without a
  /// branch per unit.
  size_t take_plain_run(const char* bytes, size_t at, size_t size) {
    const size_t low = decoder_.encoding() == TextEncoding::utf16_le ? 0 : 1;
    constexpr size_t BLOCK = 64;
    char characters[BLOCK / 2];
    while (at + BLOCK <= size) {
      bool all_plain = true;
      for (size_t i = 0; i < BLOCK; i += 2) {
        const auto low_byte = static_cast<uint8_t>(bytes[at + i + low]);
        all_plain &= plain(low_byte, static_cast<uint8_t>(bytes[at + i + 1 - low]));
        characters[i / 2] = static_cast<char>(low_byte);
      }
      if (!all_plain) {
        break;
      }
      text_.append(characters, BLOCK / 2);
      at += BLOCK;
    }
    for (; at + 1 < size; at += 2) {
      const auto low_byte = static_cast<uint8_t>(bytes[at + low]);
      if (!plain(low_byte, static_cast<uint8_t>(bytes[at + 1 - low]))) {
        break;
      }
      text_ += static_cast<char>(low_byte);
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
    if (!wide_text) {
      surveyor.take(block.get(), read.size);
      continue;
    }
    // Once its lines are only counted, a UTF-16 text goes to the survey as
    // it stands: the units that count are found without decoding.
    if (wide_text->idle() && surveyor.counting_only()) {
      surveyor.take_wide(block.get(), read.size, encoding);
      continue;
    }
    const std::string_view text = wide_text->take(block.get(), read.size);
    surveyor.take(text.data(), text.size());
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

/// What one line read is, as the line it belongs to sees it.
struct LineRead {
  size_t length = 0;
  bool ends_line = false;
  /// The read counts as one (a line feed ends it, or it is full), so that
  /// a pick can land on it.
  bool counted = false;
  size_t shown = 0;  // characters of the tagline it shows
  const void* nul = nullptr;
  bool shows = false;
};

LineRead describe_read(const LineBuffer& buffer, size_t length, uint64_t read_number) {
  LineRead read;
  read.length = length;
  read.ends_line = buffer[length - 1] == '\n';
  read.counted = read.ends_line || length == LINE_READ_LIMIT;
  read.shown = trimmed_tagline(buffer).size();
  read.nul = std::memchr(buffer.data(), '\0', length);
  read.shows = read.counted && read_number <= RANDOM_MAX && read.shown <= TAGLINE_LIMIT;
  return read;
}

/// Adds a line read to the line it is a piece of.
void add_read(OpenLine& line, const LineRead& read, const LineBuffer& buffer,
              uint64_t read_number) {
  if (line.reads == 0) {
    line.first_read = read_number;
  } else {
    line.earlier_piece_shows = line.earlier_piece_shows || line.last_shows;
  }
  if (read.nul && line.nul_at == 0) {
    line.nul_at = line.characters + 1 +
                  static_cast<uint64_t>(static_cast<const char*>(read.nul) - buffer.data());
  }
  line.characters += read.length - (read.ends_line ? 1 : 0);
  ++line.reads;
  line.last_shows = read.shows;
  line.last_has_nul = read.nul != nullptr;
  line.last_counted = read.counted;
  line.last_shown = read.shown;
}

/// Says what is wrong with each line of a surveyed file, in the order of
/// the lines: a line within reach once its reads are done, then the lines
/// past the reach and those after the Ctrl-Z, a run of them at a time.
class LineReporter {
 public:
  LineReporter(const RawSurvey& survey, TextEncoding encoding, FaultSink& sink)
      : survey_(survey), encoding_(encoding), sink_(sink) {
    end_of_text_.kind = LineFaultKind::end_of_text;
    end_of_text_.line = end_of_text_.end_of_text_line = survey.end_of_text_line;
  }

  /// A line whose reads are all taken: the most severe of what its reads
  /// make of it and how its characters look.
  void finish_line(const OpenLine& line) {
    if (survey_.matters_after_end && line.number == survey_.end_of_text_line) {
      sink_.emit(end_of_text_);
      end_of_text_reported_ = true;
      return;
    }
    if (std::optional<LineFault> fault = diagnose(line)) {
      sink_.emit(*fault);
      return;
    }
    report_look(line);
  }

  /// The end of the reads: `line` is the first line past the reach when
  /// text is left, or the last line read, which may lack its line feed.
  void finish_text(const OpenLine& line, bool text_left) {
    if (text_left) {
      LineFault beyond;
      beyond.kind = LineFaultKind::beyond_reach;
      uint64_t last = survey_.text_lines;
      if (survey_.matters_after_end && last >= survey_.end_of_text_line) {
        last = survey_.end_of_text_line - 1;
      }
      sink_.emit_run(line.number, last, beyond);
    } else if (line.reads > 0) {
      finish_line(line);
    }
    if (survey_.matters_after_end && !end_of_text_reported_) {
      sink_.emit(end_of_text_);  // the Ctrl-Z stands first on its line, or past the reach
    }
    if (survey_.after_first != 0) {
      LineFault after;
      after.kind = LineFaultKind::after_end_of_text;
      after.end_of_text_line = survey_.end_of_text_line;
      sink_.emit_run(survey_.after_first, survey_.after_last, after);
    }
  }

 private:
  /// The line's look, when the survey found one that will not show as
  /// written.
  void report_look(const OpenLine& line) {
    const auto& looks = survey_.looks;
    while (next_look_ < looks.size() && looks[next_look_].first < line.number) {
      ++next_look_;
    }
    if (next_look_ == looks.size() || looks[next_look_].first != line.number) {
      return;
    }
    const CharacterLook& look = looks[next_look_].second;
    LineFault fault;
    fault.line = line.number;
    fault.kind = fault_kind(look.kind);
    if (fault.kind == LineFaultKind::not_utf8 &&
        (encoding_ == TextEncoding::utf16_le || encoding_ == TextEncoding::utf16_be)) {
      fault.kind = LineFaultKind::not_utf16;
    }
    fault.characters = line.characters;
    fault.column = look.column;
    fault.code = look.code;
    sink_.emit(fault);
  }

  const RawSurvey& survey_;
  TextEncoding encoding_;
  FaultSink& sink_;
  LineFault end_of_text_;
  bool end_of_text_reported_ = false;
  size_t next_look_ = 0;
};

/// Where the line reads within reach stopped.
struct ReadsEnd {
  OpenLine line;  // the first line past the reach, or the last one read
  bool text_left = true;
};

/// Reads the lines a pick can reach as a draw reads them, and has each
/// reported as it ends; the tally of taglines that show goes to `summary`.
ReadsEnd read_within_reach(TaglineFile& file, LineReporter& reporter, const FaultSink& sink,
                           LineCheckSummary& summary) {
  restart_text(file);
  LineBuffer buffer{};
  uint64_t read_number = 0;
  ReadsEnd end;
  OpenLine& line = end.line;
  while (!sink.stopped()) {
    const size_t length = take_line_read(file, buffer);
    if (length == 0) {
      end.text_left = false;
      break;
    }
    ++read_number;
    const LineRead read = describe_read(buffer, length, read_number);
    summary.taglines += read.shows ? 1 : 0;
    add_read(line, read, buffer, read_number);
    if (read.ends_line) {
      reporter.finish_line(line);
      line = OpenLine{.number = line.number + 1};
      // Every line from here on starts past the reach of picks: they are
      // counted, not read.
      if (read_number >= RANDOM_MAX) {
        break;
      }
    }
  }
  return end;
}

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
  LineReporter reporter(survey, summary.encoding, sink);
  const ReadsEnd end = read_within_reach(file, reporter, sink, summary);
  if (sink.stopped()) {
    return summary;
  }
  // The line the failure cut short would be reported for what it lacks.
  if (file.scanner.read_failed) {
    summary.read_failed = true;
    return summary;
  }
  reporter.finish_text(end.line, end.text_left);
  return summary;
}

}  // namespace quiplet
