#include "source/line_check.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "source/line_reads.h"
#include "source/random.h"
#include "source/text_decoder.h"
#include "source/text_scanner.h"

namespace quiplet {
namespace {

using FaultReport = std::function<void(const LineFault&)>;

/// What the raw bytes say, apart from the text rules: an editor shows the
/// lines after a Ctrl-Z, which the program never reads.
struct RawSurvey {
  uint64_t lines = 0;
  uint64_t end_of_text_line = 0;  // 0 when the file holds no Ctrl-Z
  /// Something follows the Ctrl-Z that is more than line ends and further
  /// Ctrl-Z bytes, as DOS tools padded their files with.
  bool matters_after_end = false;
};

bool matters(char c) {
  return c != CARRIAGE_RETURN && c != '\n' && c != END_OF_TEXT;
}

/// One pass over the file's bytes, or in UTF-16 its code units (whose bytes
/// may be 0Ah or 1Ah inside other characters). With `report`, each line
/// after the Ctrl-Z's own that holds something that matters is reported as
/// never read.
RawSurvey survey_raw(InputFile& stream, const EncodingVerdict& verdict, const FaultReport* report) {
  RawSurvey survey;
  if (!stream.rewind()) {
    return survey;
  }
  const auto block = std::make_unique<char[]>(BLOCK_SIZE);
  uint64_t line = 1;
  bool line_open = false;     // bytes since the last line feed
  bool line_matters = false;  // one of them stands after the Ctrl-Z and matters
  auto end_line = [&] {
    if (report && line_matters && line > survey.end_of_text_line) {
      LineFault fault;
      fault.line = line;
      fault.kind = LineFaultKind::after_end_of_text;
      fault.end_of_text_line = survey.end_of_text_line;
      (*report)(fault);
    }
  };
  auto take = [&](char c) {
    if (survey.end_of_text_line != 0 && matters(c)) {
      survey.matters_after_end = line_matters = true;
    }
    if (c == END_OF_TEXT && survey.end_of_text_line == 0) {
      survey.end_of_text_line = line;
    }
    if (c == '\n') {
      end_line();
      ++line;
      line_open = line_matters = false;
    } else {
      line_open = true;
    }
  };
  const bool wide =
      verdict.encoding == TextEncoding::utf16_le || verdict.encoding == TextEncoding::utf16_be;
  TextDecoder decoder(verdict.encoding);
  size_t to_skip = wide ? verdict.text_start : 0;
  DecodedCharacter decoded;
  auto take_decoded = [&] {
    while (decoder.next(decoded)) {
      take(decoded.kind == DecodedKind::end_of_text                          ? END_OF_TEXT
           : decoded.kind == DecodedKind::character && decoded.code == U'\n' ? '\n'
                                                                             : '?');
    }
  };
  while (size_t got = stream.read(block.get(), BLOCK_SIZE)) {
    for (size_t i = 0; i < got; ++i) {
      if (!wide) {
        take(block[i]);
      } else if (to_skip > 0) {
        --to_skip;
      } else {
        decoder.feed(static_cast<uint8_t>(block[i]));
        take_decoded();
      }
    }
  }
  decoder.finish();
  take_decoded();
  if (line_open) {
    end_line();
  }
  survey.lines = line - 1 + (line_open ? 1 : 0);
  return survey;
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

}  // namespace

LineCheckSummary check_lines(TaglineFile& file, const FaultReport& report) {
  LineCheckSummary summary;
  if (!file.stream) {
    return summary;
  }
  summary.encoding = text_encoding(file);
  const RawSurvey survey = survey_raw(*file.stream, file.scanner.verdict, nullptr);
  summary.lines = survey.lines;

  const FaultReport emit = [&](const LineFault& fault) {
    ++summary.faults;
    report(fault);
  };
  bool end_of_text_reported = false;
  auto finish = [&](const OpenLine& line) {
    if (survey.matters_after_end && line.number == survey.end_of_text_line) {
      LineFault fault;
      fault.line = line.number;
      fault.kind = LineFaultKind::end_of_text;
      fault.end_of_text_line = line.number;
      emit(fault);
      end_of_text_reported = true;
    } else if (std::optional<LineFault> fault = diagnose(line)) {
      emit(*fault);
    }
  };

  restart_text(file);
  LineBuffer buffer{};
  uint64_t read_number = 0;
  OpenLine line;
  while (size_t length = take_line_read(file, buffer)) {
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
    }
  }
  if (line.reads > 0) {
    finish(line);
  } else if (survey.matters_after_end && !end_of_text_reported) {
    finish(line);  // the Ctrl-Z stands first on its line
  }
  if (survey.matters_after_end) {
    survey_raw(*file.stream, file.scanner.verdict, &emit);
  }
  return summary;
}

}  // namespace quiplet
