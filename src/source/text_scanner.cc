#include "source/text_scanner.h"

#include <algorithm>
#include <cstring>

#include "source/tagline_file.h"

namespace quiplet {
namespace {

/// Applies the text rules to a freshly read block in place and returns the
/// length of what is left. Most blocks hold neither byte, so two memchr
/// passes are all they cost.
size_t clean_block(char* start, size_t size, bool& finished) {
  if (const void* stop = std::memchr(start, END_OF_TEXT, size)) {
    size = static_cast<const char*>(stop) - start;
    finished = true;
  }
  if (void* first = std::memchr(start, CARRIAGE_RETURN, size)) {
    char* kept_end = std::remove(static_cast<char*>(first), start + size, CARRIAGE_RETURN);
    size = kept_end - start;
  }
  return size;
}

/// Fills the block with the next text. False when the text has ended.
bool refill(TaglineFile& file) {
  TextScanner& scanner = file.scanner;
  // A block of nothing but carriage returns leaves no text: read on.
  while (!scanner.finished) {
    size_t got = file.stream ? file.stream->read(scanner.block.data(), scanner.block.size()) : 0;
    if (got == 0) {
      scanner.finished = true;
      break;
    }
    scanner.position = 0;
    scanner.end = clean_block(scanner.block.data(), got, scanner.finished);
    if (scanner.end > 0) {
      return true;
    }
  }
  scanner.position = scanner.end = 0;
  return false;
}

bool has_text(TaglineFile& file) {
  return file.scanner.position < file.scanner.end || refill(file);
}

}  // namespace

void restart_text(TaglineFile& file) {
  if (file.stream) {
    file.stream->rewind();
  }
  file.scanner.position = file.scanner.end = 0;
  file.scanner.finished = false;
}

SkippedReads skip_line_reads(TaglineFile& file, uint64_t limit) {
  TextScanner& scanner = file.scanner;
  SkippedReads skipped;
  // Characters of the read in progress; reads cut a line every 79 characters
  // counted from the line's start, whichever block they fall in.
  size_t partial = 0;
  while (skipped.reads < limit) {
    if (!has_text(file)) {
      if (partial > 0) {
        ++skipped.reads;
        skipped.ended_partial = true;
      }
      break;
    }
    const char* from = scanner.block.data() + scanner.position;
    size_t available = scanner.end - scanner.position;
    uint64_t wanted = limit - skipped.reads;
    const void* feed = std::memchr(from, '\n', available);
    size_t before = feed ? static_cast<size_t>(static_cast<const char*>(feed) - from) : available;
    size_t chars = partial + before;
    // Through a line feed the line's last read ends with it; without one the
    // block only completes the reads that reach 79 characters.
    uint64_t reads = chars / LINE_READ_LIMIT + (feed ? 1 : 0);
    bool stops_inside = feed ? wanted < reads : wanted <= reads;
    if (stops_inside) {
      scanner.position += wanted * LINE_READ_LIMIT - partial;
      skipped.reads = limit;
      break;
    }
    skipped.reads += reads;
    if (feed) {
      scanner.position += before + 1;
      partial = 0;
    } else {
      scanner.position = scanner.end;
      partial = chars % LINE_READ_LIMIT;
    }
  }
  return skipped;
}

size_t take_line_read(TaglineFile& file, LineBuffer& line) {
  TextScanner& scanner = file.scanner;
  size_t length = 0;
  while (length < LINE_READ_LIMIT && has_text(file)) {
    const char* from = scanner.block.data() + scanner.position;
    size_t room = std::min(LINE_READ_LIMIT - length, scanner.end - scanner.position);
    const void* feed = std::memchr(from, '\n', room);
    size_t taken = feed ? static_cast<size_t>(static_cast<const char*>(feed) - from) + 1 : room;
    std::memcpy(line.data() + length, from, taken);
    length += taken;
    scanner.position += taken;
    if (feed) {
      break;
    }
  }
  if (length > 0) {
    line[length] = '\0';
  }
  return length;
}

}  // namespace quiplet
