#include "source/text_scanner.h"

#include <algorithm>

#include "source/chunk_tally.h"
#include "source/tagline_file.h"

namespace quiplet {
namespace {

char* block_data(TextScanner& scanner) {
  if (!scanner.block.empty()) {
    return scanner.block.data();
  }
  if (!scanner.own_block) {
    // Not value-initialised: zeroing would touch every page of the block.
    scanner.own_block.reset(new char[BLOCK_SIZE]);
  }
  return scanner.own_block.get();
}

/// How much the next read asks for.
size_t read_size(const TextScanner& scanner) {
  if (!scanner.block.empty()) {
    return scanner.block.size();
  }
  return scanner.pass_read < BLOCK_SIZE ? OPENING_READ : BLOCK_SIZE;
}

/// Fills the block with the next bytes of the file. False when the text
/// has ended.
bool refill(TaglineFile& file) {
  TextScanner& scanner = file.scanner;
  scanner.position = scanner.end = 0;
  if (scanner.finished) {
    return false;
  }
  size_t got = file.stream ? file.stream->read(block_data(scanner), read_size(scanner)) : 0;
  if (got == 0) {
    scanner.finished = true;
    return false;
  }
  scanner.end = got;
  scanner.pass_read += got;
  return true;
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

}  // namespace

void restart_text(TaglineFile& file) {
  if (file.stream) {
    file.stream->rewind();
  }
  file.scanner.position = file.scanner.end = 0;
  file.scanner.pass_read = 0;
  file.scanner.finished = false;
}

SkippedReads skip_line_reads(TaglineFile& file, uint64_t limit) {
  TextScanner& scanner = file.scanner;
  // A call starts at the boundary of a line read, so the read in progress
  // starts empty; reads cut a line every 79 characters counted from its
  // start, whichever block they fall in.
  ReadTally tally;
  while (tally.reads < limit && has_bytes(file)) {
    const char* bytes = block_data(scanner);
    scanner.position +=
        tally_chunks(bytes + scanner.position, scanner.end - scanner.position, limit, tally);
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

size_t take_line_read(TaglineFile& file, LineBuffer& line) {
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

}  // namespace quiplet
