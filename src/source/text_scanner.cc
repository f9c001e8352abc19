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
  std::string spare;
  char* sample = nullptr;
  if (scanner.block_size >= ENCODING_SAMPLE) {
    sample = block_data(scanner);
  } else {
    spare.resize(ENCODING_SAMPLE);
    sample = spare.data();
  }
  size_t filled = 0;
  while (filled < ENCODING_SAMPLE) {
    const ReadResult read = file.stream->read(sample + filled, ENCODING_SAMPLE - filled);
    if (read.failed()) {
      scanner.read_failed = true;
      return 0;
    }
    if (read.status == ReadStatus::end) {
      break;
    }
    filled += read.size;
  }
  scanner.verdict = recognise_encoding(std::string_view(sample, filled));
  return sample == block_data(scanner) ? filled : 0;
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
  while (tally.reads < limit && has_bytes(file)) {
    const char* bytes = block_data(scanner);
    scanner.position += tally_chunks(bytes + scanner.position, scanner.end - scanner.position,
                                     limit, tally, ENCODING, scanner.kernel);
    // The chunk the tally stopped in front of (it holds a Ctrl-Z or the
    // limit's read), or the block's last bytes, a byte at a time.
    size_t stop = std::min(scanner.end, scanner.position + TALLY_CHUNK);
    while (scanner.position < stop) {
      char c = bytes[scanner.position];
      if (c == END_OF_TEXT) {
        end_text_here(scanner);
        break;
      }
      ++scanner.position;
      if (c == CARRIAGE_RETURN) {
        continue;
      }
      if constexpr (ENCODING == TextEncoding::utf8) {
        if (is_utf8_continuation(static_cast<uint8_t>(c))) {
          continue;
        }
      }
      ++tally.partial;
      if (c == '\n' || tally.partial == LINE_READ_LIMIT) {
        tally.partial = 0;
        if (++tally.reads == limit) {
          break;
        }
      }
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

/// A line read of a UTF-8 file: each character becomes one code-page-437
/// byte once its last continuation byte has been seen. A read that has its
/// 79 characters still takes the continuation bytes of the last one.
size_t take_utf8_read(TaglineFile& file, LineBuffer& line) {
  TextScanner& scanner = file.scanner;
  size_t length = 0;
  std::array<char, UTF8_MAX_BYTES + 1> character{};
  size_t character_size = 0;  // 0 while no character is open
  auto close_character = [&] {
    if (character_size > 0) {
      std::string_view bytes(character.data(), std::min(character_size, character.size()));
      line[length++] = static_cast<char>(cp437_from_utf8(bytes));
      character_size = 0;
    }
  };
  while (has_bytes(file)) {
    char c = block_data(scanner)[scanner.position];
    if (c == END_OF_TEXT) {
      end_text_here(scanner);
      break;
    }
    if (c == CARRIAGE_RETURN) {
      ++scanner.position;
      continue;
    }
    if (is_utf8_continuation(static_cast<uint8_t>(c))) {
      ++scanner.position;
      if (character_size > 0) {
        // More bytes than any character has are kept count of, not kept.
        if (character_size < character.size()) {
          character[character_size] = c;
        }
        ++character_size;
      }
      continue;
    }
    if (length + (character_size > 0 ? 1 : 0) == LINE_READ_LIMIT) {
      break;
    }
    close_character();
    ++scanner.position;
    if (c == '\n') {
      line[length++] = c;
      break;
    }
    character[0] = c;
    character_size = 1;
  }
  close_character();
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
  return text_encoding(file) == TextEncoding::utf8
             ? skip_reads_in<TextEncoding::utf8>(file, limit)
             : skip_reads_in<TextEncoding::cp437>(file, limit);
}

size_t take_line_read(TaglineFile& file, LineBuffer& line) {
  return text_encoding(file) == TextEncoding::utf8 ? take_utf8_read(file, line)
                                                   : take_cp437_read(file, line);
}

}  // namespace quiplet
