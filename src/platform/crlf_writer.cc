#include "platform/crlf_writer.h"

#include <utility>

namespace quiplet {
namespace {

// Large enough that a box or the usage text goes out in one write.
constexpr size_t BUFFER_CAPACITY = 16384;

}  // namespace

void append_crlf(std::string& out, std::string_view text) {
  while (!text.empty()) {
    const size_t line_feed = text.find('\n');
    if (line_feed == std::string_view::npos) {
      out.append(text);
      return;
    }
    out.append(text.substr(0, line_feed));
    out.append("\r\n");
    text.remove_prefix(line_feed + 1);
  }
}

CrlfWriter::CrlfWriter(RawWrite raw) : raw_(std::move(raw)) {
  pending_.reserve(BUFFER_CAPACITY);
}

CrlfWriter::~CrlfWriter() {
  flush();
}

void CrlfWriter::write(std::string_view text) {
  // Line by line, so a long text never sits in the buffer whole.
  while (!text.empty()) {
    const size_t line_feed = text.find('\n');
    const size_t line_end = line_feed == std::string_view::npos ? text.size() : line_feed + 1;
    append_crlf(pending_, text.substr(0, line_end));
    text.remove_prefix(line_end);
    flush_if_full();
  }
}

void CrlfWriter::write_as_is(std::string_view bytes) {
  pending_.append(bytes);
  flush_if_full();
}

void CrlfWriter::flush_if_full() {
  if (pending_.size() >= BUFFER_CAPACITY) {
    flush();
  }
}

void CrlfWriter::flush() {
  if (!pending_.empty()) {
    // The text is dropped either way; the caller decides whether it matters.
    if (!raw_(pending_)) {
      failed_ = true;
    }
    pending_.clear();
  }
}

}  // namespace quiplet
