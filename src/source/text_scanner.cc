#include "source/text_scanner.h"

#include <algorithm>
#include <string>

#include "platform/cp437.h"
#include "platform/utf8.h"
#include "source/chunk_tally.h"
#include "source/tagline_file.h"

namespace quiplet {
namespace {

char* block_data(TextScanner& scanner) {
  if (!scanner.block) {
    // Not value-initialised: zeroing would touch every page of the block.
    scanner.block.reset(new char[scanner.block_size]);
  }
  return scanner.block.get();
}

/// How much the next read asks for.
size_t read_size(const TextScanner& scanner) {
  if (scanner.pass_read < scanner.block_size) {
    return std::min(OPENING_READ, scanner.block_size);
  }
  return scanner.block_size;
}

/// Fills the block with the next bytes of the file, past any that are not
/// text. False when the text has ended, or a read failed.
bool refill(TaglineFile& file) {
  TextScanner& scanner = file.scanner;
  for (;;) {
    scanner.position = scanner.end = 0;
    if (scanner.finished) {
      return false;
    }
    const ReadResult read =
        file.stream ? file.stream->read(block_data(scanner), read_size(scanner)) : ReadResult{};
    if (read.status != ReadStatus::data) {
      scanner.finished = true;
      scanner.read_failed = scanner.read_failed || read.failed();
      return false;
    }
    const size_t got = read.size;
    scanner.end = got;
    scanner.pass_read += got;
    size_t skipped = std::min(scanner.to_skip, got);
    scanner.position = skipped;
    scanner.to_skip -= skipped;
    if (scanner.position < scanner.end) {
      return true;
    }
  }
}

/// Reads the head of the file once and decides its encoding from it. The
/// stream is left wherever the sample ended. Returns the number of bytes of
/// the sample when they stand in the scanner's block, where the first pass
/// can take them as its first read; else 0. A sample that cannot be read
/// whole is a failed read: no encoding is decided from part of it.
size_t settle_encoding(TaglineFile& file) {
  TextScanner& scanner = file.scanner;
  scanner.encoding_known = true;
  if (!file.stream) {
    return 0;
  }
  if (!file.stream->rewind()) {
    scanner.read_failed = true;
    return 0;
  }
  // The scanner's own block takes the sample, which then serves as the
  // first read of the text: no buffer of its own to clear, and the head of
  // the file read once.
  // A smaller block (tests and fuzzing only) gets a buffer of its own, no
  // larger than the look needs.
  std::string spare;
  const bool in_block = scanner.block_size >= ENCODING_WIDER_SAMPLE;
  char* sample = in_block ? block_data(scanner) : nullptr;
  // How far the sample is filled towards `wanted`; a read that fails marks
  // the scanner, and the sample is left as it stands.
  auto fill_to = [&](size_t filled, size_t wanted) {
    if (!in_block) {
      spare.resize(wanted);
      sample = spare.data();
    }
    while (filled < wanted) {
      const ReadResult read = file.stream->read(sample + filled, wanted - filled);
      if (read.failed()) {
        scanner.read_failed = true;
        break;
      }
      if (read.status == ReadStatus::end) {
        break;
      }
      filled += read.size;
    }
    return filled;
  };
  size_t filled = fill_to(0, ENCODING_SAMPLE);
  if (!scanner.read_failed && needs_wider_sample(std::string_view(sample, filled))) {
    filled = fill_to(filled, ENCODING_WIDER_SAMPLE);
  }
  if (scanner.read_failed) {
    return 0;
  }
  scanner.verdict = recognise_encoding(std::string_view(sample, filled));
  return in_block ? filled : 0;
}

/// Starts the first pass on the sample in the block, as if refill() had
/// just read it from the start of the file.
void start_pass_on_sample(TextScanner& scanner, size_t sampled) {
  scanner.end = sampled;
  scanner.pass_read = sampled;
  scanner.finished = false;
  const size_t skipped = std::min(scanner.verdict.text_start, sampled);
  scanner.position = skipped;
  scanner.to_skip = scanner.verdict.text_start - skipped;
}

/// Whether there is a byte to look at, refilling the block when it is used
/// up. A block may turn out to hold nothing but carriage returns, so a true
/// answer does not promise a character.
bool has_bytes(TaglineFile& file) {
  return file.scanner.position < file.scanner.end || refill(file);
}

/// The Ctrl-Z at the current position ends the text for good: nothing at or
/// after it is seen, in this block or any later one.
void end_text_here(TextScanner& scanner) {
  scanner.end = scanner.position;
  scanner.finished = true;
}

/// Whether a UTF-8 byte starts a character, given the continuation bytes the
/// character before it still calls for; a lead byte sets them. A byte that
/// the character before cannot take cuts that character and starts one of
/// its own, as a stray byte or a new lead.
bool starts_character(Utf8Expectation& expect, uint8_t byte) {
  if (expect.remaining > 0) {
    if (byte >= expect.low && byte <= expect.high) {
      --expect.remaining;
      expect.low = 0x80;
      expect.high = 0xBF;
      return false;
    }
  }
  const Utf8Lead lead = utf8_lead(byte);
  expect = lead.length > 1 ? Utf8Expectation{static_cast<uint8_t>(lead.length - 1), lead.second_low,
                                             lead.second_high}
                           : Utf8Expectation{};
  return true;
}

/// Counting ends a UTF-8 read at the lead byte of its last character; the
/// next read starts after the continuation bytes that character takes.
void take_rest_of_character(TaglineFile& file, Utf8Expectation& expect) {
  TextScanner& scanner = file.scanner;
  while (expect.remaining > 0 && has_bytes(file)) {
    const auto byte = static_cast<uint8_t>(block_data(scanner)[scanner.position]);
    if (byte == static_cast<uint8_t>(CARRIAGE_RETURN)) {
      ++scanner.position;
    } else if (byte >= expect.low && byte <= expect.high) {
      ++scanner.position;
      --expect.remaining;
      expect.low = 0x80;
      expect.high = 0xBF;
    } else {
      break;
    }
  }
}

/// The next character of a UTF-8 or UTF-16 text; false at its end.
bool next_character(TaglineFile& file, DecodedCharacter& decoded) {
  TextScanner& scanner = file.scanner;
  for (;;) {
    if (scanner.decoder.next(decoded)) {
      if (decoded.kind == DecodedKind::end_of_text) {
        end_text_here(scanner);
        return false;
      }
      return true;
    }
    if (!has_bytes(file)) {
      scanner.decoder.finish();
      return scanner.decoder.next(decoded);
    }
    scanner.decoder.feed(static_cast<uint8_t>(block_data(scanner)[scanner.position++]));
  }
}

bool is_line_feed(const DecodedCharacter& decoded) {
  return decoded.kind == DecodedKind::character && decoded.code == U'\n';
}

/// skip_line_reads a character at a time through the decoder: for UTF-16,
/// and for UTF-8 when a read before left a character waiting.
SkippedReads skip_decoded_reads(TaglineFile& file, uint64_t limit) {
  SkippedReads skipped;
  uint64_t partial = 0;
  DecodedCharacter decoded;
  while (skipped.reads < limit && next_character(file, decoded)) {
    if (is_line_feed(decoded) || ++partial == LINE_READ_LIMIT) {
      partial = 0;
      ++skipped.reads;
    }
  }
  if (skipped.reads < limit && partial > 0) {
    ++skipped.reads;
    skipped.ended_partial = true;
  }
  return skipped;
}

/// The bytes from the scanner's position up to `stop`, a byte at a time:
/// the chunk the tally kernel stopped in front of (it holds a Ctrl-Z or the
/// limit's read), or the block's last bytes. Stops early at a Ctrl-Z or
/// once `limit` reads are counted.
template <TextEncoding ENCODING>
void tally_bytes(TextScanner& scanner, const char* bytes, size_t stop, uint64_t limit,
                 ReadTally& tally, Utf8Expectation& expect) {
  while (scanner.position < stop) {
    char c = bytes[scanner.position];
    if (c == END_OF_TEXT) {
      end_text_here(scanner);
      return;
    }
    ++scanner.position;
    if (c == CARRIAGE_RETURN) {
      continue;
    }
    if constexpr (ENCODING == TextEncoding::utf8) {
      if (!starts_character(expect, static_cast<uint8_t>(c))) {
        continue;
      }
    }
    ++tally.partial;
    if (c == '\n' || tally.partial == LINE_READ_LIMIT) {
      tally.partial = 0;
      if (++tally.reads == limit) {
        return;
      }
    }
  }
}

/// skip_line_reads for one encoding: characters are counted, and the bytes
/// that are not characters (carriage returns, and continuation bytes in
/// UTF-8) passed over.
template <TextEncoding ENCODING>
SkippedReads skip_reads_in(TaglineFile& file, uint64_t limit) {
  TextScanner& scanner = file.scanner;
  // A call starts at the boundary of a line read, so the read in progress
  // starts empty; reads cut a line every 79 characters counted from its
  // start, whichever block they fall in.
  ReadTally tally;
  Utf8Expectation expect;  // UTF-8: the character that runs on past a chunk or block
  while (tally.reads < limit && has_bytes(file)) {
    const char* bytes = block_data(scanner);
    scanner.position += tally_chunks(bytes + scanner.position, scanner.end - scanner.position,
                                     limit, tally, expect, ENCODING, scanner.kernel);
    tally_bytes<ENCODING>(scanner, bytes, std::min(scanner.end, scanner.position + TALLY_CHUNK),
                          limit, tally, expect);
  }
  if constexpr (ENCODING == TextEncoding::utf8) {
    if (tally.reads == limit) {
      take_rest_of_character(file, expect);
    }
  }
  SkippedReads skipped{tally.reads, false};
  // The text ran out in the middle of a read: it counts, but reached the end.
  if (tally.reads < limit && tally.partial > 0) {
    ++skipped.reads;
    skipped.ended_partial = true;
  }
  return skipped;
}

/// A line read of a code-page-437 file: its bytes as they stand.
size_t take_cp437_read(TaglineFile& file, LineBuffer& line) {
  TextScanner& scanner = file.scanner;
  size_t length = 0;
  while (length < LINE_READ_LIMIT && has_bytes(file)) {
    char c = block_data(scanner)[scanner.position];
    if (c == END_OF_TEXT) {
      end_text_here(scanner);
      break;
    }
    ++scanner.position;
    if (c == CARRIAGE_RETURN) {
      continue;
    }
    line[length++] = c;
    if (c == '\n') {
      break;
    }
  }
  if (length > 0) {
    line[length] = '\0';
  }
  return length;
}

bool is_printable_ascii(uint8_t byte) {
  return byte >= 0x20 && byte <= 0x7E;
}

/// Printable ASCII shows as itself: while no character is open in the
/// decoder it is taken straight from the block, a byte in UTF-8 and a unit
/// whose high byte is 0 in UTF-16, so that the check's many reads go at the
/// speed of a code-page-437 file's. Returns the line's new length.
size_t take_printable_ascii(TextScanner& scanner, LineBuffer& line, size_t length) {
  const char* bytes = block_data(scanner);
  switch (scanner.decoder.encoding()) {
    case TextEncoding::utf8:
      while (length < LINE_READ_LIMIT && scanner.position < scanner.end &&
             is_printable_ascii(static_cast<uint8_t>(bytes[scanner.position]))) {
        line[length++] = bytes[scanner.position++];
      }
      break;
    case TextEncoding::utf16_le:
    case TextEncoding::utf16_be: {
      // An idle decoder stands at the start of a code unit.
      const size_t low = scanner.decoder.encoding() == TextEncoding::utf16_le ? 0 : 1;
      while (length < LINE_READ_LIMIT && scanner.end - scanner.position >= 2 &&
             bytes[scanner.position + 1 - low] == 0 &&
             is_printable_ascii(static_cast<uint8_t>(bytes[scanner.position + low]))) {
        line[length++] = bytes[scanner.position + low];
        scanner.position += 2;
      }
      break;
    }
    case TextEncoding::cp437:
      break;
  }
  return length;
}

/// A line read of a UTF-8 or UTF-16 file: each character becomes one
/// code-page-437 byte once its last byte has been seen.
size_t take_decoded_read(TaglineFile& file, LineBuffer& line) {
  TextScanner& scanner = file.scanner;
  size_t length = 0;
  DecodedCharacter decoded;
  for (;;) {
    if (scanner.decoder.idle()) {
      length = take_printable_ascii(scanner, line, length);
    }
    if (length >= LINE_READ_LIMIT || !next_character(file, decoded)) {
      break;
    }
    line[length++] = static_cast<char>(decoded.shown);
    if (is_line_feed(decoded)) {
      break;
    }
  }
  if (length > 0) {
    line[length] = '\0';
  }
  return length;
}

}  // namespace

void restart_text(TaglineFile& file) {
  TextScanner& scanner = file.scanner;
  if (!scanner.encoding_known) {
    if (const size_t sampled = settle_encoding(file); sampled > 0) {
      start_pass_on_sample(scanner, sampled);
      scanner.decoder = TextDecoder(scanner.verdict.encoding);
      return;
    }
  }
  if (file.stream && !scanner.read_failed && !file.stream->rewind()) {
    scanner.read_failed = true;
  }
  scanner.position = scanner.end = 0;
  scanner.pass_read = 0;
  // A file that failed once is not read again: its text cannot be trusted
  // to be the same as in the passes before.
  scanner.finished = scanner.read_failed;
  scanner.to_skip = scanner.verdict.text_start;
  scanner.decoder = TextDecoder(scanner.verdict.encoding);
}

TextEncoding text_encoding(TaglineFile& file) {
  // Undecided only before anything was read, so starting the pass here
  // loses nothing.
  if (!file.scanner.encoding_known) {
    restart_text(file);
  }
  return file.scanner.verdict.encoding;
}

SkippedReads skip_line_reads(TaglineFile& file, uint64_t limit) {
  switch (text_encoding(file)) {
    case TextEncoding::cp437:
      return skip_reads_in<TextEncoding::cp437>(file, limit);
    case TextEncoding::utf8:
      if (file.scanner.decoder.idle()) {
        return skip_reads_in<TextEncoding::utf8>(file, limit);
      }
      return skip_decoded_reads(file, limit);
    default:
      // UTF-16 files are rare and counted a character at a time.
      return skip_decoded_reads(file, limit);
  }
}

size_t take_line_read(TaglineFile& file, LineBuffer& line) {
  return text_encoding(file) == TextEncoding::cp437 ? take_cp437_read(file, line)
                                                    : take_decoded_read(file, line);
}

}  // namespace quiplet
